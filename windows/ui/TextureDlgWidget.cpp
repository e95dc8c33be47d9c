/*
 * The texture page lets the user pick a material from a class tree and a thumbnail list and edit
 * its mapping. Controls call the TextureDlg model directly, and the model answers through
 * TextureDlgChanged, which queues one Refresh for the next turn of the event loop. Refresh copies
 * tree, list and fields from the model while `applying` is set, so the signals it causes are not
 * taken for user choices. The tree and list also keep what they last showed, to rebuild only on a
 * difference. The model may be null from the start or after TextureDlgGone; the controls then stay
 * but do nothing.
 */
#include "windows/ui/TextureDlgWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/WindowMessages.h"
#include "platform/qt/QtKeys.h"

#include <iterator>

namespace bh::ui {

namespace {

constexpr int CELL = ThumbnailCell::SIZE;
// Also fills the icon of an item that has no thumbnail cell, so that the icon merges with the list
// behind it.
const QColor LIST_BACKGROUND(0x40, 0x40, 0x40);

// The length is passed along, so the text need not end at a zero byte; each byte becomes the
// character with the same code.
QString Latin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// A cell's pixels (0x00RRGGBB, rows top first) as an icon image.
QPixmap CellPixmap(const ThumbnailCell* cell)
{
    QImage image(CELL, CELL, QImage::Format_RGB32);
    for (int y = 0; y < CELL; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Format_RGB32 expects the top byte to be 0xFF, while the cell's pixels leave it 0. Row y
        // of the cell starts at index y * CELL.
        for (int x = 0; x < CELL; ++x)
            row[x] = 0xFF000000u | (cell ? cell->pixels[size_t(y * CELL + x)] : LIST_BACKGROUND.rgb());
    }
    return QPixmap::fromImage(image);
}

// The same picture selected or not: the selection shows in the label, never tinting the thumbnail.
QIcon CellIcon(const ThumbnailCell* cell)
{
    const QPixmap pixmap = CellPixmap(cell);
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Selected);
    return icon;
}

// FNV-1a over a cell's pixels: tells a redrawn cell (a new frame) from the one shown.
uint64_t CellHash(const ThumbnailCell* cell)
{
    if (!cell) return 0;
    uint64_t hash = 1469598103934665603ull;
    for (uint32_t pixel : cell->pixels) hash = (hash ^ pixel) * 1099511628211ull;
    return hash;
}

// The mapping fields in the order of their rows: label, then the U field and the V field (-1: none).
struct FieldRow {
    const char* label;
    MappingField u;
    // An int and not a MappingField, so that it can hold -1; CreateMapping casts it back after
    // testing the sign.
    int v;
};
// CreateField makes an edit for each field named here, and RefreshControls uses an edit for each
// index below MAPPING_FIELD_COUNT. A mapping field left out of this table would have no edit to
// refresh.
constexpr FieldRow FIELD_ROWS[] = {{"Scale:", MAPPING_USCALE, MAPPING_VSCALE},
                                   {"Shift:", MAPPING_USHIFT, MAPPING_VSHIFT},
                                   {"Rotate:", MAPPING_ROTATION, -1},
                                   {"Fit Size:", MAPPING_UFIT, MAPPING_VFIT}};

// A button's label and its action. The lambdas in the tables capture nothing, so they convert to
// plain function pointers and get the page's model as an argument at the click.
struct ButtonEntry {
    const char* text;
    void (*run)(TextureDlg&);
};

}  // namespace

