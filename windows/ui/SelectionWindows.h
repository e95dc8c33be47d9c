#pragma once
// The two modeless selection windows over their models: the extended selection window (entity types,
// Hide/Show, Invert/All/None, double clicks) and the named objects list (filter, sort, double click selects).
// Each window goes when its model goes; the extended selection window's close box deletes its model.

#include <QDialog>

#include "windows/DlgExtendedSelect.h"
#include "windows/DlgNamedObjList.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace bh::ui {

class ExtendedSelectWidget : public QDialog, public DlgExtendedSelect::View {
public:
    ExtendedSelectWidget(DlgExtendedSelect& model, QWidget* parent);
    ~ExtendedSelectWidget() override;
    void ModelChanged() override;
    void ModelGone() override;
    QListWidget* List() const { return list; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void Refresh();
    void TakeMarks();

    DlgExtendedSelect* model;
    QListWidget* list;
    bool is_refreshing = false;
};

class NamedObjectsWidget : public QDialog, public DlgNamedObjList::View {
public:
    NamedObjectsWidget(DlgNamedObjList& model, QWidget* parent);
    ~NamedObjectsWidget() override;
    void ModelGone() override;
    void Refresh();
    QListWidget* List() const { return list; }
    QLineEdit* Filter() const { return filter; }

private:
    DlgNamedObjList* model;
    QLineEdit* filter;
    QCheckBox* no_name;
    QRadioButton* by_name;
    QRadioButton* by_type;
    QListWidget* list;
};

// Makes the selection windows' openers show these windows over `main_window`.
void RegisterSelectionWindows(QWidget* main_window);

}  // namespace bh::ui
