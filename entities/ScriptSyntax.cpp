/*
 * Loads a table of script terms from a definition file and provides the tokenizer that script
 * readers share. The constructor reads section by section: each becomes a term, its commands
 * become the description or parameters, and the term joins the table only once it is complete.
 * AddNextToken is the base of GetToken, GetBoolParam and ConvertOldScript, with the position
 * carried by the caller from call to call. The table owns its terms and they own their parameters
 * and texts, so Free or the destructor releases everything, and pointers obtained from Get end
 * with it.
 */
#include "entities/ScriptSyntax.h"

#include "foundation/CommonUtility.h"
#include "foundation/DefFileObject.h"
#include "platform/CaseCompare.h"

#include <cstring>

// The order must follow SScriptParamType, because TypeFromName turns an index of this table
// straight into the enum value.
const char* const SSPTString[6] = {"Invalid", "String", "Float", "Int", "Bool", "Object"};

namespace {

// A definition-file line holds at most DFO_MAX_LINE characters, so no value of one is longer.
constexpr size_t VALUE_SIZE = DFO_MAX_LINE + 1;

bool IsBlank(char c)
{
    // The cast keeps characters above 127 from arriving as negative numbers.
    return bh::AsciiIsSpace(static_cast<unsigned char>(c));
}
bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}
bool IsSkipped(char c)
{
    // Commas and semicolons count like white space, so "a,,b" holds two tokens; an empty value has
    // to be written as "".
    return IsBlank(c) || c == ',' || c == ';';
}

// Position past white space, ',' and ';', then past one "//" comment up to (not including) its line end.
int SkipSeparators(const char* text, int at)
{
    while (text[at] != '\0' && IsSkipped(text[at])) at++;
    // Looking one character ahead stays inside the text, since a '/' is followed at least by the
    // terminator. The line end is left in place so that AddNextToken can tell that a comment
    // closed the line.
    if (text[at] == '/' && text[at + 1] == '/')
        while (text[at] != '\0' && !IsLineEnd(text[at])) at++;
    return at;
}

// The quoted token starting after the opening quote at `at`; position past the closing quote if there is one.
int ReadQuoted(const char* text, int at, std::string& token)
{
    // There is no escape for a quote inside. For "a b" in quotes with `at` 1, the token is the 3
    // characters between and the result is 5. Without a closing quote the token runs to the line
    // end or the end of the text.
    int end = at;
    while (text[end] != '\0' && text[end] != '"' && !IsLineEnd(text[end])) end++;
    token.assign(text + at, size_t(end - at));
    return text[end] == '"' ? end + 1 : end;
}

int ReadWord(const char* text, int at, std::string& token)
{
    // Only separators end a word, so a parenthesis or "//" inside it stays part of it: "5)" is one
    // token, while "5 )" is two.
    int end = at;
    while (text[end] != '\0' && !IsSkipped(text[end])) end++;
    token.assign(text + at, size_t(end - at));
    return end;
}

SScriptParamType TypeFromName(const char* name)
{
    // Starts behind "Invalid", so that word and any unknown one both end up as SSPT_INVALID.
    for (int t = SSPT_STRING; t <= SSPT_OBJECT; t++)
        if (bh::StrICmp(name, SSPTString[t]) == 0) return SScriptParamType(t);
    return SSPT_INVALID;
}

std::string StringParam(DefFileObject& file, int index)
{
    // Zeroed so that a call that writes nothing leaves an empty string; the resize then cuts the
    // buffer down to the text before the first terminator.
    std::string value(VALUE_SIZE, '\0');
    file.GetCommandParam(DFO_String, index, value.data(), value.size());
    value.resize(std::strlen(value.c_str()));
    return value;
}

