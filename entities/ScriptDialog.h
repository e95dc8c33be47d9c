#pragma once
// CScriptDialog: the modal script editor, asked through the dialog host. The opener sets the script text and
// the syntax it is checked against, runs it with DoModal and, after IDOK, takes the edited text back. The
// editor's workings are here without a window: the object-name list and its type filter, the check of a
// script (its messages asked through the dialog host), the caret help and completion, and the file path a
// parameter gets. The window that shows it lives in entities/ui.

#include "platform/DialogHost.h"

#include <string>
#include <vector>

class CScriptSyntax;

class CScriptDialog : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 220;
    static constexpr const char* ALL_TYPES = "____ALL____";
    static constexpr const char* BRUSHES = "__BRUSHES__";

    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "CScriptDialog"; }

    void SetScript(const std::string& text) { m_script = text; }
    const std::string& GetScript() const { return m_script; }
    // Not owned; may be null (every line is then unrecognised).
    void SetScriptSyntax(const CScriptSyntax* syntax) { m_syntax = syntax; }

    // The window's start: "DupNames" read from the settings, the object list filled the first time.
    void OnInitDialog();
    // Fills the object list from the scene (`world`) by the selected type and the duplicate rule; the first
    // call also fills the type box and selects every type.
    void RefreshNameList(bool initial);
    // The type box's item `index` chosen (-1: none): the list is filled again.
    void OnSelchangeObjType(int index);
    // The duplicate check box changed: the list is filled again and the state stored as "DupNames".
    void OnDupNames(bool checked);
    // The term names of the syntax in the command list's order.
    std::vector<std::string> CommandNames() const;

    // Checks every line of `text`, asking each message through the dialog host. The number of errors, or -1
    // when a Cancel ended the check (no summary then).
    int OnParse(const std::string& text);

    // The panes' texts for the caret at `column` of `line`. Each is_set false leaves that pane as it is.
    struct Help {
        bool is_description_set = false;
        std::string description;
        bool is_syntax_set = false;
        std::string syntax;
    };
    Help UpdateDescriptionEdit(const std::string& line, int column, bool show_syntax) const;
    // The text a completion inserts at `column` of `line`; empty for none.
    std::string Completion(const std::string& line, int column) const;
    // The text a chosen file inserts: its path inside the game folder `game_folder` (both system paths), with
    // backslashes; a file outside it gives its path unchanged.
    static std::string FileParameter(const std::string& chosen, const std::string& game_folder);

    std::string m_script;  // the script text, "\r\n" line ends kept
    const CScriptSyntax* m_syntax = nullptr;
    bool hide_duplicates = false;
    std::vector<std::string> object_types;  // the type box, in its sorted order
    int selected_type = -1;
    std::vector<std::string> object_names;  // the object list, in its sorted order

private:
    int TermOf(const std::string& token) const;
};

// The plain editor of an actor script: the text only; its Check and AutoComplete buttons only say so.
class CActorScriptDialog : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 234;
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "CActorScriptDialog"; }
    void SetScript(const std::string& text) { m_script = text; }
    const std::string& GetScript() const { return m_script; }
    void OnCheck() const;
    void OnAutocomplete() const;

    std::string m_script;
};

// The lines of a script, without their line ends, however long.
std::vector<std::string> ScriptLines(const std::string& text);
// Insertion into a sorted list box: before the first item that sorts after `item`, comparing ASCII letters
// without case (then exactly, so the order is total). Returns the index.
int InsertSorted(std::vector<std::string>& items, const std::string& item);
