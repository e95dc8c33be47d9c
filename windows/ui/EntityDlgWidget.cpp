/*
 * Shows an EntityDlg model as a tree, a parameter list, edits and a constant list or angle
 * buttons, and turns input into calls on it. Most handlers go through Forward, which runs the call
 * and then Refresh, so the controls follow the model's answer. Refresh sets is_refreshing, and
 * Forward drops the signals that its own changes to the controls raise. Changes reported by the
 * model are gathered into one later Refresh. Key presses are also shown to the model by an event
 * filter before the focused control handles them.
 */
#include "windows/ui/EntityDlgWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/WindowMessages.h"
#include "platform/qt/QtKeys.h"
#include "shell/MainFrame.h"

#include <string>
#include <vector>

namespace bh::ui {

namespace {

// The page's template is 446 x 278 dialog units of the system font.
constexpr int PAGE_WIDTH = 670;
constexpr int PAGE_HEIGHT = 452;
constexpr int LIST_FONT_PIXELS = 14;
constexpr int MAX_VALUE_CHARS = 8192;
constexpr int MAX_NAME_CHARS = 64;

// Latin1 and Bytes are a pair: one byte is one character each way, and the explicit length keeps
// zero bytes from cutting the text short.
QString Latin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

std::string Bytes(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// A script value spans several lines of the list; its "\r\n" ends show as plain line breaks.
QString ListLine(const std::string& text)
{
    QString line = Latin1(text);
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return line;
}

// Refills `list` with `lines` only when they differ, so the scroll position stays while values change.
void SetLines(QListWidget* list, const std::vector<std::string>& lines, bool as_list_lines)
{
    // The comparison uses the text as displayed. Against the raw value, a script with "\r\n" ends
    // would look changed at every refresh and the list would lose its scroll position.
    bool is_same = list->count() == int(lines.size());
    for (int i = 0; is_same && i < list->count(); i++)
        is_same = list->item(i)->text() == (as_list_lines ? ListLine(lines[size_t(i)]) : Latin1(lines[size_t(i)]));
    if (is_same) return;
    list->clear();
    for (const std::string& line : lines) list->addItem(as_list_lines ? ListLine(line) : Latin1(line));
}

// A row outside the list, such as -1, removes both the current row and the highlight.
void SetRow(QListWidget* list, int row)
{
    if (row >= 0 && row < list->count()) {
        list->setCurrentRow(row);
        list->scrollToItem(list->item(row));
    } else {
        list->setCurrentRow(-1);
        list->clearSelection();
    }
}

}  // namespace

EntityDlgWidget::EntityDlgWidget(EntityDlg& page, QWidget* parent) : QWidget(parent), model(&page)
{
    resize(PAGE_WIDTH, PAGE_HEIGHT);
    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("EntityTree"));
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(true);
    parameter_label = new QLabel(QStringLiteral("Parameter list:"), this);
    parameter_list = new QListWidget(this);
    parameter_list->setObjectName(QStringLiteral("ParameterList"));
    QFont list_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    list_font.setPixelSize(LIST_FONT_PIXELS);
    parameter_list->setFont(list_font);
    value_edit = new QLineEdit(this);
    value_edit->setMaxLength(MAX_VALUE_CHARS);
    name_edit = new QLineEdit(this);
    name_edit->setMaxLength(MAX_NAME_CHARS);
    help_edit = new QPlainTextEdit(this);
    help_edit->setReadOnly(true);
    // Room for three lines of text plus 12 pixels: with a line spacing of 16 that is 60 pixels.
    help_edit->setMaximumHeight(3 * help_edit->fontMetrics().lineSpacing() + 12);

    constant_label = new QLabel(QStringLiteral("Constant:"), this);
    constant_list = new QListWidget(this);
    constant_list->setObjectName(QStringLiteral("ConstantList"));
    angle_controls = new QWidget(this);
    auto* angles = new QGridLayout(angle_controls);
    angles->setContentsMargins(0, 0, 0, 0);
    angles->addWidget(new QLabel(QStringLiteral("Angle value:"), angle_controls), 0, 0, 1, 4);
    for (size_t i = 0; i < ANGLES.size(); i++) {
        angle_buttons[i] = new QPushButton(QString::number(ANGLES[i]), angle_controls);
        // Four buttons to a row below the label in row 0: button 5 lands in row 2, column 1.
        angles->addWidget(angle_buttons[i], 1 + int(i) / 4, int(i) % 4);
        const int angle = ANGLES[i];
        connect(angle_buttons[i], &QPushButton::clicked, this,
                [this, angle] { Forward([&] { model->OnAngle(angle); }); });
    }
    // The empty stretch at row 3 takes spare height, so the rows above it stay together.
    angles->setRowStretch(3, 1);
    template_list = new QComboBox(this);
    template_list->setMinimumContentsLength(16);
    save_button = new QPushButton(QStringLiteral("Save Templ..."), this);

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Entity list:"), this));
    left->addWidget(tree, 1);
    auto* templates = new QHBoxLayout;
    templates->addWidget(template_list, 1);
    templates->addWidget(save_button);
    left->addLayout(templates);
    auto* right = new QVBoxLayout;
    right->addWidget(parameter_label);
    right->addWidget(parameter_list, 3);
    auto* edits = new QGridLayout;
    edits->addWidget(new QLabel(QStringLiteral("Parameter\nvalue:"), this), 0, 0);
    edits->addWidget(value_edit, 0, 1);
    edits->addWidget(new QLabel(QStringLiteral("Name:"), this), 1, 0);
    edits->addWidget(name_edit, 1, 1);
    right->addLayout(edits);
    right->addWidget(help_edit);
    right->addWidget(constant_label);
    right->addWidget(constant_list, 1);
    right->addWidget(angle_controls, 1);
    layout->addLayout(left, 2);
    layout->addLayout(right, 3);

