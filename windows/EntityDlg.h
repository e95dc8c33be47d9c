#pragma once
// EntityDlg: the entity page of the tool window. It shows the templates of the entity definitions as a
// tree of directories and templates, lists the typed parameters of the current template (a template held by
// the controller's EntityParser) and edits one parameter at a time; every edit goes into that template and,
// through the scene, into every selected entity. Entity template files (values of one entity type stored
// under a name) and the file browser of FILENAME parameters belong here too.
//
// Qt-free: windows/ui shows the members and forwards the user's input to the operations. Questions,
// refusals, the name dialog, the file picker and the script editor go through the dialog host
// (platform/DialogHost.h); the colour dialog and the news that the page changed go to the page's window
// through EntityDlgHost.

#include "entities/Entity.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class EntityParser;
class CScriptSyntax;

// What the page's window does for it.
class EntityDlgHost {
public:
    virtual ~EntityDlgHost() = default;
    // The members changed (the page was refilled, also from outside: the scene's selection): show them.
    virtual void PageChanged() = 0;
    // The colour dialog, fully open, starting at `gdi_color` (0x00BBGGRR) with the shared custom colours;
    // true and the chosen colour on OK.
    virtual bool ChooseColor(uint32_t& gdi_color) = 0;
    // The page is being deleted (the controller goes before the windows): nothing may call it any more.
    virtual void PageGone() = 0;
};

// One item of the entity tree: a directory (template -1) or a template (directory -1).
struct EntityTreeItem {
    std::string text;
    int parent = -1;           // -1 for a root item
    int image = 0;             // 0 closed directory, 1 open directory, 2 template
    int directory = -1;        // index into entity_directory
    int sorted_template = -1;  // index into entity_template
};

class EntityDlg {
public:
    static constexpr int TEMPLATE_ID = 214;

    EntityDlg() = default;
    // Tells its window that it goes.
    virtual ~EntityDlg();
    EntityDlg(const EntityDlg&) = delete;
    EntityDlg& operator=(const EntityDlg&) = delete;

    // The window that shows the page (not owned; null: nothing is shown and the colour dialog answers Cancel).
    void SetHost(EntityDlgHost* h) { host = h; }
    EntityDlgHost* GetHost() const { return host; }

    // Builds the tree from the controller's parser and makes the first "POINT_LIGHT" template current.
    void OnInitDialog();
    void IsSelection(bool selection) { is_selection = selection ? 1 : 0; }
    // Copies `e` into the first template (parser order) of its template name that has a tree item and makes
    // it current. Nothing when none matches.
    void SetTemplate(Entity* e);
    void Clear();
    void Destroy();
    // Refills the page from the current template (or empties it without one).
    void UpdateControls();
    // The scene's AI groups changed: a shown constant list of them (the "Group" parameter of an actor,
    // sentry gun or counter) is read again, its entry chosen again by the value. True when it was.
    bool RefreshGroupList();
    // With false: the window shows the members now. The window writes the user's input into the members as
    // it comes, so true has nothing to do.
    void UpdateData(bool save_and_validate);
    void FillParameterList();

    // --- Handlers ------------------------------------------------------------------------------------
    void OnItemexpandedEntitytree(int item);
    // A template chosen while the page shows the selection asks whether to convert the selected entities.
    void OnSelchangedEntitytree(int item);
    void OnSelchangeParameterlist(int index);
    void OnDblclkParameterlist();
    void OnSelchangeConstant(int index);
    // The eight angle buttons: 0, 45, ... 315.
    void OnAngle(int angle);
    // The variable-name edit changed to `name`.
    void OnEnChangeName(const std::string& name);
    // Enter: applies the value edit to the chosen parameter.
    void OnOK();
    // Escape: the controller's tool-window toggle (which hides the tool window).
    void OnCancel();
    // A message reaching the page before its controls: a key-down of the tool-window key (0xC0) toggles
    // the tool window. Returns false: the page's usual handling follows.
    bool PreTranslateMessage(uint32_t message, uint32_t virtual_key);
    void OnSavetemplate();
    void OnSelchangeTemplate(int index);
    void OnBrowse();
    // The script editor for the chosen STRING parameter, on the value edit's text, checked against `syntax`
    // (the controller's command or condition syntax; may be null). Other types: nothing.
    void OnScript(const CScriptSyntax* syntax);
    // The colour dialog for the chosen COLOR parameter; alpha stays. Other types: nothing.
    void OnColor();
    // The page became visible (`show`) or hidden: a chosen parameter's editors are shown again.
    void OnShowWindow(bool show);

    // --- Value texts ---------------------------------------------------------------------------------
    // The value as the list and the value edit show it (floats with 2 decimals).
    static std::string ShownValue(const EntityParameter& ep);
    // The value as a template file stores it (floats with 4 decimals).
    static std::string StoredValue(const EntityParameter& ep);
    // Converts typed text into `ep` by its type; false for a BOOL or CONSTANT text that does not fit.
    static bool ApplyTypedValue(EntityParameter& ep, const std::string& text);
    // Converts a template file's value text into `ep` by its type.
    static void SetParameterValue(EntityParameter* ep, const char* text);
    // The name and value text of every line of a template file, in file order.
    static std::vector<std::pair<std::string, std::string>> ParseTemplateText(const std::string& bytes);
    // Component `index` of a comma-separated text; 0 when the text has fewer.
    static int GetIntParamFromStr(const char* text, int index);
    static float GetFloatParamFromStr(const char* text, int index);
    // The folder of the template files of an entity type: "Brackenhold\Templates\<type>".
    static std::string TemplateFolder(const char* type);
    // The file browser's root folder and pattern for an entity type.
    static void BrowseRoot(const char* type, std::string& root, std::string& pattern);

    // The current template, or null.
    Entity* CurrentTemplate() const;

    EntityParser* entity_parser = nullptr;      // the controller's, not owned
    std::vector<std::string> entity_directory;  // sorted
    std::vector<int> entity_directory_tree;     // tree item of each directory
    std::vector<uint8_t> entity_directory_expanded;
    std::vector<std::string> entity_template;     // sorted
    std::vector<int> entity_template_tree;        // tree item of each template name
    std::vector<int> real_entity_template_index;  // parser index of each sorted name
    std::vector<EntityTreeItem> tree;
    int tree_selection = -1;

    int selected_entity = -1;
    uint8_t is_selection = 0;
    int selected_parameter = -1;

    std::string m_parameter;               // the value edit
    std::string m_name;                    // the variable-name edit
    std::string m_helpline;                // the help edit
    std::string m_entity_type;             // the label above the parameter list
    std::vector<std::string> m_paramlist;  // one line per parameter
    int paramlist_selection = -1;
    std::vector<std::string> m_constant;  // the constant list
    int constant_selection = -1;
    bool is_constant_shown = false;        // the constant list (else the angle controls) is shown
    std::vector<std::string> m_templates;  // the template files of the current type
    bool is_value_focused = false;         // the value edit has the focus with its text selected

private:
    void WriteToSelection(EntityParameter* ep);
    void ShowParameterEditors();
    // The constant list of `ep` (the scene's AI groups with `groups`) and the first entry that begins with
    // its value, ignoring case.
    void FillConstants(const EntityParameter& ep, bool groups);
    // The lists the controller fills: actor classes, their models and the weapons.
    void FillSpecialLists(Entity& t);
    void NotifyHost();

    EntityDlgHost* host = nullptr;
};
