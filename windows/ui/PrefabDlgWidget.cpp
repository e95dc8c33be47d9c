/*
 * Presents a prefab model as a folder tree, a file list, a description and three buttons, and
 * hands the user's input back to it. Tree, list and button handlers go through Forward, which
 * makes one model call and then runs Refresh, so the controls end up showing what the model
 * decided. Refresh compares the model's generation counters with the ones last shown and rebuilds
 * the tree or the list only when they differ. Filling controls makes them emit the same signals as
 * user input, so Refresh holds is_refreshing and Forward drops whatever arrives meanwhile.
 */
#include "windows/ui/PrefabDlgWidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "shell/Interface.h"
#include "windows/ui/PageText.h"

namespace bh::ui {

namespace {

// Item data: which library (1 brushes, 0 prefabs) and which folder (-1 for the root).
constexpr int ROLE_BRUSHES = Qt::UserRole;
constexpr int ROLE_DIRECTORY = Qt::UserRole + 1;

// Copies the thumbnail's row-major pixels into an image: the pixel at x 3, y 2 comes from entry 2
// * THUMBNAIL_SIZE + 3. RGB32 carries no transparency, so the icon is drawn opaque.
QIcon ThumbnailIcon(const PrefabDlg::Thumbnail& t)
{
    QImage image(PrefabDlg::THUMBNAIL_SIZE, PrefabDlg::THUMBNAIL_SIZE, QImage::Format_RGB32);
    for (int y = 0; y < PrefabDlg::THUMBNAIL_SIZE; y++)
        for (int x = 0; x < PrefabDlg::THUMBNAIL_SIZE; x++)
            image.setPixel(x, y, t.pixels[size_t(y) * PrefabDlg::THUMBNAIL_SIZE + x]);
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace

PrefabDlgWidget::PrefabDlgWidget(PrefabDlg& page, QWidget* parent) : QWidget(parent), model(page)
{
    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("PrefabTree"));
    tree->setHeaderHidden(true);
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("PrefabFiles"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    desc = new QLineEdit(this);
    desc->setReadOnly(true);
    desc->setMaxLength(int(PrefabDlg::MAX_DESCRIPTION));
    makedir_button = new QPushButton(QStringLiteral("&Make Directory"), this);
    refresh_button = new QPushButton(QStringLiteral("&Refresh"), this);
    save_button = new QPushButton(QStringLiteral("&Save Prefab"), this);

    auto* layout = new QGridLayout(this);
    layout->addWidget(tree, 0, 0);
    layout->addWidget(list, 0, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Description:"), this));
    bottom->addWidget(desc, 1);
    layout->addLayout(bottom, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(makedir_button);
    buttons->addWidget(refresh_button);
    buttons->addStretch();
    buttons->addWidget(save_button);
    layout->addLayout(buttons, 2, 0, 1, 2);

    connect(tree, &QTreeWidget::currentItemChanged, this, [this] { OnTreeSelection(); });
    connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // Expanding and collapsing send the same call, which names the library but not the new
        // state. An extra call would therefore count as another change, which is why the
        // setExpanded calls in BuildTree must run under is_refreshing.
        if (item == brush_root || item == prefab_root) Forward([&] { model.OnItemexpandedTree(item == brush_root); });
    });
    connect(tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (item == brush_root || item == prefab_root) Forward([&] { model.OnItemexpandedTree(item == brush_root); });
    });
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
        // Clearing the list or its selection reports row -1, which is no file, so it stops here.
        if (row >= 0) Forward([&] { model.OnItemchangedList(row); });
    });
    connect(refresh_button, &QPushButton::clicked, this, [this] { Forward([&] { model.OnButton13(); }); });
    connect(makedir_button, &QPushButton::clicked, this, [this] { Forward([&] { model.OnButton14(); }); });
    connect(save_button, &QPushButton::clicked, this, [this] { Forward([&] { model.OnButton1(); }); });
    // Comes last because it fills the controls created above and builds the tree, which sets the
    // root pointers that the handlers compare against.
    Refresh();
}

// The operation runs before Forward returns, so the callers' lambdas may capture their locals by
// reference. The model may change more than the control that was used, hence the full Refresh
// afterwards.
template <typename Operation>
void PrefabDlgWidget::Forward(Operation operation)
{
    if (is_refreshing) return;
    operation();
    Refresh();
}

// Any negative directory gives the library's root, which is null until the tree is first built.
// With three folders, 2 gives the last one and 3 gives null.
QTreeWidgetItem* PrefabDlgWidget::TreeItem(bool brushes, int directory) const
{
    if (directory < 0) return brushes ? brush_root : prefab_root;
    const auto& items = brushes ? brush_items : prefab_items;
    return size_t(directory) < items.size() ? items[size_t(directory)] : nullptr;
}

