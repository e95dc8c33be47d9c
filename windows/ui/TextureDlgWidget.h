#pragma once
// TextureDlgWidget: the texture page of the tool window. It shows the TextureDlg model: the class tree
// ("Directories:"), the thumbnails of the shown class or of the used list ("Materials:"), the library
// buttons, and the texture-mapping controls (scale, shift, rotation and fit fields with their spins, the
// flip, lock and auto-apply boxes, the mapping buttons). Each input is one call on the model; the model
// announces its changes and the widget shows them once the event loop is free, keeping nothing of its own
// but what it shows.

#include <QWidget>

#include "windows/TextureDlg.h"

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace bh::ui {

class TextureDlgWidget : public QWidget, public TextureDlgHost {
public:
    explicit TextureDlgWidget(TextureDlg* page, QWidget* parent = nullptr);
    ~TextureDlgWidget() override;

    // Shows the model as it is now (the changes it announces are shown this way once the loop is free).
    void Refresh();

    QTreeWidget* Tree() const { return tree; }
    QListWidget* List() const { return list; }
    QLineEdit* Field(MappingField field) const { return fields[field]; }
    QCheckBox* Box(MappingBox box) const { return boxes[box]; }
    // The button labelled `text` ("Apply", "R", "Clone Mat.", ...), null for none.
    QPushButton* Button(const char* text) const;

    // TextureDlgHost
    void TextureDlgChanged() override;
    void TextureDlgGone() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* CreateLibrary();
    QWidget* CreateMapping();
    QWidget* CreateField(MappingField field);
    QPushButton* AddButton(const char* text, void (*run)(TextureDlg&), bool wait = false);
    void RefreshTree();
    void RefreshList();
    void RefreshControls();

    TextureDlg* model;
    QTreeWidget* tree = nullptr;
    QListWidget* list = nullptr;
    QLineEdit* fields[MAPPING_FIELD_COUNT] = {};
    QCheckBox* boxes[4] = {};
    std::vector<QPushButton*> buttons;
    // What the tree and the list show, to change only what the model changed.
    std::vector<std::pair<std::string, int>> shown_tree;
    std::vector<std::string> shown_labels;
    std::vector<uint64_t> shown_cells;
    bool applying = false;  // showing the model: the controls' signals are not the user's
    bool refresh_scheduled = false;
    bool mouse_in_list = false;  // a press in the list: its click chooses the material, not the move
};

}  // namespace bh::ui