// The order matters: both halves of the page are built first, because findChildren sees only
// widgets that exist and Refresh uses all of the controls. The model learns of its host after
// that, when a notice from it can be served.
TextureDlgWidget::TextureDlgWidget(TextureDlg* page, QWidget* parent) : QWidget(parent), model(page)
{
    setObjectName(QStringLiteral("TexturePage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(CreateLibrary(), 1);
    layout->addWidget(CreateMapping(), 0);
    // Keys of every control pass the page first: the grave-accent key toggles the tool window.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    // Mouse events of an item view arrive at its viewport, not at the list itself, and eventFilter
    // compares against this object. Installing a filter twice on one object does not make it run
    // twice.
    list->viewport()->installEventFilter(this);
    if (model) model->SetHost(this);
    Refresh();
}

TextureDlgWidget::~TextureDlgWidget()
{
    // The model must not call a host that is gone. If the model went first, TextureDlgGone has
    // already cleared the pointer.
    if (model) model->SetHost(nullptr);
}

QWidget* TextureDlgWidget::CreateLibrary()
{
    auto* library = new QWidget(this);
    auto* grid = new QGridLayout(library);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Directories:"), library), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Materials:"), library), 0, 1);

    tree = new QTreeWidget(library);
    tree->setObjectName(QStringLiteral("Directories"));
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The item is null when the tree loses its current item, for example when it is cleared.
        if (applying || !model || !item) return;
        // Override cursors form a stack, so each one set needs its own restore.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The stored number is the item's index in `class_tree`, written by RefreshTree; it does
        // not depend on where the item hangs in the tree.
        model->OnSelectTreeItem(item->data(0, Qt::UserRole).toInt());
        QApplication::restoreOverrideCursor();
    });
    grid->addWidget(tree, 1, 0);

    list = new QListWidget(library);
    list->setObjectName(QStringLiteral("Materials"));
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(CELL, CELL));
    // The extra width and height around the icon leave room for the label, which may wrap.
    list->setGridSize(QSize(CELL + 64, CELL + 44));
    // Items stay where the layout puts them and cannot be dragged, so a row remains an index into
    // the model's list.
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setWordWrap(true);
    QPalette colours = list->palette();
    colours.setColor(QPalette::Base, LIST_BACKGROUND);
    colours.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
    list->setPalette(colours);
    // A click chooses the material, also the one already marked; the arrow keys choose as they move.
    connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (!applying && model) model->OnSelectListItem(list->row(item));
    });
    // A mouse press can move the current row before the click is reported. Without the test of
    // `mouse_in_list`, one click on row 3 would choose it twice, here and in itemClicked. Row -1
    // means that no item is current.
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!applying && model && !mouse_in_list && row >= 0) model->OnSelectListItem(row);
    });
    grid->addWidget(list, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 3);

    auto* library_buttons = new QHBoxLayout;
    const ButtonEntry left[] = {{"S", [](TextureDlg& p) { p.OnReloadTextures(); }},
                                {"U", [](TextureDlg& p) { p.OnShowUsed(); }},
                                {"R", [](TextureDlg& p) { p.OnRescanAll(); }},
                                {"I", [](TextureDlg& p) { p.OnRescanClass(); }}};
    // These four run under the wait cursor, and AddButton makes them narrow because their labels
    // are one character long.
    for (const ButtonEntry& b : left) library_buttons->addWidget(AddButton(b.text, b.run, true));
    library_buttons->addStretch(1);
    grid->addLayout(library_buttons, 2, 0);
    auto* material_buttons = new QHBoxLayout;
    material_buttons->addStretch(1);
    material_buttons->addWidget(AddButton("Clone Mat.", [](TextureDlg& p) { p.OnClonematerial(); }));
    material_buttons->addWidget(AddButton("Material", [](TextureDlg& p) { p.ShowCurMaterialScript(); }));
    grid->addLayout(material_buttons, 2, 1);
    return library;
}