// The current command as a parameter of term; false when it lacks one of its three values.
bool ReadParam(DefFileObject& file, SScriptTerm& term)
{
    // Tested before anything is allocated, so a refusal leaves nothing to release.
    if (file.GetCommandParamCount() < 3) return false;
    SScriptParam* param = new SScriptParam;
    param->name = CopyString(file.GetCommandName());
    // An unknown type does not refuse the line; the parameter is kept as SSPT_INVALID and so still
    // holds its place in the order.
    param->type = TypeFromName(StringParam(file, 0).c_str());
    param->default_value = CopyString(StringParam(file, 1).c_str());
    param->desc = CopyString(StringParam(file, 2).c_str());
    term.params.Add(param);
    return true;
}

// The commands of the current section into term; false when a parameter line ends the reading.
bool ReadTerm(DefFileObject& file, SScriptTerm& term)
{
    while (file.OpenNextCommand()) {
        if (bh::StrICmp(file.GetCommandName(), "!desc") == 0) {
            // Frees the text of an earlier "!desc". One without a value sets the description back
            // to null.
            delete[] term.desc;
            term.desc = file.GetCommandParamCount() > 0 ? CopyString(StringParam(file, 0).c_str()) : nullptr;
        } else if (!ReadParam(file, term)) {
            return false;
        }
    }
    return true;
}

std::string WithoutUnderscores(const std::string& token)
{
    // Only the token is stripped, "Play_Sound" becoming "PlaySound"; IndexOf compares the table's
    // names as they stand.
    std::string copy;
    for (char c : token)
        if (c != '_') copy += c;
    return copy;
}

bool HoldsBlank(const std::string& text)
{
    for (char c : text)
        if (IsBlank(c)) return true;
    return false;
}

}  // namespace

SScriptParam::~SScriptParam()
{
    delete[] name;
    delete[] desc;
    delete[] default_value;
}

SScriptTerm::~SScriptTerm()
{
    delete[] name;
    delete[] desc;
    // The list holds plain pointers, so the term has to delete the parameters itself.
    for (int i = 0; i < params.GetCount(); i++) delete params.Get(i);
}

CScriptSyntax::CScriptSyntax() = default;

CScriptSyntax::CScriptSyntax(const char* path)
{
    ReadSyntaxFile(path);
}

CScriptSyntax::~CScriptSyntax()
{
    Free();
}

void CScriptSyntax::ReadSyntaxFile(const char* path)
{
    DefFileObject file(path);
    while (file.OpenNextSection()) {
        SScriptTerm* term = new SScriptTerm;
        term->name = CopyString(file.GetSectionName());
        // Not yet in the table at this point, so a term that failed is deleted here, and the
        // sections after it are not read.
        if (!ReadTerm(file, *term)) {
            delete term;
            return;
        }
        terms.Add(term);
    }
}

void CScriptSyntax::Free()
{
    for (int i = 0; i < terms.GetCount(); i++) delete terms.Get(i);
    // Drops the pointers just deleted, which makes a second Free, such as the destructor's,
    // harmless.
    terms.Reset();
}

int CScriptSyntax::IndexOf(const char* name) const
{
    if (name == nullptr) return -1;
    // When two sections share a name, the earlier one in the file is found.
    for (int i = 0; i < terms.GetCount(); i++) {
        const char* own = terms.Get(i)->name;
        if (own != nullptr && bh::StrICmp(own, name) == 0) return i;
    }
    return -1;
}

bool CScriptSyntax::AddNextToken(const char* text, std::string& token, int& position, std::string* separators)
{
    token.clear();
    if (separators) separators->clear();
    if (text == nullptr) return false;
    const int length = int(std::strlen(text));
    // The length itself is a valid position and simply yields no token. Beyond it, or below 0, the
    // position is left unchanged.
    if (position < 0 || position > length) return false;
    const int start = position;
    position = SkipSeparators(text, position);
    if (separators) separators->assign(text + start, size_t(position - start));
    const char c = text[position];
    // False does not always mean the end of the text: after a comment the position rests on the
    // line end, and the next call skips that and reads on in the following line.
    if (c == '\0' || IsLineEnd(c)) return false;
    if (c == '"') {
        position = ReadQuoted(text, position + 1, token);
    } else if (c == '(' || c == ')') {
        // A parenthesis at the start of a token stands alone, so "(rand" gives "(" and then
        // "rand".
        token.assign(1, c);
        position++;
    } else {
        position = ReadWord(text, position, token);
    }
    return true;
}

