/*
 * Does the work behind a script editor without a window: it checks a script against a syntax
 * table, explains and completes the line under the caret, lists the scene's object names and
 * shortens file paths. CScriptSyntax::AddNextToken cuts a line into tokens; the first names a
 * term, found through TermOf, and the later ones are matched by position with that term's
 * parameters. OnInitDialog has to run first, since it loads the duplicate rule and fills
 * object_names, which Completion reads. The scene comes from the global world and the terms from
 * m_syntax; either may be null.
 */
#include "entities/ScriptDialog.h"

#include "entities/Entity.h"
#include "entities/ScriptSyntax.h"
#include "foundation/RegistryClass.h"
#include "objects/Brush.h"
#include "platform/CaseCompare.h"
#include "platform/NumberText.h"
#include "scene/World.h"

#include <algorithm>
#include <memory>

namespace {

constexpr const char* SETTINGS_KEY = "Software\\Tallowin\\Brackenhold";
constexpr const char* DUP_NAMES = "DupNames";
constexpr const char* CHECK_CAPTION = "CheckResult";

// Null, empty and "none" in any case all count as having no name, which keeps such objects out of
// the list.
bool IsScriptName(const char* name)
{
    return name && name[0] != '\0' && !bh::EqualsIgnoreCase(name, "none");
}

bool BeginsWith(const std::string& item, const std::string& text)
{
    // An empty text is a start of every item.
    return item.size() >= text.size() && bh::EqualsIgnoreCase(std::string_view(item).substr(0, text.size()), text);
}

bool AnyBeginsWith(const std::vector<std::string>& items, const std::string& text)
{
    return std::any_of(items.begin(), items.end(), [&](const std::string& i) { return BeginsWith(i, text); });
}

// False only for Cancel. Boxes asked with MB_OK offer no such choice, so their callers ignore the
// result.
bool Ask(const char* text, uint32_t type, int* answer = nullptr)
{
    const int a = ShowMessageBox(text, CHECK_CAPTION, type);
    if (answer) *answer = a;
    return a != IDCANCEL;
}

// One token of a line with where it stands: [start, end) in the line, end past a closing quote.
struct Token {
    // Held without its quotes, so for a quoted token it is shorter than end - start.
    std::string text;
    int start = 0;
    int end = 0;
};

bool NextToken(const std::string& line, int& position, Token& token)
{
    std::string separators;
    const int from = position;
    if (!CScriptSyntax::AddNextToken(line.c_str(), token.text, position, &separators)) return false;
    // AddNextToken reports only where it stopped, so the start is the old position plus the length
    // of what was skipped. In "Go  x", reading from 2 skips two blanks and gives start 4 and end
    // 5.
    token.start = from + int(separators.size());
    token.end = position;
    return true;
}

std::vector<Token> Tokens(const std::string& line)
{
    // Reading stops at the first false, which a trailing comment also causes, so the words of a
    // comment are not listed.
    std::vector<Token> tokens;
    int position = 0;
    Token token;
    while (NextToken(line, position, token)) tokens.push_back(token);
    return tokens;
}

// The index among the parameters (tokens after the first) of the one under `column`: the number of them
// that end before it.
int ParameterUnder(const std::vector<Token>& tokens, int column)
{
    int index = 0;
    // A caret right behind a token still belongs to it. In "Go a b" the parameters end at 4 and 6:
    // column 4 gives 0, column 5 gives 1 and column 7 gives 2, one past the last.
    for (size_t t = 1; t < tokens.size() && tokens[t].end < column; ++t) ++index;
    return index;
}

bool IsObjectName(const std::string& token)
{
    // Without a scene no name is known, and the check then refuses every object parameter except
    // the "?" marker.
    if (!world) return false;
    for (int i = 0; i < world->GetEntityCount(); ++i) {
        const char* name = world->GetEntity(i)->GetVariableName();
        if (name && bh::EqualsIgnoreCase(name, token)) return true;
    }
    for (int i = 0; i < world->GetBrushCount(); ++i) {
        const char* name = world->GetBrush(i)->GetName();
        if (name && bh::EqualsIgnoreCase(name, token)) return true;
    }
    return false;
}

// Whether a parameter of `type` accepts the token at `start` of the line; `next` is where reading goes on.
bool Accepts(const SScriptParam& param, const std::string& line, const Token& token, int& next)
{
    // Right for a value of one token; the two number types may move it further.
    next = token.end;
    if (!token.text.empty() && token.text[0] == '?') return true;
    const char* at = line.c_str() + token.start;
    int advance = 0;
    switch (param.type) {
        case SSPT_STRING:
            return true;
        case SSPT_FLOAT: {
            CScriptFloat* value = nullptr;
            // Read from the line and not from token.text, because a range such as "( rand 1 5 )"
            // spans several tokens yet is one parameter. The value object exists even after a
            // failure, so it is deleted either way; only the verdict matters here.
            const bool ok = CScriptSyntax::GetFloatParam(at, advance, value, param.default_value);
            delete value;
            // advance counts from token.start: a token at 5 with 12 characters consumed continues
            // at 17. Taking the larger end keeps the position from falling back into the token
            // just read.
            if (advance > 0) next = std::max(token.start + advance, token.end);
            return ok;
        }
        case SSPT_INT: {
            CScriptInt* value = nullptr;
            const bool ok = CScriptSyntax::GetIntParam(at, advance, value, param.default_value);
            delete value;
            if (advance > 0) next = std::max(token.start + advance, token.end);
            return ok;
        }
        case SSPT_BOOL:
            return bh::EqualsIgnoreCase(token.text, "true") || bh::EqualsIgnoreCase(token.text, "false");
        case SSPT_OBJECT:
            return IsObjectName(token.text);
        // Covers SSPT_INVALID, the type a parameter gets when the syntax file names an unknown
        // one.
        default:
            return false;
    }
}

}  // namespace

