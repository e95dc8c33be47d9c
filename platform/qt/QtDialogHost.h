#pragma once
// Message boxes of the Qt-free code as QMessageBox windows over the main window, the copy dialog as a number
// input; modal dialogs whose window is not built answer Cancel, as the headless host does.

#include "platform/DialogHost.h"

#include <functional>

class QWidget;

namespace bh::qt {

// The window of a dialog model, run modally over `parent`; returns the answer (IDOK, IDCANCEL, ...). The
// widget folders register theirs at start-up under the model's GetDialogName(); a later registration of a
// name replaces the earlier one.
using ModalWindow = std::function<int(DialogModel& dialog, QWidget* parent)>;
void RegisterModalWindow(const char* dialog_name, ModalWindow window);

class QtDialogHost : public DialogHost {
public:
    explicit QtDialogHost(QWidget* parent_window) : parent(parent_window) {}
    int MessageBox(const char* text, const char* caption, uint32_t type) override;
    int DoModal(DialogModel& dialog) override;

private:
    QWidget* parent;
};

}  // namespace bh::qt
