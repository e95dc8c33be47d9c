/*
 * Runs the entity page: a tree of entity templates by folder, the parameter list of the chosen
 * template, and the editors for one parameter. The parser's own template is the working copy:
 * handlers that edit a parameter change it there, refresh the list and then send the parameter to
 * the scene's selected entities through WriteToSelection. selected_entity is an index into the
 * parser, while tree items carry a position in the sorted list; real_entity_template_index leads
 * from the second to the first. OnInitDialog must build these tables before tree events or
 * SetTemplate can find a template. A template's values can also be written to and read from text
 * files.
 */
#include "windows/EntityDlg.h"

#include "entities/ActorDefGroup.h"
#include "entities/ActorGroup.h"
#include "entities/EntityParser.h"
#include "entities/ScriptDialog.h"
#include "foundation/FileFindObject.h"
#include "foundation/FileObject.h"
#include "platform/AtomicFile.h"
#include "platform/CaseCompare.h"
#include "platform/DialogHost.h"
#include "platform/NumberText.h"
#include "platform/WindowMessages.h"
#include "scene/World.h"
#include "shell/Brackenhold2Doc.h"
#include "shell/Interface.h"
#include "windows/MaterialName.h"
#include "windows/SmallDialogs.h"
#include "windows/TextureDlg.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {

constexpr const char* CAPTION = "Brackenhold 2000";
constexpr const char* APPLICATION_TITLE = "Brackenhold2";
constexpr uint32_t VKEY_TOOL_WINDOW = 0xC0;  // the key left of 1 (grave accent, tilde)

// A parameter named "Group" of an "ACTOR", "SENTRYGUN" or "COUNTER" template lists the scene's AI groups.
bool ListsAIGroups(const Entity& t, const EntityParameter& ep)
{
    const char* type = t.GetTypeStr() ? t.GetTypeStr() : "";
    return ep.name && bh::StrICmp(ep.name, "Group") == 0 &&
           (bh::StrICmp(type, "ACTOR") == 0 || bh::StrICmp(type, "SENTRYGUN") == 0 ||
            bh::StrICmp(type, "COUNTER") == 0);
}

bool LessIgnoringCase(const std::string& a, const std::string& b)
{
    return bh::StrICmp(a.c_str(), b.c_str()) < 0;
}

// The caller owns the returned array and must free it with delete[], as SetConstants does. The
// extra byte takes the terminator, so "abc" needs 4 bytes.
char* CopyText(const std::string& text)
{
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Gives the parameter its own copy of the text. As `text` is a separate string, a caller may pass
// the parameter's old value or one of its constants without losing it in Clear. The type is not
// checked here: callers make sure that the parameter holds text.
void SetText(EntityParameter& ep, const std::string& text)
{
    ep.Clear();
    ep.p_string = CopyText(text);
}

// r, g, b and a times 255, truncated toward zero.
int Channel(float value)
{
    // NaN and infinity have no int value, so they count as 0.
    if (!std::isfinite(value)) return 0;
    // The product is held to the int range while still a double, because converting a larger one
    // to int is undefined. It is not held to 0..255: 0.5 gives 127 and 1.5 gives 382, which is why
    // OnColor clamps again before it packs bytes.
    return int(std::clamp(std::trunc(double(value) * 255.0), -2147483648.0, 2147483647.0));
}

std::string ColorText(const COLOR& c)
{
    return bh::Format("%d, %d, %d, %d", Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a));
}

// f1, f2 and f3 are the printf formats for one, two and three floats; they are all that differs
// between ShownValue and StoredValue. The other types ignore them, and a null text or an unknown
// type gives an empty string.
std::string ValueText(const EntityParameter& ep, const char* f1, const char* f2, const char* f3)
{
    switch (ep.type) {
        case EPT_BOOL:
            return ep.p_bool ? "TRUE" : "FALSE";
        case EPT_INT:
            return bh::Format("%d", ep.p_int);
        case EPT_FLOAT:
            return bh::Format(f1, double(ep.p_float));
        case EPT_VECTOR2:
            return bh::Format(f2, double(ep.p_vector2.u), double(ep.p_vector2.v));
        case EPT_VECTOR3:
            return bh::Format(f3, double(ep.p_vector3.x), double(ep.p_vector3.y), double(ep.p_vector3.z));
        case EPT_COLOR:
            return ColorText(ep.p_color);
        case EPT_FILENAME:
        case EPT_STRING:
        case EPT_CONSTANT:
            return ep.p_string ? ep.p_string : "";
        default:
            return "";
    }
}

// The typed-number scan of vector and colour texts: skip to a letter, digit, '-' or '.', then take the run
// of number characters. An empty run reads 0 and leaves the scan where it is; the end of the text gives 0.
std::string NextRun(const std::string& text, size_t& pos, const char* run_chars)
{
    // Separators are skipped, not counted: "1,,3" read as floats gives 1, then 3, then 0 at the
    // end of the text.
    while (pos < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (std::isalnum(c) || c == '-' || c == '.') break;
        pos++;
    }
    // A character that stops the skip but is not in `run_chars` blocks the later reads too: "1, x,
    // 3" gives 1, 0, 0, because the scan never gets past the x.
    const size_t start = pos;
    while (pos < text.size() && std::strchr(run_chars, text[pos]) != nullptr) pos++;
    return text.substr(start, pos - start);
}

float NextFloat(const std::string& text, size_t& pos)
{
    const std::string run = NextRun(text, pos, "0123456789.-+e");
    return run.empty() ? 0.0f : float(bh::Atof(run.c_str()));
}

// Only digits form a run here, yet '-' and '.' still stop the skip. So "255, -5, 3, 4" reads 255
// and then 0 three times, and "1.5" reads 1 and then 0.
int NextInt(const std::string& text, size_t& pos)
{
    const std::string run = NextRun(text, pos, "0123456789");
    return run.empty() ? 0 : bh::Atoi(run.c_str());
}

