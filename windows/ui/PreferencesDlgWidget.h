#pragma once
// PreferencesDlgWidget: the preferences page of the tool window. It shows a PreferencesDlg and turns each
// input into one call on it, so every change is stored at once; what it shows is read back from the model.
// The page is refilled from the current settings each time it is shown.

#include <QWidget>

#include "windows/PreferencesDlg.h"

#include <string>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace bh::ui {

class PreferencesDlgWidget : public QWidget {
public:
    // Shows `page` (not owned; it must outlive the widget).
    explicit PreferencesDlgWidget(PreferencesDlg& page, QWidget* parent = nullptr);

    // Shows the model's members now.
    void Refresh();

    QRadioButton* MethodButton(int method) const { return method_buttons[method]; }
    QRadioButton* DetailButton(int detail) const { return detail_buttons[detail]; }
    QCheckBox* Check(PreferencesDlg::Check check) const { return checks[check]; }
    QLineEdit* VoxelEdit() const { return voxel_edit; }
    QLineEdit* MapFileEdit() const { return map_file_edit; }
    QLineEdit* MapNameEdit() const { return map_name_edit; }
    QLineEdit* MovieNameEdit() const { return movie_name_edit; }
    QLineEdit* UndoStatesEdit() const { return undo_edit; }
    QLineEdit* UpdateDirEdit() const { return update_dir_edit; }
    QListWidget* AvailableList() const { return available_list; }
    QListWidget* SelectedList() const { return selected_list; }
    QPushButton* AddButton() const { return add_button; }
    QPushButton* RemoveButton() const { return remove_button; }
    QPushButton* PurgeButton() const { return purge_button; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum Edit { EDIT_VOXEL, EDIT_MAP_FILE, EDIT_MAP_NAME, EDIT_MOVIE_NAME, EDIT_UPDATE_DIR };
    // Three radio buttons in a box; a click gives the button's index to the lighting method or, without
    // `is_method`, to the lightmap detail.
    QGroupBox* RadioBox(const char* title, const char* const (&labels)[3], QRadioButton* (&buttons)[3], bool is_method);
    // Every edit of `edit` goes to its handler with its text.
    void ConnectEdit(QLineEdit* edit, Edit which);
    template <typename Operation>
    void Forward(Operation operation);

    PreferencesDlg& model;
    QRadioButton* method_buttons[3] = {};
    QRadioButton* detail_buttons[3] = {};
    QCheckBox* checks[PreferencesDlg::CHECK_COUNT] = {};
    QLineEdit* voxel_edit;
    QLineEdit* map_file_edit;
    QLineEdit* map_name_edit;
    QLineEdit* movie_name_edit;
    QLineEdit* total_time_edit;
    QLineEdit* undo_edit;
    QLineEdit* update_dir_edit;
    QListWidget* available_list;
    QListWidget* selected_list;
    QPushButton* add_button;
    QPushButton* remove_button;
    QPushButton* purge_button;
    bool is_refreshing = false;
};

}  // namespace bh::ui
