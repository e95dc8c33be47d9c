#pragma once
// The file-open and file-save dialog of FileDialogModel as a QFileDialog over `parent`.

#include "platform/FileDialog.h"

class QWidget;

namespace bh::qt {

// IDOK with the model's path set to the chosen file, IDCANCEL otherwise.
int RunFileDialog(FileDialogModel& model, QWidget* parent);

}  // namespace bh::qt