// Builds one number field: an edit with an up and a down arrow beside it. The edit sends its text
// to the model as typed, while the arrows ask the model for a step and the new text comes back
// through RefreshControls.
QWidget* TextureDlgWidget::CreateField(MappingField field)
{
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* edit = new QLineEdit(box);
    edit->setObjectName(QStringLiteral("Field%1").arg(int(field)));
    edit->setMaxLength(int(MAPPING_TEXT_MAX));
    // Wide enough for the sample text in the current font, plus 12 pixels for the frame and
    // margins.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-0000.00")) + 12);
    // The lambda holds `field` by value, since it runs long after this call has returned.
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
        if (!applying && model) model->OnEditChange(field, text.toLatin1().constData());
    });
    // RefreshControls and eventFilter find the edit by this index.
    fields[field] = edit;
    row->addWidget(edit);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    // Up is added first and so stands on top. Each arrow takes half of the edit's height, which
    // makes the pair as tall as the edit.
    for (int step : {1, -1}) {
        auto* arrow = new QToolButton(box);
        arrow->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
        // While an arrow is held down, clicked is emitted again and again, so the value keeps
        // stepping.
        arrow->setAutoRepeat(true);
        arrow->setFixedSize(16, edit->sizeHint().height() / 2);
        // Keyboard focus stays in the edit when an arrow is pressed.
        arrow->setFocusPolicy(Qt::NoFocus);
        connect(arrow, &QToolButton::clicked, this, [this, field, step] {
            if (model) model->OnSpin(field, step);
        });
        arrows->addWidget(arrow);
    }
    row->addLayout(arrows);
    return box;
}

// Lays out the fields in columns 0 to 4, the check boxes in column 5 and the action buttons in
// column 6. The field rows and the boxes both number four and share the same grid rows.
QWidget* TextureDlgWidget::CreateMapping()
{
    auto* mapping = new QWidget(this);
    auto* grid = new QGridLayout(mapping);
    grid->setContentsMargins(0, 4, 0, 0);
    int row = 0;
    for (const FieldRow& r : FIELD_ROWS) {
        grid->addWidget(new QLabel(QString::fromLatin1(r.label), mapping), row, 0);
        grid->addWidget(new QLabel(r.v >= 0 ? QStringLiteral("U:") : QString(), mapping), row, 1);
        grid->addWidget(CreateField(r.u), row, 2);
        if (r.v >= 0) {
            grid->addWidget(new QLabel(QStringLiteral("V:"), mapping), row, 3);
            grid->addWidget(CreateField(MappingField(r.v)), row, 4);
        }
        ++row;
    }
    // The position in this array is cast to MappingBox, here and in RefreshControls, so the texts
    // must keep the order of that enum.
    const char* box_texts[] = {"Flip U", "Flip V", "Lock UV", "auto apply"};
    for (int b = 0; b < 4; ++b) {
        boxes[b] = new QCheckBox(QString::fromLatin1(box_texts[b]), mapping);
        connect(boxes[b], &QCheckBox::clicked, this, [this, b](bool checked) {
            if (!applying && model) model->OnCheck(MappingBox(b), checked);
        });
        grid->addWidget(boxes[b], b, 5);
    }
    const ButtonEntry actions[] = {
        {"Apply", [](TextureDlg& p) { p.OnApply(); }},           {"Reset", [](TextureDlg& p) { p.OnResetMapping(); }},
        {"Fit", [](TextureDlg& p) { p.OnFit(false); }},          {"Inv Fit", [](TextureDlg& p) { p.OnFit(true); }},
        {"Map All", [](TextureDlg& p) { p.OnMapAll(); }},        {"Replace All", [](TextureDlg& p) { p.OnReplace(0); }},
        {"Replace Sel.", [](TextureDlg& p) { p.OnReplace(1); }}, {"Remove", [](TextureDlg& p) { p.OnRemove(); }},
        {"Mask", [](TextureDlg& p) { p.ToggleMask(); }},
    };
    auto* action_grid = new QGridLayout;
    // Fills three columns row by row: entry 7, Remove, goes to row 7 / 3 = 2 and column 7 % 3 = 1.
    for (int i = 0; i < int(std::size(actions)); ++i)
        action_grid->addWidget(AddButton(actions[i].text, actions[i].run), i / 3, i % 3);
    grid->addLayout(action_grid, 0, 6, 4, 1);
    // The empty column 7 takes the spare width, so the controls keep together on the left.
    grid->setColumnStretch(7, 1);
    return mapping;
}

