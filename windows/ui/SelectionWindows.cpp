/*
 * Two Qt windows are built here, each over a model that it does not own. A user action becomes a
 * call on the model or a write into it, and Refresh copies the model's state back into the
 * controls. A constructor puts the window into `model->view`, and from then on the model can
 * announce its end through ModelGone, which drops the pointer and queues the window's deletion. If
 * the window dies first, its destructor clears `view` instead. RegisterSelectionWindows must run
 * before the models' openers can show these windows.
 */
#include "windows/ui/SelectionWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "windows/ui/PageText.h"

namespace bh::ui {

namespace {

// Parent for both windows, kept at file level so that the opener lambdas need no capture. It is
// read when an opener runs, so it must still point to a live widget, or be null, at that time.
QWidget* main_window_of_selection_windows = nullptr;

}  // namespace

// ----- extended selection ------------------------------------------------------------------------------------

ExtendedSelectWidget::ExtendedSelectWidget(DlgExtendedSelect& m, QWidget* parent) : QDialog(parent), model(&m)
{
    setWindowTitle(QStringLiteral("Extended selection"));
    // The window's lifetime follows its model: ModelGone deletes it, closing alone does not.
    setAttribute(Qt::WA_DeleteOnClose, false);
    list = new QListWidget(this);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list, 1);
    auto* buttons = new QVBoxLayout;
    auto* action = new QGroupBox(QStringLiteral("Action"), this);
    auto* action_layout = new QVBoxLayout(action);
    auto* hide = new QPushButton(QStringLiteral("Hide"), action);
    auto* show = new QPushButton(QStringLiteral("Show"), action);
    action_layout->addWidget(hide);
    action_layout->addWidget(show);
    auto* selection = new QGroupBox(QStringLiteral("Selection"), this);
    auto* selection_layout = new QVBoxLayout(selection);
    auto* invert = new QPushButton(QStringLiteral("Invert"), selection);
    auto* all = new QPushButton(QStringLiteral("All"), selection);
    auto* none = new QPushButton(QStringLiteral("None"), selection);
    selection_layout->addWidget(invert);
    selection_layout->addWidget(all);
    selection_layout->addWidget(none);
    buttons->addWidget(action);
    buttons->addWidget(selection);
    buttons->addStretch();
    layout->addLayout(buttons);
    resize(360, 320);

    connect(list, &QListWidget::itemSelectionChanged, this, [this] { TakeMarks(); });
    connect(hide, &QPushButton::clicked, this, [this] { model->OnEsHide(); });
    connect(show, &QPushButton::clicked, this, [this] { model->OnEsUnhide(); });
    connect(invert, &QPushButton::clicked, this, [this] { model->OnEsInvert(); });
    connect(all, &QPushButton::clicked, this, [this] { model->OnEsAll(); });
    connect(none, &QPushButton::clicked, this, [this] { model->OnEsNone(); });
    // The row goes to the model as an index into `types`, which works because Refresh adds one
    // line for each type in the same order. Ctrl is sampled at the time of the double click.
    connect(list, &QListWidget::itemDoubleClicked, this, [this] {
        const bool ctrl = QApplication::keyboardModifiers() & Qt::ControlModifier;
        model->OnDblclkEtypeList(ctrl, list->currentRow());
    });
    // The view is attached before the first Refresh, once all controls exist, since a call from
    // the model may use the list at once.
    model->view = this;
    int left, top, right, bottom;
    // Only the left and top of the stored rectangle are used; the size stays the one set by resize
    // above.
    if (DlgExtendedSelect::ReadStoredPosition(left, top, right, bottom)) move(left, top);
    Refresh();
}

ExtendedSelectWidget::~ExtendedSelectWidget()
{
    // After ModelGone the pointer is null and there is nothing to detach. Otherwise the model must
    // forget this view, or its next notice would go to a destroyed object.
    if (model) model->view = nullptr;
}

// Copies the selection of the whole list into the `marked` flags, row i to type i. The loop stops
// at the shorter of the two, so a list that lags behind the model is not read or written past its
// end.
void ExtendedSelectWidget::TakeMarks()
{
    if (is_refreshing || !model) return;
    for (int i = 0; i < list->count() && size_t(i) < model->types.size(); i++)
        model->types[size_t(i)].marked = list->item(i)->isSelected();
}

void ExtendedSelectWidget::Refresh()
{
    if (!model) return;
    // setSelected below emits itemSelectionChanged, which runs TakeMarks. With two marked types,
    // selecting row 0 would then write false into the second type's mark before row 1 had been
    // shown; the flag holds TakeMarks off until all rows are set.
    is_refreshing = true;
    std::vector<std::string> lines;
    for (const auto& t : model->types) lines.push_back(t.text);
    SetListLines(list, lines);
    for (int i = 0; i < list->count() && size_t(i) < model->types.size(); i++)
        list->item(i)->setSelected(model->types[size_t(i)].marked);
    is_refreshing = false;
}