    // The item is null when the tree is cleared or loses its current item, and then the model is
    // not told. The number under UserRole is the entry's index in the model's tree, stored by
    // BuildTree.
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
        if (item) Forward([&] { model->OnSelchangedEntitytree(item->data(0, Qt::UserRole).toInt()); });
    });
    // Opening and closing share this handler; the model gets only the index, not which of the two
    // happened.
    const auto expanded = [this](QTreeWidgetItem* item) {
        Forward([&] { model->OnItemexpandedEntitytree(item->data(0, Qt::UserRole).toInt()); });
    };
    connect(tree, &QTreeWidget::itemExpanded, this, expanded);
    connect(tree, &QTreeWidget::itemCollapsed, this, expanded);
    connect(parameter_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) Forward([&] { model->OnSelchangeParameterlist(row); });
    });
    connect(parameter_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem*) { Forward([&] { model->OnDblclkParameterlist(); }); });
    // Typing a value only stores it, with no model call and no Refresh. Typing a name, below, does
    // both.
    connect(value_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (model) model->m_parameter = Bytes(text);
    });
    connect(name_edit, &QLineEdit::textEdited, this,
            [this](const QString& text) { Forward([&] { model->OnEnChangeName(Bytes(text)); }); });
    connect(constant_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) Forward([&] { model->OnSelchangeConstant(row); });
    });
    connect(template_list, &QComboBox::activated, this,
            [this](int index) { Forward([&] { model->OnSelchangeTemplate(index); }); });
    connect(save_button, &QPushButton::clicked, this, [this] { Forward([&] { model->OnSavetemplate(); }); });

    // Must come after the controls are made: findChildren covers only those that exist now, and a
    // control added later would need the filter installed by hand.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    model->SetHost(this);
    Refresh();
}

EntityDlgWidget::~EntityDlgWidget()
{
    // Leaves the page alone if another host has taken over.
    if (model && model->GetHost() == this) model->SetHost(nullptr);
}

void EntityDlgWidget::PageGone()
{
    model = nullptr;
}

// Waits for the event loop, so several changes made in one go cost one Refresh. The timer is bound
// to this widget and does not fire after its destruction.
void EntityDlgWidget::PageChanged()
{
    if (is_refreshing || is_refresh_pending) return;
    is_refresh_pending = true;
    QTimer::singleShot(0, this, [this] {
        // A Refresh from Forward or showEvent may have run in the meantime; it clears the flag,
        // and this one is then skipped.
        if (is_refresh_pending) Refresh();
    });
}

// False when there is no main frame or it has no host; otherwise the host's answer.
bool EntityDlgWidget::ChooseColor(uint32_t& gdi_color)
{
    MainFrameHost* frame = theMainFrame ? theMainFrame->GetHost() : nullptr;
    return frame && frame->ChooseColor(gdi_color, custom_colors);
}

void EntityDlgWidget::Refresh()
{
    is_refresh_pending = false;
    if (!model) return;
    is_refreshing = true;
    // The number of entries alone decides on a rebuild. It has to come before RefreshTree, which
    // uses one index for both tree_items and the model's tree.
    if (tree_items.size() != model->tree.size()) BuildTree();
    RefreshTree();
    RefreshLists();
    RefreshEdits();
    is_refreshing = false;
}

QTreeWidgetItem* EntityDlgWidget::TreeItem(int index) const
{
    return index >= 0 && size_t(index) < tree_items.size() ? tree_items[size_t(index)] : nullptr;
}

void EntityDlgWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!model) return;
    // The model hears of the showing first, so that Refresh displays whatever it changed in
    // response.
    model->OnShowWindow(true);
    Refresh();
}

void EntityDlgWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (model) model->OnShowWindow(false);
}

// Enter refreshes the controls after the model's call, while Escape calls OnCancel with no
// refresh. Other keys keep Qt's usual handling.
void EntityDlgWidget::keyPressEvent(QKeyEvent* event)
{
    if (!model) return QWidget::keyPressEvent(event);
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Forward([&] { model->OnOK(); });
            break;
        case Qt::Key_Escape:
            model->OnCancel();
            break;
        default:
            return QWidget::keyPressEvent(event);
    }
    event->accept();
}

