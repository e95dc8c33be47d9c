#pragma once
// The "Duplicated material name" dialog on the screen: a class list and a name field for the material and
// for each of its four maps, OK and Cancel. It shows a DupMatName model's new classes and names (the
// user's last input when it is shown again after a refusal) and writes the user's choice back on OK.

class DupMatName;
class QWidget;

namespace bh::ui {

// Runs the dialog modally over `parent`; IDOK with the model's new classes and names set from the
// controls, IDCANCEL with the model untouched.
int RunDupMatNameDialog(DupMatName& model, QWidget* parent);

}  // namespace bh::ui