// Creates a button that runs `run` on the model, under a wait cursor if `wait` is set. The model
// is looked up at the click, not when the button is made, so a button pressed after TextureDlgGone
// does nothing.
QPushButton* TextureDlgWidget::AddButton(const char* text, void (*run)(TextureDlg&), bool wait)
{
    auto* button = new QPushButton(QString::fromLatin1(text), this);
    // Keeps Enter from pressing the button when the page sits in a dialog.
    button->setAutoDefault(false);
    if (QString::fromLatin1(text).size() == 1) button->setFixedWidth(button->fontMetrics().horizontalAdvance('W') + 16);
    connect(button, &QPushButton::clicked, this, [this, run, wait] {
        if (!model) return;
        if (wait) QApplication::setOverrideCursor(Qt::WaitCursor);
        run(*model);
        if (wait) QApplication::restoreOverrideCursor();
    });
    buttons.push_back(button);
    return button;
}

// Returns the first button whose label matches exactly, or null if there is none. Changing a label
// therefore also changes the name it is found by.
QPushButton* TextureDlgWidget::Button(const char* text) const
{
    for (QPushButton* b : buttons)
        if (b->text() == QString::fromLatin1(text)) return b;
    return nullptr;
}

// Gathers a burst of changes into one refresh: five calls while one event is handled queue a
// single timer. The refresh then runs after the model's own call has returned, not in the middle
// of it. The timer is tied to `this` and is dropped if the widget dies first.
void TextureDlgWidget::TextureDlgChanged()
{
    if (refresh_scheduled) return;
    refresh_scheduled = true;
    QTimer::singleShot(0, this, [this] { Refresh(); });
}

// The widget itself stays. A refresh still queued ends at the null test in Refresh.
void TextureDlgWidget::TextureDlgGone()
{
    model = nullptr;
}

void TextureDlgWidget::Refresh()
{
    // Cleared before the model is read, so a change reported during this refresh queues another
    // one instead of being lost.
    refresh_scheduled = false;
    if (!model) return;
    // Setting the current tree item or list row below emits the same signals as a user's choice;
    // the flag makes their handlers return at once.
    applying = true;
    RefreshTree();
    RefreshList();
    RefreshControls();
    applying = false;
}

// Rebuilds the tree only if a text or a parent index differs from what is shown, so classes the
// user has opened stay open across other refreshes. The selection is set each time.
void TextureDlgWidget::RefreshTree()
{
    std::vector<std::pair<std::string, int>> items;
    for (const ClassTreeItem& item : model->class_tree) items.emplace_back(item.text, item.parent);
    if (items != shown_tree) {
        tree->clear();
        std::vector<QTreeWidgetItem*> made;
        const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
        for (size_t i = 0; i < model->class_tree.size(); ++i) {
            const ClassTreeItem& source = model->class_tree[i];
            const int parent = source.parent;
            // A parent has to come before its children in `class_tree`. Parent 0 finds made[0]; a
            // negative parent, or one not yet made such as 5 when two items exist, puts the item
            // at the top level.
            auto* item = parent >= 0 && size_t(parent) < made.size() ? new QTreeWidgetItem(made[size_t(parent)])
                                                                     : new QTreeWidgetItem(tree);
            item->setText(0, Latin1(source.text));
            item->setIcon(0, folder);
            item->setData(0, Qt::UserRole, int(i));
            made.push_back(item);
        }
        // `is_expanded` is not part of the comparison above: it decides how a rebuilt tree starts
        // out.
        for (size_t i = 0; i < made.size(); ++i) made[i]->setExpanded(model->class_tree[i].is_expanded);
        shown_tree = std::move(items);
    }
    QTreeWidgetItem* current = nullptr;
    const int selected = model->tree_selection;
    if (selected >= 0) {
        // Looks through the whole tree, nested items included, for the stored index, and stops at
        // the first match. If there is none, `current` stays null and nothing is selected.
        for (QTreeWidgetItemIterator it(tree); *it && !current; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == selected) current = *it;
    }
    tree->setCurrentItem(current);
    // Qt keeps the current item and the selection apart, so the highlight is cleared as well.
    if (!current) tree->clearSelection();
}