bool EntityDlgWidget::eventFilter(QObject* watched, QEvent* event)
{
    // A key goes to the control with the focus first, then to its parents: only that first delivery counts.
    if (model && event->type() == QEvent::KeyPress && watched == QApplication::focusWidget()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int vk = qt::VirtualKey(*key);
        // The filter runs before the control sees the key and does not swallow it, so the control
        // still gets it. Keys without a virtual code and the repeats of a held key are not
        // reported.
        if (vk >= 0 && !key->isAutoRepeat()) model->PreTranslateMessage(WM_KEYDOWN, uint32_t(vk));
    }
    return QWidget::eventFilter(watched, event);
}

// Item i of tree_items always stands for entry i of the model's tree, and the item carries the
// same number under UserRole. Clearing the tree can change the current item, so this relies on
// Refresh having set is_refreshing.
void EntityDlgWidget::BuildTree()
{
    tree->clear();
    tree_items.clear();
    for (size_t i = 0; i < model->tree.size(); i++) {
        // An entry with parent 1 goes under tree_items[1]. A parent of -1, or one not before the
        // entry itself, puts it at the top level.
        const EntityTreeItem& entry = model->tree[i];
        // Parents come before their children in the model's tree.
        QTreeWidgetItem* parent =
            entry.parent >= 0 && size_t(entry.parent) < i ? tree_items[size_t(entry.parent)] : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, Latin1(entry.text));
        item->setData(0, Qt::UserRole, int(i));
        tree_items.push_back(item);
    }
}

void EntityDlgWidget::RefreshTree()
{
    // Choosing an item shows it: its closed directory opens, as an expansion by the user would. A directory
    // the user closes stays closed while its template stays chosen.
    QTreeWidgetItem* current = TreeItem(model->tree_selection);
    // Taken before the tree is touched, because setCurrentItem below would make the two equal.
    const bool is_new_choice = current != tree->currentItem();
    if (current && is_new_choice && current->parent() && !current->parent()->isExpanded()) {
        current->parent()->setExpanded(true);
        // The itemExpanded signal from setExpanded is dropped by Forward during a refresh, so the
        // model has to be told directly.
        model->OnItemexpandedEntitytree(current->parent()->data(0, Qt::UserRole).toInt());
    }
    const QIcon icons[3] = {style()->standardIcon(QStyle::SP_DirClosedIcon),
                            style()->standardIcon(QStyle::SP_DirOpenIcon), style()->standardIcon(QStyle::SP_FileIcon)};
    // Image 0 is a closed directory, 1 an open one, 2 a file; the remainder keeps larger numbers
    // inside the array, so 4 shows as 1. Set after the expansion above, so that an image changed
    // by it shows at once.
    for (size_t i = 0; i < tree_items.size(); i++) tree_items[i]->setIcon(0, icons[model->tree[i].image % 3]);
    // With the choice unchanged the tree is not scrolled, so the user's position stays.
    if (!is_new_choice) return;
    tree->setCurrentItem(current);
    if (current) tree->scrollToItem(current);  // opens its directories too
}

void EntityDlgWidget::RefreshLists()
{
    SetLines(parameter_list, model->m_paramlist, true);
    SetRow(parameter_list, model->paramlist_selection);
    SetLines(constant_list, model->m_constant, false);
    SetRow(constant_list, model->constant_selection);
    // The constant list and the angle buttons take turns: exactly one of them is shown.
    constant_label->setVisible(model->is_constant_shown);
    constant_list->setVisible(model->is_constant_shown);
    angle_controls->setVisible(!model->is_constant_shown);

    template_list->clear();
    for (const std::string& name : model->m_templates) template_list->addItem(Latin1(name));
    // No template stays chosen after a refresh; a pick acts once, through the activated signal.
    template_list->setCurrentIndex(-1);
}

void EntityDlgWidget::RefreshEdits()
{
    parameter_label->setText(model->m_entity_type.empty() ? QStringLiteral("Parameter list:")
                                                          : Latin1(model->m_entity_type));
    // Only a changed text is set, so the caret stays where the user is typing.
    if (value_edit->text() != Latin1(model->m_parameter)) value_edit->setText(Latin1(model->m_parameter));
    if (name_edit->text() != Latin1(model->m_name)) name_edit->setText(Latin1(model->m_name));
    if (help_edit->toPlainText() != Latin1(model->m_helpline)) help_edit->setPlainText(Latin1(model->m_helpline));
    // A one-time request from the model. Clearing it keeps later refreshes from taking the focus
    // and selecting the text while the user types.
    if (model->is_value_focused) {
        model->is_value_focused = false;
        value_edit->setFocus();
        value_edit->selectAll();
    }
}

template <typename Operation>
void EntityDlgWidget::Forward(Operation operation)
{
    // The test for is_refreshing breaks the loop in which Refresh sets a control, its signal calls
    // the model and that leads to another Refresh. The model is tested again in Refresh, since the
    // operation may end in PageGone.
    if (is_refreshing || !model) return;
    operation();
    Refresh();
}

}  // namespace bh::ui