void ExtendedSelectWidget::ModelChanged()
{
    Refresh();
}

void ExtendedSelectWidget::ModelGone()
{
    model = nullptr;
    hide();
    // Deletion waits for the event loop because this can be reached from one of the window's own
    // handlers, such as closeEvent, which still has to return into a live object.
    deleteLater();
}

void ExtendedSelectWidget::closeEvent(QCloseEvent* event)
{
    event->accept();
    // The close box takes the window away: its model goes with it.
    if (model) CloseExtendedSelectWindow();
}

void ExtendedSelectWidget::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // Moves made before the window is shown, such as the one that restores the stored position in
    // the constructor, are not reported to the model.
    if (model && isVisible()) {
        const QRect r = frameGeometry();
        // QRect's right and bottom are the last pixels inside the frame, so 1 is added to give
        // exclusive edges: a frame at left 100 and 360 wide has right() 459 and is reported as
        // 460.
        model->OnMove(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    }
}

// ----- named objects -----------------------------------------------------------------------------------------

NamedObjectsWidget::NamedObjectsWidget(DlgNamedObjList& m, QWidget* parent) : QDialog(parent), model(&m)
{
    setWindowTitle(QStringLiteral("Named objects list"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    filter = new QLineEdit(this);
    no_name = new QCheckBox(QStringLiteral("Ignore objects\nwithout name"), this);
    by_name = new QRadioButton(QStringLiteral("Names"), this);
    by_type = new QRadioButton(QStringLiteral("Type"), this);
    top->addWidget(new QLabel(QStringLiteral("Filter:"), this), 0, 0);
    top->addWidget(filter, 0, 1, 1, 3);
    top->addWidget(no_name, 1, 0, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("Sort:"), this), 1, 2);
    auto* sort = new QHBoxLayout;
    sort->addWidget(by_name);
    sort->addWidget(by_type);
    top->addLayout(sort, 1, 3);
    layout->addLayout(top);
    list = new QListWidget(this);
    layout->addWidget(list, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    layout->addWidget(ok, 0, Qt::AlignRight);
    resize(380, 480);

    // This dialog does not set WA_DeleteOnClose, so close() hides it and leaves it attached to its
    // model.
    connect(ok, &QPushButton::clicked, this, [this] { close(); });
    // textEdited, like clicked on the buttons below, is emitted for user input and not for changes
    // made by code, so Refresh can set the controls without calling the model again. This view has
    // no change notice from the model, so each handler refreshes the list itself.
    connect(filter, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!model) return;
        model->OnChangeFilter(PageBytes(text));
        Refresh();
    });
    connect(no_name, &QCheckBox::clicked, this, [this](bool on) {
        if (!model) return;
        model->OnIgnoreNoName(on);
        Refresh();
    });
    connect(by_name, &QRadioButton::clicked, this, [this] {
        if (!model) return;
        model->UpdateList(NOL_BY_NAME);
        Refresh();
    });
    connect(by_type, &QRadioButton::clicked, this, [this] {
        if (!model) return;
        model->UpdateList(NOL_BY_TYPE);
        Refresh();
    });
    connect(list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // The object is found by the id stored in the line, not by its row, so filtering and
        // sorting do not matter here.
        if (model) model->OnDblclkNamedobjslist(item->data(Qt::UserRole).toUInt());
    });
    model->view = this;
    Refresh();
}

NamedObjectsWidget::~NamedObjectsWidget()
{
    if (model) model->view = nullptr;
}

// Rebuilds the list from `items` in the model's order, and takes the box and the sort buttons from
// the model too. The filter edit is left alone, so the text being typed and its cursor stay as
// they are.
void NamedObjectsWidget::Refresh()
{
    if (!model) return;
    no_name->setChecked(model->ignore_no_name);
    (model->last_sort_method == NOL_BY_NAME ? by_name : by_type)->setChecked(true);
    list->clear();
    for (const ObjListItem& item : model->items) {
        auto* line = new QListWidgetItem(PageText(item.name), list);
        line->setData(Qt::UserRole, item.obj_id);
    }
}

void NamedObjectsWidget::ModelGone()
{
    model = nullptr;
    hide();
    deleteLater();
}

void RegisterSelectionWindows(QWidget* main_window)
{
    main_window_of_selection_windows = main_window;
    extended_select_window_opener = [](DlgExtendedSelect* m) {
        auto* w = new ExtendedSelectWidget(*m, main_window_of_selection_windows);
        // The flag is set before show() because changing window flags hides a widget that is
        // already visible. No pointer to the new window is kept here; it is reached through the
        // model's `view`.
        w->setWindowFlag(Qt::Tool);
        w->show();
    };
    named_objects_window_opener = [](DlgNamedObjList* m) {
        auto* w = new NamedObjectsWidget(*m, main_window_of_selection_windows);
        w->setWindowFlag(Qt::Tool);
        w->show();
    };
}

}  // namespace bh::ui