// A colour from four channel integers, each held to 0..255 so none carries into the next byte.
COLOR MakeColor(int r, int g, int b, int a)
{
    r = std::clamp(r, 0, 255), g = std::clamp(g, 0, 255), b = std::clamp(b, 0, 255), a = std::clamp(a, 0, 255);
    COLOR c;
    c.r = float(r) / 255.0f;
    c.g = float(g) / 255.0f;
    c.b = float(b) / 255.0f;
    c.a = float(a) / 255.0f;
    // Packed with alpha in the top byte, then red, green and blue: r 255, g 127, b 0, a 255 gives
    // 0xFFFF7F00. The float channels and this word hold the same colour, so code that changes one
    // must change the other.
    c.dw_color = (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
    return c;
}

bool IsActorLike(const char* type)
{
    return type && (bh::StrICmp(type, "ACTOR") == 0 || bh::StrICmp(type, "SENTRYGUN") == 0 ||
                    bh::StrICmp(type, "RESPAWN_POINT") == 0);
}

bool IsScriptName(const char* name)
{
    return bh::StrICmp(name, "commands") == 0 || bh::StrICmp(name, "script") == 0 ||
           bh::StrICmp(name, "dead_script") == 0;
}

// Gives null for an empty selection and also for a selected index outside the world's entity
// array, so callers need a single null check.
Entity* FirstSelectedEntity()
{
    if (world == nullptr || world->entity_selection.GetItemCount() == 0) return nullptr;
    const int index = world->entity_selection.GetItem(0);
    return index >= 0 && index < world->entity_count ? world->entity[index] : nullptr;
}

bool IsNamed(const EntityParameter& ep, const char* name)
{
    return ep.name && bh::StrICmp(ep.name, name) == 0;
}

// Replaces the parameter's constants by copies of `names`.
void SetConstants(EntityParameter& ep, const std::vector<std::string>& names)
{
    // Frees the strings first and then the array that points to them. The chosen value is left
    // alone, so it may no longer be in the new list; FillSpecialLists deals with that for
    // model_script.
    for (int k = 0; k < ep.constant_count; k++) delete[] ep.constant[k];
    delete[] ep.constant;
    ep.constant = nullptr;
    ep.constant_count = 0;
    if (names.empty()) return;
    ep.constant = new char*[names.size()];
    // The count grows with each stored copy, so it also serves as the index of the next free
    // place.
    for (const std::string& name : names) ep.constant[ep.constant_count++] = CopyText(name);
}

bool IsListed(const std::vector<std::string>& names, const char* value)
{
    for (const std::string& name : names)
        if (bh::StrICmp(name.c_str(), value) == 0) return true;
    return false;
}

void RedrawAllViews()
{
    if (theInterface) theInterface->RedrawAllViews();
}

// The lines of a text without leading blanks and tabs and without trailing white space.
std::vector<std::string> TrimmedLines(const std::string& text)
{
    // Empty lines stay in the result as empty strings, while a final line break adds no extra
    // line: "a\r\n\r\nb\r\n" gives "a", "" and "b". The '\r' of a Windows line end goes with the
    // trailing white space.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        const size_t first = line.find_first_not_of(" \t");
        line = first == std::string::npos ? "" : line.substr(first);
        while (!line.empty() && std::strchr(" \t\r\n", line.back())) line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace

EntityDlg::~EntityDlg()
{
    if (host) host->PageGone();
}

// --- Tree --------------------------------------------------------------------------------------------

void EntityDlg::OnInitDialog()
{
    // Without an interface there is no parser: `count` becomes 0, and the page comes up with an
    // empty tree instead of failing.
    entity_parser = theInterface ? theInterface->entity_parser : nullptr;
    entity_directory.clear();
    entity_template.clear();
    const int count = entity_parser ? entity_parser->GetTemplateCount() : 0;
    for (int t = 0; t < count; t++) {
        const Entity* e = entity_parser->GetTemplate(t, 0);
        if (e == nullptr) continue;
        entity_template.emplace_back(e->GetName() ? e->GetName() : "");
        const std::string dir = e->GetDirectory() ? e->GetDirectory() : "";
        // A folder is listed once, however many templates name it. The comparison is exact here
        // and in the parent search below, so spellings that differ in case make separate folders.
        if (!dir.empty() && std::find(entity_directory.begin(), entity_directory.end(), dir) == entity_directory.end())
            entity_directory.push_back(dir);
    }
    std::stable_sort(entity_template.begin(), entity_template.end(), LessIgnoringCase);
    std::stable_sort(entity_directory.begin(), entity_directory.end(), LessIgnoringCase);

    tree.clear();
    entity_directory_tree.clear();
    entity_directory_expanded.assign(entity_directory.size(), 0);
    // Folders go into the tree before the templates, because a template's parent is the tree
    // position of its folder. Each item holds its text, parent, image, folder index and sorted
    // template index, with -1 for what does not apply; image 2 marks a template, 0 and 1 a closed
    // and an open folder.
    for (size_t d = 0; d < entity_directory.size(); d++) {
        entity_directory_tree.push_back(int(tree.size()));
        tree.push_back({entity_directory[d], -1, 0, int(d), -1});
    }
    // Maps each sorted position back to the parser's index, found by name. The search runs to the
    // end, so when two templates share a name both positions lead to the later one.
    real_entity_template_index.assign(entity_template.size(), -1);
    for (size_t s = 0; s < entity_template.size(); s++)
        for (int t = 0; t < count; t++) {
            const Entity* e = entity_parser->GetTemplate(t, 0);
            if (e && e->GetName() && entity_template[s] == e->GetName()) real_entity_template_index[s] = t;
        }
    entity_template_tree.clear();
    for (size_t s = 0; s < entity_template.size(); s++) {
        const Entity* e = entity_parser->GetTemplate(real_entity_template_index[s], 0);
        const std::string dir = e && e->GetDirectory() ? e->GetDirectory() : "";
        int parent = -1;  // a template without a directory stands at the root
        for (size_t d = 0; d < entity_directory.size(); d++)
            if (entity_directory[d] == dir) parent = entity_directory_tree[d];
        entity_template_tree.push_back(int(tree.size()));
        tree.push_back({entity_template[s], parent, 2, -1, int(s)});
    }
    selected_entity = -1;
    is_selection = 0;
    selected_parameter = -1;
    tree_selection = -1;
    // The page starts on the first POINT_LIGHT template that the tree can reach. The outer loop
    // stops once selected_entity is set; without such a template nothing is chosen, and
    // UpdateControls empties the page.
    for (int t = 0; t < count && selected_entity < 0; t++) {
        const Entity* e = entity_parser->GetTemplate(t, 0);
        if (e == nullptr || e->GetTypeStr() == nullptr || std::strcmp(e->GetTypeStr(), "POINT_LIGHT") != 0) continue;
        for (size_t s = 0; s < real_entity_template_index.size(); s++)
            if (real_entity_template_index[s] == t) {
                selected_entity = t;
                tree_selection = entity_template_tree[s];
                break;
            }
    }
    UpdateControls();
}

// Looked up afresh on each call from selected_entity, so no handler keeps a template pointer from
// one event to the next. Null means that no template is chosen.
Entity* EntityDlg::CurrentTemplate() const
{
    return entity_parser && selected_entity >= 0 ? entity_parser->GetTemplate(selected_entity, 0) : nullptr;
}

// Shows a scene entity on the page by copying it over the template of the same name, so later
// edits start from the entity's values. Names must match exactly. When no template in the tree
// fits, nothing changes, not even the current choice.
void EntityDlg::SetTemplate(Entity* e)
{
    if (e == nullptr || entity_parser == nullptr || e->GetName() == nullptr) return;
    for (int t = 0; t < entity_parser->GetTemplateCount(); t++) {
        Entity* candidate = entity_parser->GetTemplate(t, 0);
        if (candidate == nullptr || candidate->GetName() == nullptr ||
            std::strcmp(candidate->GetName(), e->GetName()) != 0)
            continue;
        if (std::find(real_entity_template_index.begin(), real_entity_template_index.end(), t) ==
            real_entity_template_index.end())
            continue;
        // The entity may be the template itself, in which case there is nothing to copy.
        if (candidate != e) *candidate = *e;
        selected_entity = t;
        // The old parameter index belonged to whatever was shown before and could point at an
        // unrelated parameter.
        selected_parameter = -1;
        FillParameterList();
        return;
    }
}

// Empties the editors for a single parameter but keeps the parameter list and the chosen template,
// unlike UpdateControls, which rebuilds or empties those as well.
void EntityDlg::Clear()
{
    m_constant.clear();
    constant_selection = -1;
    m_parameter.clear();
    m_helpline.clear();
    NotifyHost();
}

// With the tree empty, the range checks in the tree handlers reject any item number that still
// arrives.
void EntityDlg::Destroy()
{
    entity_directory.clear();
    entity_template.clear();
    tree.clear();
}

// The editor texts are cleared in both cases. With a template, FillParameterList fills the rest
// and notifies the host; without one, the list, heading and template files are emptied here.
void EntityDlg::UpdateControls()
{
    m_constant.clear();
    constant_selection = -1;
    m_parameter.clear();
    m_name.clear();
    m_helpline.clear();
    if (CurrentTemplate()) {
        FillParameterList();
        return;
    }
    m_paramlist.clear();
    paramlist_selection = -1;
    m_entity_type.clear();
    m_templates.clear();
    NotifyHost();
}

// Rebuilds the list from the current template, and is more than a display step: through
// FillSpecialLists it can replace placeholder values and write them to the selected entities. Each
// editing handler calls it after changing a parameter.
void EntityDlg::FillParameterList()
{
    Entity* t = CurrentTemplate();
    m_paramlist.clear();
    // The line of the parameter being edited stays chosen; none when no parameter is.
    paramlist_selection = selected_parameter;
    if (t == nullptr) return;
    const char* name = t->GetName() ? t->GetName() : "";
    const Entity* first = FirstSelectedEntity();
    m_entity_type = first ? bh::Format("Parameters of %s    (id = %d):", name, int(first->GetObjectID()))
                          : bh::Format("Parameters of %s:", name);
    // Must run before the lines are built, since it may change values that they show.
    FillSpecialLists(*t);
    for (int i = 0; i < t->GetParameterCount(); i++) {
        const EntityParameter* ep = t->GetParameter(i);
        m_paramlist.push_back(std::string(ep->name ? ep->name : "") + " = " + ShownValue(*ep));
    }
    // The world's variable name comes first; the template's own name is used only when the world
    // gives none.
    const char* variable = world ? world->GetEntityVariableName() : nullptr;
    if (variable == nullptr) variable = t->GetVariableName();
    m_name = variable ? variable : "";

    // Lists the files saved for this entity type. OnSelchangeTemplate takes an index into this
    // list, so its order must stay as shown to the user.
    m_templates.clear();
    FileFindObject find(TemplateFolder(t->GetTypeStr()).c_str(), "*", FFO_FileFind, true);
    while (FFOInfo* info = find.FindNext()) m_templates.emplace_back(info->name);
    NotifyHost();
}

// Refills the choices of the "class", "model_script" and "weapon" parameters from the interface's
// current definitions and puts a default in place of the value "x". A replaced value also goes to
// the selected entities, so the scene and the page agree.
void EntityDlg::FillSpecialLists(Entity& t)
{
    if (theInterface == nullptr) return;
    const char* type = t.GetTypeStr() ? t.GetTypeStr() : "";
    const bool is_actor_like = IsActorLike(type);
    const bool has_actor_lists = is_actor_like || bh::StrICmp(type, "DEAD_BODY") == 0;
    std::string class_text;
    // The class is looked up in advance because "model_script" may stand before "class" in the
    // parameter order, and its choices depend on the class.
    if (is_actor_like)
        for (int i = 0; i < t.GetParameterCount(); i++)
            if (IsNamed(*t.GetParameter(i), "class")) {
                const char* value = t.GetParameter(i)->Text();
                class_text = value ? value : "";
                break;
            }
    for (int i = 0; i < t.GetParameterCount(); i++) {
        EntityParameter* ep = t.GetParameter(i);
        // Only a text parameter can take a name from these lists: any other holds a number in its place.
        if (!ep->IsText()) continue;
        // Copied before anything is replaced, because SetText discards the parameter's old text.
        const std::string value = ep->Text() ? ep->Text() : "";
        std::vector<std::string> names;
        if (has_actor_lists && IsNamed(*ep, "class")) {
            for (int g = 0; g < theInterface->GetActorDefGroupCount(); g++) {
                const char* group = theInterface->GetActorDefGroup(g)->GetName();
                names.emplace_back(group ? group : "");
            }
            SetConstants(*ep, names);
            if (value == "x") {
                SetText(*ep, "Special");
                WriteToSelection(ep);
            }
            // Read again after a possible change from "x" to "Special", so a "model_script" later
            // in the list gets the files of the new class.
            class_text = ep->Text() ? ep->Text() : "";
        } else if (has_actor_lists && IsNamed(*ep, "model_script")) {
            ActorDefGroup* group = theInterface->GetActorDefGroup(class_text.c_str(), false);
            StringListClass* files = group ? &group->GetDefNamesList() : nullptr;
            for (int k = 0; files && k < files->GetStringCount(); k++) names.emplace_back(files->GetString(k));
            SetConstants(*ep, names);
            // Stricter than the other two: a script that the class does not list is replaced as
            // well. Changing the class can therefore change the script in the same refresh. For
            // "class" and "weapon" only "x" is replaced, and an unlisted name stays.
            if (names.empty() || !IsListed(names, value.c_str()) || value == "x") {
                SetText(*ep, "Vantle");
                WriteToSelection(ep);
            }
            // Passes the final script to the group as its default, after the replacement above, so
            // that the discarded value is not recorded.
            if (group) group->SetDefaultDefFile(ep->Text());
        } else if (IsNamed(*ep, "weapon")) {
            names.emplace_back("none");
            StringListClass* weapons = theInterface->GetWeaponDefList();
            for (int k = 0; k < weapons->GetStringCount(); k++) names.emplace_back(weapons->GetString(k));
            SetConstants(*ep, names);
            if (value == "x") {
                SetText(*ep, is_actor_like ? "sig" : "none");
                WriteToSelection(ep);
            }
        }
    }
}

void EntityDlg::NotifyHost()
{
    if (host) host->PageChanged();
}

// The open state is toggled here rather than reported by the caller, so this must be called
// exactly once for each opening or closing. Templates have no folder index and are ignored.
void EntityDlg::OnItemexpandedEntitytree(int item)
{
    if (item < 0 || item >= int(tree.size()) || tree[size_t(item)].directory < 0) return;
    uint8_t& open = entity_directory_expanded[size_t(tree[size_t(item)].directory)];
    open = !open;
    tree[size_t(item)].image = open ? 1 : 0;
}

// Handles a click on a folder or a template. With scene entities selected (is_selection), choosing
// a different template means converting them, which the user has to confirm; otherwise the page
// just switches to the chosen template.
void EntityDlg::OnSelchangedEntitytree(int item)
{
    if (item < 0 || item >= int(tree.size())) return;
    const int previous_selection = tree_selection;
    tree_selection = item;
    const EntityTreeItem& chosen = tree[size_t(item)];
    if (chosen.directory >= 0) {
        is_constant_shown = false;
        // While entities are selected, a click on a folder leaves their template on the page;
        // without a selection it empties the page.
        if (!is_selection) {
            selected_entity = -1;
            UpdateControls();
        }
        NotifyHost();
        return;
    }
    const int t = real_entity_template_index[size_t(chosen.sorted_template)];
    if (is_selection && t != selected_entity) {
        Entity* current = CurrentTemplate();
        Entity* target = entity_parser->GetTemplate(t, 0);
        const std::string question =
            bh::Format("Selected entity(s) is of type \"%s\". Do you want to convert it to \"%s\" ?",
                       current && current->GetName() ? current->GetName() : "",
                       target && target->GetName() ? target->GetName() : "");
        if (ShowMessageBox(question.c_str(), APPLICATION_TITLE, MB_YESNO | MB_ICONQUESTION) != IDYES) {
            // The tree goes back to the template the page still shows.
            tree_selection = previous_selection;
            NotifyHost();
            return;
        }
        if (world && target) world->ConvertSelectedEntities(target);
        selected_parameter = -1;
        // Set before SetTemplate, which does nothing when no entity is selected or no template
        // matches. The page then still shows the chosen template. When it does match, the template
        // takes over the converted entity's values.
        selected_entity = t;
        SetTemplate(FirstSelectedEntity());
    } else {
        selected_entity = t;
        selected_parameter = -1;
    }
    is_constant_shown = false;
    RedrawAllViews();
    UpdateControls();
}

// --- Parameter editing -------------------------------------------------------------------------------

std::string EntityDlg::ShownValue(const EntityParameter& ep)
{
    return ValueText(ep, "%.2f", "%.2f, %.2f", "%.2f, %.2f, %.2f");
}

// Four decimals for template files against two in the list: 0.1234 is saved as "0.1234" but shown
// as "0.12".
std::string EntityDlg::StoredValue(const EntityParameter& ep)
{
    return ValueText(ep, "%.4f", "%.4f, %.4f", "%.4f, %.4f, %.4f");
}

// Chooses the parameter that the other editing handlers work on; they read selected_parameter and
// not the widget's own selection.
void EntityDlg::OnSelchangeParameterlist(int index)
{
    Entity* t = CurrentTemplate();
    if (t == nullptr || index < 0 || index >= t->GetParameterCount()) return;
    selected_parameter = index;
    paramlist_selection = index;
    ShowParameterEditors();
    NotifyHost();
}

// The value edit, the help text and the constant list (or the angle controls) of the chosen parameter.
void EntityDlg::ShowParameterEditors()
{
    Entity* t = CurrentTemplate();
    EntityParameter* ep = t ? t->GetParameter(selected_parameter) : nullptr;
    m_constant.clear();
    constant_selection = -1;
    if (ep == nullptr) return;
    m_parameter = ShownValue(*ep);
    const char* comment = t->GetParameterComment(selected_parameter);
    m_helpline = comment ? comment : "";
    // Only these two types offer a list of choices; the flag also tells RefreshGroupList whether
    // that list is on view.
    is_constant_shown = ep->type == EPT_BOOL || ep->type == EPT_CONSTANT;
    if (ep->type == EPT_BOOL) {
        m_constant = {"TRUE", "FALSE"};
        constant_selection = ep->p_bool ? 0 : 1;
    } else if (ep->type == EPT_CONSTANT) {
        FillConstants(*ep, ListsAIGroups(*t, *ep));
    }
}

// Fills the choice list from the world's AI groups or from the parameter's own constants, then
// marks the current value. With `groups` set but no world, the constants are used.
void EntityDlg::FillConstants(const EntityParameter& ep, bool groups)
{
    m_constant.clear();
    constant_selection = -1;
    if (groups && world) {
        SimpleList<CActorGroup*>* list = world->GetActorGroups();
        for (int g = 0; g < list->GetCount(); g++) {
            const char* name = list->Get(g)->GetName();
            m_constant.emplace_back(name ? name : "");
        }
    } else {
        for (int k = 0; k < ep.constant_count; k++) m_constant.emplace_back(ep.constant[k] ? ep.constant[k] : "");
    }
    const std::string value = ep.p_constant ? ep.p_constant : "";
    // The first entry that begins with the value is marked, ignoring case, so "gua" would mark
    // "Guards". An empty value fits the first entry, and with no fit the mark stays at -1.
    for (size_t k = 0; k < m_constant.size() && constant_selection < 0; k++)
        if (m_constant[k].size() >= value.size() &&
            bh::StrNICmp(m_constant[k].c_str(), value.c_str(), value.size()) == 0)
            constant_selection = int(k);
}

// Reloads the choices when the edited parameter lists AI groups, and returns true only then. It
// does not notify the host.
bool EntityDlg::RefreshGroupList()
{
    Entity* t = CurrentTemplate();
    EntityParameter* ep = t ? t->GetParameter(selected_parameter) : nullptr;
    if (!ep || !is_constant_shown || ep->type != EPT_CONSTANT || !ListsAIGroups(*t, *ep)) return false;
    FillConstants(*ep, true);
    return true;
}

// Only the direction from fields to widget has work to do, since the fields themselves hold the
// page's data.
void EntityDlg::UpdateData(bool save_and_validate)
{
    if (!save_and_validate) NotifyHost();
}

// Turns typed text into the parameter's type. False means that the text was refused and the
// parameter is unchanged, which happens for a bool other than TRUE or FALSE, an unknown constant
// or an unknown type. Numbers are not refused: missing vector components and colour channels read
// as 0.
bool EntityDlg::ApplyTypedValue(EntityParameter& ep, const std::string& text)
{
    size_t pos = 0;
    switch (ep.type) {
        case EPT_BOOL:
            if (bh::EqualsIgnoreCase(text, "TRUE"))
                ep.p_bool = 1;
            else if (bh::EqualsIgnoreCase(text, "FALSE"))
                ep.p_bool = 0;
            else
                return false;
            return true;
        case EPT_INT:
            ep.p_int = bh::Atoi(text.c_str());
            return true;
        case EPT_FLOAT:
            ep.p_float = float(bh::Atof(text.c_str()));
            return true;
        case EPT_VECTOR2:
            ep.p_vector2.u = NextFloat(text, pos);
            ep.p_vector2.v = NextFloat(text, pos);
            return true;
        case EPT_VECTOR3:
            ep.p_vector3.x = NextFloat(text, pos);
            ep.p_vector3.y = NextFloat(text, pos);
            ep.p_vector3.z = NextFloat(text, pos);
            return true;
        case EPT_COLOR: {
            // These are separate declarators, so the reads run from left to right as `pos`
            // advances. As arguments of MakeColor their order would be unspecified and the
            // channels could be swapped.
            const int r = NextInt(text, pos), g = NextInt(text, pos), b = NextInt(text, pos), a = NextInt(text, pos);
            ep.p_color = MakeColor(r, g, b, a);
            return true;
        }
        case EPT_FILENAME:
        case EPT_STRING:
            SetText(ep, text);
            return true;
        case EPT_CONSTANT:
            // The text must equal one of the parameter's own constants, ignoring case; it is
            // stored with the letters as typed.
            for (int k = 0; k < ep.constant_count; k++)
                if (ep.constant[k] && bh::EqualsIgnoreCase(ep.constant[k], text)) {
                    SetText(ep, text);
                    return true;
                }
            return false;
        default:
            return false;
    }
}

// Applies the edit field to the parameter. A refused text leaves the page as it is, so the user
// can correct it.
void EntityDlg::OnOK()
{
    Entity* t = CurrentTemplate();
    EntityParameter* ep = t ? t->GetParameter(selected_parameter) : nullptr;
    if (ep == nullptr) return;
    if (!ApplyTypedValue(*ep, m_parameter)) {
        ShowMessageBox("Invalid parameter", CAPTION, MB_OK | MB_ICONWARNING);
        return;
    }
    if (ep->type == EPT_BOOL) constant_selection = ep->p_bool ? 0 : 1;
    if (ep->type == EPT_CONSTANT)
        for (size_t k = 0; k < m_constant.size(); k++)
            if (bh::EqualsIgnoreCase(m_constant[k], m_parameter)) constant_selection = int(k);
    // The refresh comes before the write because FillSpecialLists may still replace the value, for
    // instance an unlisted model_script. The selected entities then receive the final value.
    FillParameterList();
    WriteToSelection(ep);
}

void EntityDlg::OnCancel()
{
    if (theInterface) theInterface->Console();
}

// Returns false even for the key it handles, so the message is not reported as consumed.
bool EntityDlg::PreTranslateMessage(uint32_t message, uint32_t virtual_key)
{
    if (message == WM_KEYDOWN && virtual_key == VKEY_TOOL_WINDOW) OnCancel();
    return false;
}

void EntityDlg::OnSelchangeConstant(int index)
{
    Entity* t = CurrentTemplate();
    EntityParameter* ep = t ? t->GetParameter(selected_parameter) : nullptr;
    if (ep == nullptr || index < 0 || index >= int(m_constant.size())) return;
    constant_selection = index;
    if (ep->type == EPT_BOOL) {
        ep->p_bool = index == 0 ? 1 : 0;
        m_parameter = ep->p_bool ? "TRUE" : "FALSE";
    } else if (ep->type == EPT_CONSTANT) {
        if (index >= ep->constant_count) {
            // The AI group list can be longer than the parameter's constants: they grow to take its entries.
            char** grown = new char*[size_t(index) + 1];
            for (int k = 0; k < ep->constant_count; k++) grown[k] = ep->constant[k];
            for (int k = ep->constant_count; k <= index; k++) grown[k] = CopyText(m_constant[size_t(k)]);
            delete[] ep->constant;
            ep->constant = grown;
            ep->constant_count = index + 1;
        }
        SetText(*ep, ep->constant[index] ? ep->constant[index] : "");
        m_parameter = ep->p_constant;
    } else {
        return;
    }
    FillParameterList();
    WriteToSelection(ep);
}

// Takes a whole angle from the angle controls for a float or int parameter; other types are left
// unchanged.
void EntityDlg::OnAngle(int angle)
{
    Entity* t = CurrentTemplate();
    EntityParameter* ep = t ? t->GetParameter(selected_parameter) : nullptr;
    if (ep == nullptr) return;
    if (ep->type == EPT_FLOAT) {
        ep->p_float = float(angle);
        m_parameter = bh::Format("%.2f", double(angle));
    } else if (ep->type == EPT_INT) {
        ep->p_int = angle;
        m_parameter = bh::Format("%d", angle);
    } else {
        return;
    }
    FillParameterList();
    WriteToSelection(ep);
}

// Opens the editor that suits the parameter: script, colour or file dialog, or a direct toggle for
// a bool. For the rest it asks for the focus on the value field and already marks the project as
// changed.
void EntityDlg::OnDblclkParameterlist()
{
    Entity* t = CurrentTemplate();
    EntityParameter* ep = t ? t->GetParameter(selected_parameter) : nullptr;
    if (ep == nullptr) return;
    const char* name = ep->name ? ep->name : "";
    // True for names such as "OnDeath" but not "Only". The tests run in order and stop at the
    // first mismatch, so a shorter name is not read past its terminator; for "On" the third
    // character is the terminator, which is not upper case.
    const bool is_event_name = name[0] == 'O' && name[1] == 'n' && std::isupper(static_cast<unsigned char>(name[2]));
    CScriptSyntax* commands = theInterface ? theInterface->command_syntax : nullptr;
    if ((ep->type == EPT_STRING && IsScriptName(name)) || is_event_name) {
        OnScript(commands);
        return;
    }
    if (ep->type == EPT_STRING && bh::StrICmp(name, "conditions") == 0) {
        OnScript(theInterface ? theInterface->condition_syntax : nullptr);
        return;
    }
    if (ep->type == EPT_COLOR) {
        OnColor();
        return;
    }
    if (ep->type == EPT_FILENAME) {
        OnBrowse();
        return;
    }
    if (ep->type == EPT_BOOL) {
        ep->p_bool = !ep->p_bool;
        m_parameter = ep->p_bool ? "TRUE" : "FALSE";
        FillParameterList();
        WriteToSelection(ep);
        paramlist_selection = selected_parameter;
        ShowParameterEditors();
        return;
    }
    is_value_focused = true;
    if (theInterface) {
        theInterface->project_file_need_save = 1;
        CBrackenhold2Doc::MarkFileAsDirty(true);
    }
    NotifyHost();
}

// Edits the text in the value field, including typing that has not been applied yet. Any result
// but IDOK leaves both the field and the parameter as they were.
void EntityDlg::OnScript(const CScriptSyntax* syntax)
{
    Entity* t = CurrentTemplate();
    EntityParameter* ep = t ? t->GetParameter(selected_parameter) : nullptr;
    if (ep == nullptr || ep->type != EPT_STRING) return;
    CScriptDialog dialog;
    dialog.SetScript(m_parameter);
    dialog.SetScriptSyntax(syntax);
    if (DoModal(dialog) != IDOK) return;
    m_parameter = dialog.GetScript();
    SetText(*ep, m_parameter);
    FillParameterList();
    WriteToSelection(ep);
}

void EntityDlg::OnColor()
{
    Entity* t = CurrentTemplate();
    EntityParameter* ep = t ? t->GetParameter(selected_parameter) : nullptr;
    if (ep == nullptr || ep->type != EPT_COLOR || host == nullptr) return;
    const auto byte = [](float channel) { return uint32_t(std::clamp(Channel(channel), 0, 255)); };
    // The Windows colour word has red in the lowest byte, the reverse of dw_color: red 255 with
    // green 127 is 0x007FFF here. Channels are clamped first so that an out-of-range one cannot
    // spill into its neighbour.
    uint32_t gdi = byte(ep->p_color.r) | byte(ep->p_color.g) << 8 | byte(ep->p_color.b) << 16;
    if (!host->ChooseColor(gdi)) return;
    const uint32_t r = gdi & 0xFF, g = (gdi >> 8) & 0xFF, b = (gdi >> 16) & 0xFF;
    ep->p_color.r = float(r) / 255.0f;
    ep->p_color.g = float(g) / 255.0f;
    ep->p_color.b = float(b) / 255.0f;
    // The colour dialog has no alpha, so the parameter's own alpha is kept and packed again as the
    // top byte.
    ep->p_color.dw_color = byte(ep->p_color.a) << 24 | r << 16 | g << 8 | b;
    m_parameter = ColorText(ep->p_color);
    FillParameterList();
    WriteToSelection(ep);
}

// When the page appears again, the editors are rebuilt for the line that is still chosen, which
// drops any text typed but not applied.
void EntityDlg::OnShowWindow(bool show)
{
    if (!show || paramlist_selection < 0) return;
    selected_parameter = paramlist_selection;
    ShowParameterEditors();
    NotifyHost();
}

void EntityDlg::OnEnChangeName(const std::string& name)
{
    m_name = name;
    if (world) world->ChangeEntityVariableName(m_name.c_str());
}

// Sends one parameter of the template to the world for the selected entities. Handlers call it
// after the template itself has been changed.
void EntityDlg::WriteToSelection(EntityParameter* ep)
{
    if (world) world->ChangeEntityParameter(ep, nullptr, true);
}

// --- Template files ----------------------------------------------------------------------------------

std::string EntityDlg::TemplateFolder(const char* type)
{
    return std::string("Brackenhold\\Templates\\") + (type ? type : "");
}

// The text of component `index`: past `index` commas and the blanks after them; null when it has fewer.
static const char* ComponentText(const char* text, int index)
{
    for (int k = 0; text && k < index; k++) {
        text = std::strchr(text, ',');
        if (text) text++;
    }
    while (text && (*text == ' ' || *text == '\t')) text++;
    return text;
}

// Components are counted by commas, so an empty one keeps its place: "1,,3" gives 1, 0 and 3 for
// indexes 0 to 2, whereas the scan for typed text would give 1, 3 and 0. A missing component reads
// as 0.
int EntityDlg::GetIntParamFromStr(const char* text, int index)
{
    const char* component = ComponentText(text, index);
    return component ? bh::Atoi(component) : 0;
}

float EntityDlg::GetFloatParamFromStr(const char* text, int index)
{
    const char* component = ComponentText(text, index);
    return component ? float(bh::Atof(component)) : 0.0f;
}

// Sets a parameter from template file text. Unlike ApplyTypedValue it has no way to refuse: any
// bool text but TRUE becomes 0, and a constant is stored without a look at the list of choices.
void EntityDlg::SetParameterValue(EntityParameter* ep, const char* text)
{
    if (ep == nullptr || text == nullptr) return;
    switch (ep->type) {
        case EPT_BOOL:
            ep->p_bool = bh::StrICmp(text, "TRUE") == 0 ? 1 : 0;
            break;
        case EPT_INT:
            ep->p_int = bh::Atoi(text);
            break;
        case EPT_FLOAT:
            ep->p_float = float(bh::Atof(text));
            break;
        case EPT_VECTOR2:
            ep->p_vector2 = {GetFloatParamFromStr(text, 0), GetFloatParamFromStr(text, 1)};
            break;
        case EPT_VECTOR3:
            ep->p_vector3 =
                _D3DVECTOR(GetFloatParamFromStr(text, 0), GetFloatParamFromStr(text, 1), GetFloatParamFromStr(text, 2));
            break;
        case EPT_COLOR:
            ep->p_color = MakeColor(GetIntParamFromStr(text, 0), GetIntParamFromStr(text, 1),
                                    GetIntParamFromStr(text, 2), GetIntParamFromStr(text, 3));
            break;
        case EPT_FILENAME:
        case EPT_STRING:
        case EPT_CONSTANT:
            SetText(*ep, text);
            break;
        default:
            break;
    }
}

// Asks for a name until it is usable, then writes one "name = value" line for each parameter.
// Cancelling or leaving the name empty ends without writing; declining to overwrite asks for
// another name.
void EntityDlg::OnSavetemplate()
{
    Entity* t = CurrentTemplate();
    if (t == nullptr) return;
    const std::string folder = TemplateFolder(t->GetTypeStr());
    std::string path;
    for (;;) {
        DlgGetName dialog;
        dialog.SetInputTitle("Get template file name:");
        if (DoModal(dialog) != IDOK || dialog.new_name.empty()) return;
        // The name becomes a file name below the type's folder: nothing that leaves it.
        if (!IsSingleNameComponent(dialog.new_name) || !IsSingleNameComponent(t->GetTypeStr() ? t->GetTypeStr() : "")) {
            ShowMessageBox("A template name is a plain file name, without folders.", CAPTION, MB_OK | MB_ICONWARNING);
            continue;
        }
        path = folder + "\\" + dialog.new_name;
        if (!FileObject::FileExists(path.c_str())) break;
        if (ShowMessageBox("Template with specified name already exists! Do you\nwant to ovewrite it?",
                           "Overwrite confirmation", MB_YESNO | MB_ICONQUESTION) == IDYES)
            break;
    }
    std::string text;
    for (int i = 0; i < t->GetParameterCount(); i++) {
        const EntityParameter* ep = t->GetParameter(i);
        text += std::string(ep->name ? ep->name : "") + " = " + StoredValue(*ep) + "\r\n";
    }
    // Comes before the write because the type's folder may not exist until its first template is
    // saved.
    TextureDlg::CreatePath(path);
    bh::WriteFileAtomically(path, text.data(), text.size());
    // Reads the folder again, so the new file appears among the templates.
    UpdateControls();
}

std::vector<std::pair<std::string, std::string>> EntityDlg::ParseTemplateText(const std::string& bytes)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& line : TrimmedLines(bytes)) {
        // The name ends at the first blank or '=', and the value starts after the blanks and '='
        // that follow: "size = 1.0000, 2.0000" gives "size" and "1.0000, 2.0000". Both searches
        // are capped at the line length, so an empty line gives two empty strings and a bare name
        // an empty value.
        const size_t end = std::min(line.find_first_of(" ="), line.size());
        const size_t value = std::min(line.find_first_not_of(" \t=", end), line.size());
        pairs.emplace_back(line.substr(0, end), line.substr(value));
    }
    return pairs;
}

