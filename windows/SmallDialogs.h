#pragma once
// The small modal dialogs asked through the dialog host: a name (`DlgGetName`), a file of the file layer
// (`MyFileDialog`) and the number of clones (`CCopyDlg`). Only their state is here; the widgets that show them live in
// windows/ui.

#include "platform/DialogHost.h"

#include "platform/NumberText.h"

#include <string>

// One name. The caller sets the prompt with SetInputTitle and reads `new_name` after IDOK.
class DlgGetName : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 266;
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "DlgGetName"; }
    void SetInputTitle(const char* title) { input_title = title ? title : ""; }

    std::string input_title;
    std::string new_name;
};

// A file below `rootdir` matching `pattern`, `defaultdir` preselected; `selected_file` after IDOK is the
// picked path ("<folder>\<name>", the folder beginning with the root).
class MyFileDialog : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 268;
    MyFileDialog(const char* root, const char* initial, const char* file_pattern)
        : pattern(file_pattern ? file_pattern : "*"), rootdir(root ? root : ""), defaultdir(initial ? initial : "")
    {
    }
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "MyFileDialog"; }
    const std::string& GetSelectedFile() const { return selected_file; }

    std::string pattern;
    std::string rootdir;
    std::string defaultdir;
    std::string selected_file;
};

// The number of copies a clone during a move drag makes: 1 to 30,000, 1 at the start.
class CCopyDlg : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 186;
    static constexpr int MAX_COPIES = 30000;
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "CCopyDlg"; }
    // The decimal value of the edit, held to 1..30,000.
    int Count() const
    {
        const int n = bh::Atoi(m_copy_count.c_str());
        return n < 1 ? 1 : n > MAX_COPIES ? MAX_COPIES : n;
    }

    std::string m_copy_count = "1";  // the edit's text, at most 5 characters
};

// The copies the last copy dialog asked for; 0 after Cancel.
extern int copy_count;

// The read-only level summary ("Summary info"): the text the level summary command fills.
class DlgSummary : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 260;
    explicit DlgSummary(const std::string& text) : sum_text(text) {}
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "DlgSummary"; }

    std::string sum_text;
};

// The object id prompt ("Get object ID"): `m_obj_id` is the edit's text; ObjectID() its decimal value (C
// library conversion: 0 for no number), taken on OK.
class DlgObjectID : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 261;
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "DlgObjectID"; }
    int ObjectID() const { return bh::Atoi(m_obj_id.c_str()); }

    std::string m_obj_id;
};
