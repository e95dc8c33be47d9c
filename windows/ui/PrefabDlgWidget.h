#pragma once
// PrefabDlgWidget: the prefab page of the tool window. The folder tree ("Brushes" and "Prefabs" with a
// folder per library folder), the file list (thumbnails of custom brushes, names of prefabs), the
// description and the "&Make Directory", "&Refresh" and "&Save Prefab" buttons over a PrefabDlg; each
// input is one call on the model and what it shows is read back from it.

#include <QWidget>

#include "windows/PrefabDlg.h"

#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace bh::ui {

class PrefabDlgWidget : public QWidget {
public:
    // Shows `page` (not owned; it must outlive the widget).
    explicit PrefabDlgWidget(PrefabDlg& page, QWidget* parent = nullptr);

    // Shows the model's members now.
    void Refresh();

    QTreeWidget* Tree() const { return tree; }
    QListWidget* List() const { return list; }
    QLineEdit* Description() const { return desc; }
    QPushButton* MakeDirectoryButton() const { return makedir_button; }
    QPushButton* RefreshButton() const { return refresh_button; }
    QPushButton* SavePrefabButton() const { return save_button; }
    // The tree item of a root (directory -1) or of a folder of a library, or null.
    QTreeWidgetItem* TreeItem(bool brushes, int directory) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildTree();
    void FillList();
    void OnTreeSelection();
    template <typename Operation>
    void Forward(Operation operation);

    PrefabDlg& model;
    QTreeWidget* tree;
    QListWidget* list;
    QLineEdit* desc;
    QPushButton* makedir_button;
    QPushButton* refresh_button;
    QPushButton* save_button;
    QTreeWidgetItem* brush_root = nullptr;
    QTreeWidgetItem* prefab_root = nullptr;
    std::vector<QTreeWidgetItem*> brush_items, prefab_items;
    unsigned shown_tree = ~0u, shown_list = ~0u;
    bool is_refreshing = false;
};

}  // namespace bh::ui