// Loads a template file into the current template and the world. Names that the template lacks are
// skipped, and parameters that the file does not mention keep their values.
void EntityDlg::OnSelchangeTemplate(int index)
{
    Entity* t = CurrentTemplate();
    if (t == nullptr || index < 0 || index >= int(m_templates.size()) ||
        !IsSingleNameComponent(m_templates[size_t(index)]))
        return;
    FileObject in((TemplateFolder(t->GetTypeStr()) + "\\" + m_templates[size_t(index)]).c_str(), FO_Open);
    if (!in.IsValid()) return;
    std::string bytes(in.GetFileSize(), '\0');
    // The whole file is read before anything is changed, so a short read leaves the template as it
    // was.
    if (in.Read(bytes.data(), int(bytes.size())) != int(bytes.size())) return;
    const std::vector<std::pair<std::string, std::string>> pairs = ParseTemplateText(bytes);
    for (const auto& [name, value] : pairs) {
        EntityParameter* ep = t->GetParameterStr(name.c_str());
        if (ep == nullptr) continue;
        SetParameterValue(ep, value.c_str());
        if (world) world->ChangeEntityParameter(ep, t->GetTypeStr(), false);
    }
    // The list, the views and the changed mark are updated once, after all the parameters, not for
    // each one.
    FillParameterList();
    RedrawAllViews();
    if (theInterface) {
        theInterface->project_file_need_save = 1;
        CBrackenhold2Doc::MarkFileAsDirty(true);
    }
}