// New labels rebuild the whole list. With the same labels the items stay, and an icon is replaced
// only where the cell's hash has changed, which keeps animated thumbnails cheap and leaves the
// items in place.
void TextureDlgWidget::RefreshList()
{
    std::vector<std::string> labels;
    for (const MaterialListItem& item : model->list_items) labels.push_back(item.label);
    if (labels != shown_labels) {
        list->clear();
        // Sized before the loop writes by index, and kept as long as `shown_labels`, since the
        // other branch uses one index for both.
        shown_cells.assign(labels.size(), 0);
        for (size_t i = 0; i < labels.size(); ++i) {
            const ThumbnailCell* cell = model->ListItemCell(int(i));
            auto* item = new QListWidgetItem(CellIcon(cell), Latin1(labels[i]), list);
            item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
            shown_cells[i] = CellHash(cell);
        }
        shown_labels = std::move(labels);
    } else {
        for (size_t i = 0; i < shown_labels.size(); ++i) {
            const ThumbnailCell* cell = model->ListItemCell(int(i));
            const uint64_t hash = CellHash(cell);
            if (hash == shown_cells[i]) continue;
            list->item(int(i))->setIcon(CellIcon(cell));
            shown_cells[i] = hash;
        }
    }
    // The selection shows the active material; before one is chosen, the list shows none.
    const int row = model->material_initialized ? model->list_selection : -1;
    // A selection outside the list is treated as none, so item(row) is never null here.
    if (row >= 0 && row < list->count()) {
        list->setCurrentRow(row);
        list->scrollToItem(list->item(row));
    } else {
        list->setCurrentRow(-1);
        list->clearSelection();
    }
}

void TextureDlgWidget::RefreshControls()
{
    for (int f = 0; f < MAPPING_FIELD_COUNT; ++f) {
        const QString text = Latin1(model->FieldText(MappingField(f)));
        // setText moves the cursor to the end, so an edit that already holds the model's text is
        // left alone; otherwise typing in the middle of a number would lose its place.
        if (fields[f]->text() != text) fields[f]->setText(text);
    }
    // setChecked does not emit clicked, so this does not call OnCheck.
    for (int b = 0; b < 4; ++b) boxes[b]->setChecked(model->BoxChecked(MappingBox(b)));
}

void TextureDlgWidget::keyPressEvent(QKeyEvent* event)
{
    // The page keeps every key its controls leave: Escape hides the tool window, Enter does nothing.
    if (model && event->key() == Qt::Key_Escape) model->OnCancel();
    if (model && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) model->OnOK();
    // An accepted key is not passed on to the parent widget.
    event->accept();
}

// Sees events before the watched widget does; returning true keeps an event from it. For the
// list's viewport only the mouse button is tracked and the event always goes on. For the other
// widgets, key presses are checked for the page's own keys.
bool TextureDlgWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) mouse_in_list = true;
        // The flag has to outlast the list's handling of this release, which comes after the
        // filter, so it is cleared by a zero timer on the next turn of the event loop.
        if (event->type() == QEvent::MouseButtonRelease) QTimer::singleShot(0, this, [this] { mouse_in_list = false; });
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress || !model) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const int vk = qt::VirtualKey(*key);
    if (vk == 0xC0) {
        // The tool-window key is the page's, never text of a field.
        if (!key->isAutoRepeat()) model->PreTranslateMessage(WM_KEYDOWN, uint32_t(vk));
        return true;
    }
    // The arrow keys step a field as its spin does.
    for (int f = 0; f < MAPPING_FIELD_COUNT; ++f)
        if (watched == fields[f] && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            model->OnSpin(MappingField(f), key->key() == Qt::Key_Up ? 1 : -1);
            return true;
        }
    return QWidget::eventFilter(watched, event);
}

}  // namespace bh::ui
