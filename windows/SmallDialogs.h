#pragma once
// The small modal dialogs the entity page asks through the dialog host: a name (`DlgGetName`) and a file of
// the file layer (`MyFileDialog`). Only their state is here; the widgets that show them live in windows/ui.

#include "platform/DialogHost.h"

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
