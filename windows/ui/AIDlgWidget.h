#pragma once
// AIDlgWidget: the AI groups page of the tool window. The group list, the name edit with "Rename",
// "Create New" and "Delete", and one relation line per group (Neutral, Enemy, Ally, "Enemy when shot")
// rebuilt whenever the model rebuilds its lines; each input is one call on an AIDlg, and the model's news
// that it changed from outside (the controller's RefreshAIDlg) shows at once.

#include <QWidget>

#include "windows/AIDlg.h"

#include <vector>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace bh::ui {

class AIDlgWidget : public QWidget, public AIDlgHost {
public:
    // Shows `page` (not owned); the widget becomes its host until either goes.
    explicit AIDlgWidget(AIDlg& page, QWidget* parent = nullptr);
    ~AIDlgWidget() override;

    void PageChanged() override;
    void PageGone() override;

    // Shows the model's members now (the group list, the lines).
    void Refresh();

    QComboBox* GroupList() const { return groups; }
    QLineEdit* NameEdit() const { return name_edit; }
    QPushButton* RenameButton() const { return rename_button; }
    QPushButton* CreateButton() const { return create_button; }
    QPushButton* DeleteButton() const { return delete_button; }
    // Button k (0 Neutral, 1 Enemy, 2 Ally, 3 "Enemy when shot") of relation line `line`, or null.
    QAbstractButton* RelationButton(int line, int k) const;
    int LineCount() const { return int(lines.size()); }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Line {
        QWidget* row = nullptr;
        QAbstractButton* buttons[4] = {};
    };
    void BuildLines();
    template <typename Operation>
    void Forward(Operation operation);

    AIDlg* model;  // null once the page is gone
    QComboBox* groups;
    QLineEdit* name_edit;
    QPushButton* rename_button;
    QPushButton* create_button;
    QPushButton* delete_button;
    QWidget* relations;
    std::vector<Line> lines;
    bool is_refreshing = false;
};

}  // namespace bh::ui