std::vector<std::string> ScriptLines(const std::string& text)
{
    // Empty lines are kept so that index + 1 is the line number OnParse reports: "a\r\n\r\nb"
    // gives "a", "" and "b". A final line end adds no further line, because `from` has then
    // reached the size.
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        from = end + 1;
    }
    return lines;
}

int InsertSorted(std::vector<std::string>& items, const std::string& item)
{
    // The items must already be in this order for the binary search to work. Equal strings go
    // behind their twins, and names that differ only in case are settled by the exact comparison,
    // "Door" before "door".
    auto later = std::upper_bound(items.begin(), items.end(), item, [](const std::string& a, const std::string& b) {
        const int c = bh::CompareIgnoreCase(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return int(items.insert(later, item) - items.begin());
}

void CScriptDialog::OnInitDialog()
{
    RegistryClass registry;
    uint32_t value = 0;
    // The stored choice replaces the flag only when the key opens and the read returns 4, the size
    // asked for; otherwise the flag stays as it was. This has to precede the fill below, which
    // reads it.
    if (registry.OpenKeyDirectory(HKEY_CURRENT_USER, SETTINGS_KEY) != 0 &&
        registry.GetKeyValue(DUP_NAMES, &value, 4) == 4)
        hide_duplicates = value != 0;
    RefreshNameList(true);
}

void CScriptDialog::RefreshNameList(bool initial)
{
    if (initial) {
        object_types.clear();
        InsertSorted(object_types, ALL_TYPES);
        InsertSorted(object_types, BRUSHES);
        selected_type = -1;
    }
    // An index outside the type box falls back to every type, just as -1 does, so it cannot read
    // past the end.
    const std::string type = !initial && selected_type >= 0 && selected_type < int(object_types.size())
                                 ? object_types[size_t(selected_type)]
                                 : std::string(ALL_TYPES);
    const bool everything = initial || selected_type < 0 || type == ALL_TYPES;
    const bool entities = everything || type != BRUSHES, brushes = everything || type == BRUSHES;
    object_names.clear();
    auto add = [this](const char* name) {
        // With duplicates hidden, a name is left out when a listed one begins with it, ignoring
        // case. Scene order therefore matters: "door" after "Door1" is left out, while "Door1"
        // after "door" is added.
        if (!hide_duplicates || !AnyBeginsWith(object_names, name)) InsertSorted(object_names, name);
    };
    for (int i = 0; world && i < world->GetEntityCount(); ++i) {
        const Entity& e = *world->GetEntity(i);
        // Skipped before its type is looked at, so a type enters the box only through an entity
        // with a usable name.
        if (!IsScriptName(e.GetVariableName())) continue;
        const std::string entity_type = e.GetTypeStr() ? e.GetTypeStr() : "";
        if (initial) {
            // The box shows types in capitals, which is why the filter below compares without
            // case. An empty type adds nothing, since every listed item begins with it.
            std::string upper = entity_type;
            for (char& c : upper) c = bh::AsciiToUpper(c);
            if (!AnyBeginsWith(object_types, upper)) InsertSorted(object_types, upper);
        }
        if (entities && (everything || bh::EqualsIgnoreCase(entity_type, type))) add(e.GetVariableName());
    }
    for (int i = 0; brushes && world && i < world->GetBrushCount(); ++i)
        if (IsScriptName(world->GetBrush(i)->GetName())) add(world->GetBrush(i)->GetName());
    if (initial) {
        // Looked up only after the loop, because each type inserted ahead of the entry shifts its
        // index.
        const auto all = std::find(object_types.begin(), object_types.end(), ALL_TYPES);
        selected_type = int(all - object_types.begin());
    }
}

void CScriptDialog::OnSelchangeObjType(int index)
{
    selected_type = index;
    RefreshNameList(false);
}

void CScriptDialog::OnDupNames(bool checked)
{
    // Set before the refill that reads it; passing false keeps the chosen type. If the key does
    // not open, the choice still holds for this object but is not stored.
    hide_duplicates = checked;
    RefreshNameList(false);
    RegistryClass registry;
    const int value = checked ? 1 : 0;
    if (registry.OpenKeyDirectory(HKEY_CURRENT_USER, SETTINGS_KEY) != 0) registry.SetKeyValue(DUP_NAMES, &value);
}

std::vector<std::string> CScriptDialog::CommandNames() const
{
    std::vector<std::string> names;
    // The syntax table is in file order, so a position in this sorted list is not a term index.
    for (int t = 0; m_syntax && t < m_syntax->GetCount(); ++t) InsertSorted(names, m_syntax->Get(t)->name);
    return names;
}

int CScriptDialog::TermOf(const std::string& token) const
{
    if (!m_syntax) return -1;
    // One leading '!' is passed over, so "!IsOpen" finds the term "IsOpen". A result of 0 or more
    // also proves that m_syntax is set, which the callers rely on.
    return m_syntax->IndexOf(token.c_str() + (!token.empty() && token[0] == '!' ? 1 : 0));
}

int CScriptDialog::OnParse(const std::string& text)
{
    // Stored before the check starts, so the text is kept even when Cancel ends it.
    m_script = text;
    int errors = 0;
    const std::vector<std::string> lines = ScriptLines(text);
    char message[2400];
    for (size_t l = 0; l < lines.size(); ++l) {
        const std::string& line = lines[l];
        const int number = int(l) + 1;
        int position = 0;
        Token token;
        // Empty lines and lines with only a comment have no token and count as no error.
        if (!NextToken(line, position, token)) continue;
        const int term_index = TermOf(token.text);
        if (term_index < 0) {
            bh::Snprintf(message, sizeof(message), "Unrecognized command \"%s\" at line %d", token.text.c_str(),
                         number);
            if (!Ask(message, MB_RETRYCANCEL | MB_ICONWARNING)) return -1;
            ++errors;
            continue;
        }
        const SScriptTerm& term = *m_syntax->Get(term_index);
        const int count = term.params.GetCount();
        int given = 0;
        bool too_many = false;
        while (NextToken(line, position, token)) {
            // The first surplus token ends the line, so further ones add no errors. The test also
            // keeps the index given - 1 inside the parameter list.
            if (++given > count) {
                bh::Snprintf(message, sizeof(message), "Command %s has too many parameters at line %d", term.name,
                             number);
                if (!Ask(message, MB_RETRYCANCEL | MB_ICONWARNING)) return -1;
                ++errors;
                too_many = true;
                break;
            }
            int next = token.end;
            // A refused value still counts as given, so it is not reported a second time as
            // missing, and reading continues behind it.
            if (!Accepts(*term.params.Get(given - 1), line, token, next)) {
                bh::Snprintf(message, sizeof(message), "Invalid paramerer %d : \"%s\" at line %d", given,
                             token.text.c_str(), number);
                Ask(message, MB_OK | MB_ICONWARNING);
                ++errors;
            }
            position = next;
        }
        if (!too_many && given < count) {
            bh::Snprintf(message, sizeof(message),
                         "Command %s has %d parameters, but only %d of them were specified at line %d", term.name,
                         count, given, number);
            Ask(message, MB_OK | MB_ICONWARNING);
            ++errors;
        }
    }
    bh::Snprintf(message, sizeof(message), "Check ended. %d errors found.", errors);
    ShowMessageBox(message, "Check result", MB_OK | MB_ICONINFORMATION);
    return errors;
}

CScriptDialog::Help CScriptDialog::UpdateDescriptionEdit(const std::string& line, int column, bool show_syntax) const
{
    Help help;
    const std::vector<Token> tokens = Tokens(line);
    const int term_index = tokens.empty() ? -1 : TermOf(tokens[0].text);
    // Both flags are still false here, so an unknown command leaves the two panes as they were.
    if (term_index < 0) return help;
    const SScriptTerm& term = *m_syntax->Get(term_index);
    help.is_description_set = true;
    if (column <= tokens[0].end) {
        help.description = term.desc ? term.desc : "";
    } else {
        const int index = ParameterUnder(tokens, column);
        // Beyond the last declared parameter the description stays empty but is marked as set,
        // which clears the pane.
        if (index < term.params.GetCount()) {
            const SScriptParam& p = *term.params.Get(index);
            // Keeps the lookup inside the six names of SSPTString; a value outside the enum shows
            // as "Invalid".
            const int type = p.type >= SSPT_INVALID && p.type <= SSPT_OBJECT ? int(p.type) : 0;
            help.description =
                std::string(p.name ? p.name : "") + " (" + SSPTString[type] + ") :   " + (p.desc ? p.desc : "");
        }
    }
    if (show_syntax) {
        help.is_syntax_set = true;
        help.syntax = term.name;
        // Builds the form "Name   a,   b", with a comma before each parameter but the first.
        for (int i = 0; i < term.params.GetCount(); ++i) {
            if (i > 0) help.syntax += ",";
            help.syntax += std::string("   ") + (term.params.Get(i)->name ? term.params.Get(i)->name : "");
        }
    }
    return help;
}

std::string CScriptDialog::Completion(const std::string& line, int column) const
{
    // The token at the caret is split there into a prefix and a suffix, and the result is the
    // longest start shared by what the fitting candidates hold between the two.
    const std::vector<Token> tokens = Tokens(line);
    if (tokens.empty()) return {};
    std::vector<std::string> candidates;
    Token token;
    const int term_index = TermOf(tokens[0].text);
    if (term_index < 0) {
        // An unknown first token is taken as a command still being typed; with the caret beyond it
        // there is no term to tell what belongs there.
        if (column > tokens[0].end) return {};
        for (int t = 0; m_syntax && t < m_syntax->GetCount(); ++t) candidates.push_back(m_syntax->Get(t)->name);
        token = tokens[0];
    } else {
        const SScriptTerm& term = *m_syntax->Get(term_index);
        const int index = ParameterUnder(tokens, column);
        if (index >= term.params.GetCount() || term.params.Get(index)->type != SSPT_OBJECT) return {};
        // tokens[0] is the command, so each parameter sits one place further on.
        const size_t t = size_t(index) + 1;
        if (column <= tokens[0].end)
            token = tokens[0];
        else if (t < tokens.size())
            token = tokens[t];
        else
            token = Token{std::string(), column, column};  // the empty token after the last one
        candidates = object_names;
    }
    const int length = int(token.text.size());
    // For "Door1" ending at 10 with the caret at 7 the suffix is 3 long: prefix "Do", suffix
    // "or1". The upper limit matters when the caret stands in the separators before the token; all
    // of it is then suffix.
    const int suffix_length = std::clamp(token.end - column, 0, length);
    const std::string prefix = token.text.substr(0, size_t(length - suffix_length));
    const std::string suffix = token.text.substr(size_t(length - suffix_length));
    std::string completion;
    bool first = true;
    for (const std::string& c : candidates) {
        // Sizes are unsigned, so a candidate shorter than the suffix would wrap the subtraction
        // two lines down.
        if (c.size() < prefix.size() || c.size() < suffix.size()) continue;
        if (!BeginsWith(c, prefix)) continue;
        if (!bh::EqualsIgnoreCase(std::string_view(c).substr(c.size() - suffix.size()), suffix)) continue;
        // Prefix and suffix may not overlap: "aba" passes both tests for "ab" and "ba", but its 3
        // characters cannot hold 4, and the length below would wrap.
        if (c.size() < prefix.size() + suffix.size()) continue;
        std::string middle = c.substr(prefix.size(), c.size() - prefix.size() - suffix.size());
        // At the end of a token a blank follows the finished name. It survives only while the
        // candidates agree up to it: after "Do", "Door1" alone gives "or1 ", but together with
        // "Door2" gives "or".
        if (suffix.empty()) middle += ' ';
        if (first) {
            completion = middle;
            first = false;
        } else {
            // Compared with case, unlike the prefix and suffix, because these characters are
            // inserted as they are.
            size_t same = 0;
            while (same < completion.size() && same < middle.size() && completion[same] == middle[same]) ++same;
            completion.resize(same);
        }
        // The shared start can only shrink, so later candidates cannot bring anything back.
        if (completion.empty()) break;
    }
    return completion;
}

std::string CScriptDialog::FileParameter(const std::string& chosen, const std::string& game_folder)
{
    auto slashes = [](std::string path) {
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    };
    // Both paths get backslashes before they are compared, and the folder loses its trailing ones:
    // "C:/game/snd/a.wav" inside "C:\game\" gives "snd\a.wav". The comparison is exact, case
    // included. An empty folder, or a path with nothing behind the folder, returns the whole path.
    const std::string path = slashes(chosen);
    std::string folder = slashes(game_folder);
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    // Only a whole folder counts: "C:\game" is not the start of "C:\games\x".
    if (!folder.empty() && path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
        path[folder.size()] == '\\')
        return path.substr(folder.size() + 1);
    return path;
}

void CActorScriptDialog::OnCheck() const
{
    ShowMessageBox("Pokus o check", "Check", MB_OK);
}

void CActorScriptDialog::OnAutocomplete() const
{
    ShowMessageBox("Pokus o autocomplete", "Autocomplete", MB_OK);
}