// --- File browser ------------------------------------------------------------------------------------

void EntityDlg::BrowseRoot(const char* type, std::string& root, std::string& pattern)
{
    struct Root {
        // Seven places fit the longest row, the one for sounds; a longer row needs a larger array.
        // Shorter rows are filled up with null, which the search below skips.
        const char* types[7];
        const char* root;
        const char* pattern;
    };
    // clang-format off
    static const Root ROOTS[] = {
        {{"POINT_LIGHT", "CORONA", "SPOTLIGHT_RAY", "WEATHER_EFFECT"}, "Textures", "*"},
        {{"KEY_TRIGGER", "BASIC_DOOR", "AMBIENT_SOUND", "GLOBAL_AMBIENT_SOUND", "RANDOM_SOUND", "MOVE_SOUND",
          "SENTRY_CAMERA"}, "Sounds", "*"},
        {{"PARTICLE"}, "Models\\Particles", "*.psf"},
        {{"MUSIC"}, "Scripts\\Music", "*.mus"},
        {{"FIGHT_POINT"}, "Vtanim", "*.ani"},
        {{"PHYSICS_PLAYBACK"}, "Anim", "*.ppb"},
        {{"CABLE"}, "Scripts\\Materials", "*.mtl"},
    };
    // clang-format on
    for (const Root& r : ROOTS)
        for (const char* t : r.types)
            if (t && type && bh::StrICmp(t, type) == 0) {
                root = r.root;
                pattern = r.pattern;
                return;
            }
    // Types not in the table browse from the current folder and see all files.
    root = ".\\";
    pattern = "*";
}

