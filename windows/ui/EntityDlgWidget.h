#pragma once
// EntityDlgWidget: the entity page of the tool window. It shows an EntityDlg (the entity tree, the parameter
// list with its label, the value, name and help edits, the constant list or the eight angle buttons, the
// template files and "Save Templ...") and turns each input into one call on it; everything it shows is read
// back from the model, which tells it through EntityDlgHost of changes made from outside (the scene's
// selection) and of its own end (the controller owns the model and goes before the windows; the widget then
// calls nothing more). The colour dialog is the main window's, with the shared custom colours.

#include <QWidget>

#include "windows/EntityDlg.h"

#include <array>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace bh::ui {

class EntityDlgWidget : public QWidget, public EntityDlgHost {
public:
    // Shows `page` (not owned; it must outlive the widget) and becomes its host.
    explicit EntityDlgWidget(EntityDlg& page, QWidget* parent = nullptr);
    ~EntityDlgWidget() override;
    EntityDlgWidget(const EntityDlgWidget&) = delete;
    EntityDlgWidget& operator=(const EntityDlgWidget&) = delete;

    void PageChanged() override;
    bool ChooseColor(uint32_t& gdi_color) override;
    void PageGone() override;
    // Shows the model's members now (PageChanged does it once the event loop runs again).
    void Refresh();

    // The angles of the eight buttons, in the order the buttons stand.
    static constexpr std::array<int, 8> ANGLES = {0, 45, 90, 135, 180, 225, 270, 315};

    QTreeWidget* Tree() const { return tree; }
    QListWidget* ParameterList() const { return parameter_list; }
    QLabel* ParameterLabel() const { return parameter_label; }
    QLineEdit* ValueEdit() const { return value_edit; }
    QLineEdit* NameEdit() const { return name_edit; }
    QPlainTextEdit* HelpEdit() const { return help_edit; }
    QListWidget* ConstantList() const { return constant_list; }
    QWidget* AngleControls() const { return angle_controls; }
    QPushButton* AngleButton(int index) const { return angle_buttons[size_t(index)]; }
    QComboBox* TemplateList() const { return template_list; }
    QPushButton* SaveTemplateButton() const { return save_button; }
    // The tree item of the model's tree item `index`, or null.
    QTreeWidgetItem* TreeItem(int index) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Enter (also left over by the edits and lists) applies the value edit; Escape toggles the tool window.
    void keyPressEvent(QKeyEvent* event) override;
    // The page sees a key before the control with the focus does (the tool-window key).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTree();
    void RefreshTree();
    void RefreshLists();
    void RefreshEdits();
    // Runs one model operation on the user's input, then shows the model.
    template <typename Operation>
    void Forward(Operation operation);

    EntityDlg* model;  // null once the page is gone
    QTreeWidget* tree;
    QLabel* parameter_label;
    QListWidget* parameter_list;
    QLineEdit* value_edit;
    QLineEdit* name_edit;
    QPlainTextEdit* help_edit;
    QLabel* constant_label;
    QListWidget* constant_list;
    QWidget* angle_controls;
    std::array<QPushButton*, 8> angle_buttons{};
    QComboBox* template_list;
    QPushButton* save_button;
    std::vector<QTreeWidgetItem*> tree_items;  // per item of the model's tree
    bool is_refreshing = false;                // signals of the controls while they are filled are not input
    bool is_refresh_pending = false;
};

}  // namespace bh::ui