void PrefabDlgWidget::BuildTree()
{
    // clear() deletes the items, so the vectors pointing at them are emptied in the same step and
    // the roots are replaced just below.
    tree->clear();
    brush_items.clear();
    prefab_items.clear();
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    auto root = [&](const std::string& label, bool brushes) {
        auto* item = new QTreeWidgetItem(tree, QStringList{PageText(label)});
        item->setIcon(0, folder);
        item->setData(0, ROLE_BRUSHES, brushes);
        item->setData(0, ROLE_DIRECTORY, -1);
        return item;
    };
    brush_root = root(model.brush_root_label, true);
    prefab_root = root(model.prefab_root_label, false);
    auto folders = [&](QTreeWidgetItem* parent, const std::vector<std::string>& names, bool brushes,
                       std::vector<QTreeWidgetItem*>& items) {
        // A folder's position in the model's vector is its identity: it is stored in the item and
        // is also its index in items. Sorting the tree items is harmless, but skipping a name here
        // would shift later lookups.
        for (size_t d = 0; d < names.size(); d++) {
            auto* item = new QTreeWidgetItem(parent, QStringList{PageText(names[d])});
            item->setIcon(0, folder);
            item->setData(0, ROLE_BRUSHES, brushes);
            item->setData(0, ROLE_DIRECTORY, int(d));
            items.push_back(item);
        }
    };
    folders(brush_root, model.brush_directory, true, brush_items);
    folders(prefab_root, model.prefab_directory, false, prefab_items);
    brush_root->setExpanded(model.brush_dir_expanded != 0);
    prefab_root->setExpanded(model.prefab_dir_expanded != 0);
    shown_tree = model.tree_generation;
}

void PrefabDlgWidget::FillList()
{
    list->clear();
    const auto& files = model.ListedFiles();
    const bool brushes = model.IsBrushSelected();
    list->setViewMode(brushes ? QListView::IconMode : QListView::ListMode);
    list->setIconSize(brushes ? QSize(PrefabDlg::THUMBNAIL_SIZE, PrefabDlg::THUMBNAIL_SIZE) : QSize());
    // The extra 32 by 24 pixels leave room for the file name beside the picture. For prefabs the
    // default QSize is invalid, which returns icon size and grid to the view's own defaults.
    list->setGridSize(brushes ? QSize(PrefabDlg::THUMBNAIL_SIZE + 32, PrefabDlg::THUMBNAIL_SIZE + 24) : QSize());
    list->setResizeMode(QListView::Adjust);
    for (size_t f = 0; f < files.size(); f++) {
        auto* item = new QListWidgetItem(PageText(files[f]), list);
        if (!brushes) continue;
        const int d = model.selected_directory;
        // The index runs parallel to the file list and points into the folder's image list: if
        // file 5 holds 2, it gets image 2. A negative index means the file has no thumbnail and
        // shows its name alone.
        const int image = model.brush_image_index[size_t(d)][f];
        if (image >= 0) item->setIcon(ThumbnailIcon(model.brush_image_list[size_t(d)][size_t(image)]));
    }
    shown_list = model.list_generation;
}

void PrefabDlgWidget::Refresh()
{
    is_refreshing = true;
    if (shown_tree != model.tree_generation) {
        BuildTree();
        // Forces the list to be refilled below even if the model's list generation has not moved,
        // since the rebuilt tree may stand for another folder.
        shown_list = ~0u;
        // A rebuilt tree shows the model's choice (Refresh keeps a folder that is still there).
        if (model.selected_directory >= 0)
            tree->setCurrentItem(TreeItem(model.IsBrushSelected(), model.selected_directory));
    }
    if (shown_list != model.list_generation) FillList();
    // A refilled list marks no item: the folder's first file is current without being marked, so a click on
    // any item, the first included, chooses it and shows its description.
    SetEditText(desc, model.m_desc);
    save_button->setEnabled(model.save_enabled);
    makedir_button->setEnabled(model.makedir_enabled);
    is_refreshing = false;
}

void PrefabDlgWidget::OnTreeSelection()
{
    QTreeWidgetItem* item = tree->currentItem();
    // There is no current item while the tree is being cleared, so there is no choice to report.
    if (!item) return;
    const bool brushes = item->data(0, ROLE_BRUSHES).toBool();
    const int directory = item->data(0, ROLE_DIRECTORY).toInt();
    Forward([&] { model.SelectTreeItem(brushes, directory); });
}

void PrefabDlgWidget::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape do nothing on this page; the grave-accent key toggles the tool window.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepting the event keeps the key from travelling on to the parent widget.
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_QuoteLeft || event->key() == Qt::Key_AsciiTilde) {
        if (theInterface) theInterface->Console();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace bh::ui
