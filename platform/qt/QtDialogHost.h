#pragma once
// Message boxes of the Qt-free code as QMessageBox windows over the main window, the copy dialog as a number
// input; modal dialogs whose window is not built answer Cancel, as the headless host does.

#include "platform/DialogHost.h"

class QWidget;

namespace bh::qt {

class QtDialogHost : public DialogHost {
public:
    explicit QtDialogHost(QWidget* parent_window) : parent(parent_window) {}
    int MessageBox(const char* text, const char* caption, uint32_t type) override;
    int DoModal(DialogModel& dialog) override;

private:
    QWidget* parent;
};

}  // namespace bh::qt
