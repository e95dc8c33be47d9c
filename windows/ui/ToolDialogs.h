#pragma once
// The windows of the tool windows' modal dialogs, shown by the Qt dialog host: the prefab name and folder
// name, terrain generation, brush properties, the advanced brush and entity selections, the segments and
// rotation-angle prompts, the name dialog and the file picker. Each is a
// QDialog over its model: it shows the model's fields, writes the user's input back and, where the model
// has an OnOK rule, stays open while that refuses.

#include "platform/DialogHost.h"

class QDialog;
class QWidget;

namespace bh::ui {

// Builds the window of `model` (not shown yet); null for a model without one here.
QDialog* CreateToolDialog(DialogModel& model, QWidget* parent);
// Runs the window of `model` modally and stores the answer (IDOK or IDCANCEL); false (answer untouched)
// for a model without a window here.
bool RunToolDialog(DialogModel& model, QWidget* parent, int& answer);
// Registers these windows with the Qt dialog host, by their models' dialog names.
void RegisterToolDialogs();

}  // namespace bh::ui
