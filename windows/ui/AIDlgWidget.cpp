/*
 * Builds the group and relation controls over an AIDlg model and keeps the two in step. Typed
 * names go straight into m_new_name; the other inputs run through Forward, which calls the model
 * and then Refresh, so the controls end up showing what the model decided and not what was
 * clicked. Refresh rebuilds the list or the lines only when their names differ. While it sets
 * controls, is_refreshing holds back both model calls and nested refreshes. PageGone clears the
 * model pointer, so code that can run later tests it first.
 */
#include "windows/ui/AIDlgWidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "shell/Interface.h"
#include "windows/ui/PageText.h"

namespace bh::ui {

AIDlgWidget::AIDlgWidget(AIDlg& page, QWidget* parent) : QWidget(parent), model(&page)
{
    page.SetHost(this);
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Groups"), this);
    auto* box_layout = new QGridLayout(box);
    groups = new QComboBox(this);
    groups->setObjectName(QStringLiteral("AIGroupList"));
    name_edit = new QLineEdit(this);
    name_edit->setObjectName(QStringLiteral("AIGroupName"));
    rename_button = new QPushButton(QStringLiteral("Rename"), this);
    create_button = new QPushButton(QStringLiteral("Create New"), this);
    delete_button = new QPushButton(QStringLiteral("Delete"), this);
    box_layout->addWidget(groups, 0, 0, 1, 2);
    box_layout->addWidget(delete_button, 0, 2);
    box_layout->addWidget(new QLabel(QStringLiteral("Name"), this), 1, 0);
    box_layout->addWidget(name_edit, 1, 1);
    auto* name_buttons = new QHBoxLayout;
    name_buttons->addWidget(rename_button);
    name_buttons->addWidget(create_button);
    box_layout->addLayout(name_buttons, 1, 2);
    layout->addWidget(box);

    auto* relation_box = new QGroupBox(QStringLiteral("Relations"), this);
    auto* relation_layout = new QVBoxLayout(relation_box);
    auto* header = new QGridLayout;
    const char* const labels[5] = {"Group", "Neutral", "Enemy", "Ally", "Enemy when shot"};
    for (int k = 0; k < 5; k++) header->addWidget(new QLabel(QString::fromLatin1(labels[k]), this), 0, k);
    // The header and the relation rows are separate grids, so BuildLines gives each row the same
    // 120-pixel first column to keep the buttons under their headings.
    header->setColumnMinimumWidth(0, 120);
    relation_layout->addLayout(header);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    relations = new QWidget(scroll);
    // The layout installs itself on its parent widget. BuildLines casts it back to QVBoxLayout, so
    // its type must not change here alone.
    new QVBoxLayout(relations);
    relations->layout()->setContentsMargins(0, 0, 0, 0);
    relations->layout()->setSpacing(2);
    scroll->setWidget(relations);
    relation_layout->addWidget(scroll, 1);
    layout->addWidget(relation_box, 1);

    connect(name_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (model) model->m_new_name = PageBytes(text);
    });
    // The activated signal comes only from a choice by the user, so filling the list in Refresh
    // does not set it off.
    connect(groups, &QComboBox::activated, this,
            [this](int index) { Forward([&] { model->OnSelchangeGroupName(index); }); });
    connect(rename_button, &QPushButton::clicked, this, [this] { Forward([&] { model->OnGroupRename(); }); });
    connect(create_button, &QPushButton::clicked, this, [this] { Forward([&] { model->OnGroupCreate(); }); });
    connect(delete_button, &QPushButton::clicked, this, [this] { Forward([&] { model->OnGroupDelete(); }); });
    Refresh();
}

AIDlgWidget::~AIDlgWidget()
{
    // Another widget may have become the page's host since; only the current host takes itself
    // off.
    if (model && model->GetHost() == this) model->SetHost(nullptr);
}

void AIDlgWidget::PageChanged()
{
    if (!is_refreshing) Refresh();
}

void AIDlgWidget::PageGone()
{
    model = nullptr;
}