bool CScriptSyntax::GetToken(const char* text, std::string& token, int& position, std::string* separators)
{
    position = 0;
    return AddNextToken(text, token, position, separators);
}

bool CScriptSyntax::GetLine(const char* text, std::string& line)
{
    line.clear();
    if (text == nullptr || text[0] == '\0') return false;
    // Takes in all line ends that follow, so empty lines go with the line before: "a\r\n\r\nb"
    // gives "a\r\n\r\n". A text that starts with line ends gives just those.
    size_t end = 0;
    while (text[end] != '\0' && !IsLineEnd(text[end])) end++;
    while (IsLineEnd(text[end])) end++;
    line.assign(text, end);
    return true;
}

char* CScriptSyntax::ConvertOldScript(const char* old_script) const
{
    if (old_script == nullptr) return nullptr;
    std::string result, pending, token, separators;
    size_t kept = 0;  // how much of pending ends with a comment and survives the end of the script
    int position = 0;
    for (;;) {
        const bool found = AddNextToken(old_script, token, position, &separators);
        // Separators wait here until a token follows, because those at the very end are dropped
        // except up to the last comment. "a // x\r\n" leaves 7 characters pending with 5 kept, and
        // the result is "a // x".
        pending += separators;
        if (separators.find("//") != std::string::npos) kept = pending.size();
        if (!found) {
            if (old_script[position] == '\0') break;
            continue;  // a comment ended the line: the next call passes the line end
        }
        result += pending;
        pending.clear();
        kept = 0;
        const std::string copy = WithoutUnderscores(token);
        // Every token is looked up, not only the first of a line, so a parameter spelled like a
        // term also takes the table's spelling.
        const int index = IndexOf(copy.c_str());
        if (index >= 0)
            result += terms.Get(index)->name;
        else if (token.empty() || HoldsBlank(copy))
            result += '"' + token + '"';
        else
            result += token;
    }
    result.append(pending, 0, kept);
    return CopyString(result.c_str());
}

bool CScriptSyntax::GetIntParam(const char* text, int& advance, CScriptInt*& value, const char* default_text)
{
    // Assigned before Init runs, so the caller receives an object to delete even when the text is
    // malformed.
    value = new CScriptInt;
    return value->Init(text, advance, default_text);
}

bool CScriptSyntax::GetFloatParam(const char* text, int& advance, CScriptFloat*& value, const char* default_text)
{
    value = new CScriptFloat;
    return value->Init(text, advance, default_text);
}

bool CScriptSyntax::GetStringParam(const char* text, int& advance, CScriptString*& value, const char* default_text)
{
    value = new CScriptString;
    return value->Init(text, advance, default_text);
}

bool CScriptSyntax::GetObjectParam(const char* text, int& advance, CScriptString*& value, const char* default_text)
{
    // An object is read as plain text; whether the scene holds one of that name is not tested
    // here.
    return GetStringParam(text, advance, value, default_text);
}

bool CScriptSyntax::GetBoolParam(const char* text, int& advance, bool& value, const char* default_text)
{
    std::string token;
    advance = 0;
    // advance serves as the token position, so it ends up counting any separators before the word
    // as well.
    GetToken(text, token, advance, nullptr);
    const char* word = token.c_str();
    // The default is compared as a whole word, without being cut into tokens. When it is null the
    // result is false, and value keeps what it held, as on every false.
    if (word[0] == '?') word = default_text;
    if (word == nullptr) return false;
    if (bh::StrICmp(word, "false") == 0 || bh::StrICmp(word, "off") == 0) {
        value = false;
        return true;
    }
    if (bh::StrICmp(word, "true") == 0 || bh::StrICmp(word, "on") == 0) {
        value = true;
        return true;
    }
    return false;
}
