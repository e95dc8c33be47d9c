#pragma once
// The file-open and file-save dialog as a modal dialog model (DialogHost::DoModal). The caller fills the
// title, filter, default extension and initial folder; on IDOK `path` holds the chosen file as a system
// path: relative to the working directory with backslashes when the file lies inside it, else the absolute
// Linux path. The working directory is the same after the dialog as before it, whatever the host did.

#include "platform/DialogHost.h"

#include <string>

class FileDialogModel : public DialogModel {
public:
    // The common dialogs have no dialog resource of their own.
    static constexpr int FILE_DIALOG_TEMPLATE = 0;

    int GetTemplateID() const override { return FILE_DIALOG_TEMPLATE; }
    const char* GetDialogName() const override { return is_open ? "FileOpenDialog" : "FileSaveDialog"; }

    bool is_open = true;            // open an existing file, else choose a file to save
    bool overwrite_prompt = false;  // a save dialog asks before an existing file is chosen
    std::string title;
    std::string filter;             // "Description(*.ext)|*.ext||" pairs
    std::string default_extension;  // "*.bhp": appended when the typed name has none
    std::string initial_folder;     // system path, relative to the working directory
    std::string path;               // in: a proposed file name; out: the chosen file
};