void EntityDlg::OnBrowse()
{
    Entity* t = CurrentTemplate();
    EntityParameter* ep = t ? t->GetParameter(selected_parameter) : nullptr;
    if (ep == nullptr || ep->type != EPT_FILENAME) return;
    const std::string value = ep->p_filename ? ep->p_filename : "";
    std::string directory;
    // The search starts one character before the end, so a closing backslash does not count as the
    // separator: "a\b\" gives the folder "a". Values shorter than two characters have no folder.
    const size_t slash = value.size() > 1 ? value.find_last_of('\\', value.size() - 2) : std::string::npos;
    if (slash != std::string::npos && slash > 0) directory = value.substr(0, slash);
    // Strips leading dots and backslashes, so ".\Textures\lamp.tga" opens in "Textures". The
    // folder keeps its full remaining path, and the root is passed to the dialog separately.
    const size_t start = directory.find_first_not_of(".\\");
    directory = start == std::string::npos ? "" : directory.substr(start);
    std::string root, pattern;
    BrowseRoot(t->GetTypeStr(), root, pattern);
    MyFileDialog dialog(root.c_str(), directory.c_str(), pattern.c_str());
    if (DoModal(dialog) != IDOK) return;
    SetText(*ep, dialog.GetSelectedFile());
    m_parameter = dialog.GetSelectedFile();
    FillParameterList();
    WriteToSelection(ep);
}