template <typename Operation>
void AIDlgWidget::Forward(Operation operation)
{
    // Refresh tests the model again, so an operation that ends in PageGone is followed by no
    // access to it.
    if (is_refreshing || !model) return;
    operation();
    Refresh();
}

QAbstractButton* AIDlgWidget::RelationButton(int line, int k) const
{
    if (line < 0 || size_t(line) >= lines.size() || k < 0 || k > 3) return nullptr;
    return lines[size_t(line)].buttons[k];
}

void AIDlgWidget::BuildLines()
{
    // Deleting a row also deletes its label, buttons and button group, so the stored pointers are
    // dropped at once.
    for (Line& line : lines) delete line.row;
    lines.clear();
    // The stretch of the previous build is still in the column. takeAt hands over each item, which
    // must then be deleted here.
    auto* column = static_cast<QVBoxLayout*>(relations->layout());
    while (QLayoutItem* item = column->takeAt(0)) delete item;
    for (size_t i = 0; i < model->m_relations.size(); i++) {
        Line line;
        line.row = new QWidget(relations);
        auto* row = new QGridLayout(line.row);
        row->setContentsMargins(0, 0, 0, 0);
        row->setColumnMinimumWidth(0, 120);
        row->addWidget(new QLabel(PageText(model->m_relations[i].name), line.row), 0, 0);
        // The group makes the three radio buttons of one row exclusive and dies with the row. The
        // check box stays outside it, so it combines with whichever of the three is chosen.
        auto* radio = new QButtonGroup(line.row);
        for (int k = 0; k < 3; k++) {
            auto* b = new QRadioButton(line.row);
            radio->addButton(b, k);
            row->addWidget(b, 0, k + 1);
            line.buttons[k] = b;
        }
        auto* shot = new QCheckBox(line.row);
        row->addWidget(shot, 0, 4);
        line.buttons[3] = shot;
        for (int k = 0; k < 4; k++) {
            // Worked out now and captured by value, since i and k are gone when the click comes.
            // The check box of the third line sends CommandID(2, 3).
            const int id = AIDlg::CommandID(int(i), k);
            connect(line.buttons[k], &QAbstractButton::clicked, this,
                    [this, id] { Forward([&] { model->OnCommand(id); }); });
        }
        column->addWidget(line.row);
        lines.push_back(line);
    }
    column->addStretch();
}

void AIDlgWidget::Refresh()
{
    if (!model) return;
    is_refreshing = true;
    bool same = groups->count() == int(model->m_name.size());
    for (int i = 0; same && i < groups->count(); i++) same = groups->itemText(i) == PageText(model->m_name[size_t(i)]);
    if (!same) {
        groups->clear();
        for (const std::string& name : model->m_name) groups->addItem(PageText(name));
    }
    groups->setCurrentIndex(model->chosen);
    SetEditText(name_edit, model->m_new_name);
    bool lines_same = lines.size() == model->m_relations.size();
    // Item 0 of a row's layout must stay the name label that BuildLines adds first; the cast
    // relies on it.
    for (size_t i = 0; lines_same && i < lines.size(); i++)
        lines_same = static_cast<QLabel*>(lines[i].row->layout()->itemAt(0)->widget())->text() ==
                     PageText(model->m_relations[i].name);
    if (!lines_same) BuildLines();
    for (size_t i = 0; i < lines.size(); i++) {
        const AIDlg::SRelationLine& r = model->m_relations[i];
        // setChecked raises no clicked signal, so no command goes back to the model. A type
        // outside 0 to 2 leaves the radio buttons as they are.
        if (r.type >= 0 && r.type < 3) lines[i].buttons[r.type]->setChecked(true);
        lines[i].buttons[3]->setChecked(r.shot);
    }
    is_refreshing = false;
}

void AIDlgWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The groups may have changed while the page was away (a project loaded, the entity page).
    Forward([&] {
        model->LoadGroups();
        model->UpdateGroupsDialog();
    });
}

void AIDlgWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (theInterface) theInterface->Console();
        event->accept();
        return;
    }
    // Enter does nothing on this page; accepting it keeps it from passing on to the parent
    // widgets.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace bh::ui
