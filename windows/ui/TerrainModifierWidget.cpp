/*
 * A modeless dialog edits the TERRAIN_MODIFIER settings held by its model. User input goes out
 * through the model's OnChange, OnCheck and OnSelchange handlers, and ModelChanged brings the
 * current values back by way of Refresh. The two directions do not feed each other, because the
 * connected signals are ones Qt emits for user actions alone. The window attaches itself as the
 * model's `view` and deletes itself when ModelGone arrives, so RegisterTerrainModifierWindow has
 * no need to keep track of the windows it opens.
 */
#include "windows/ui/TerrainModifierWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>

#include "windows/ui/PageText.h"

#include <string>

namespace bh::ui {

namespace {

QWidget* main_window_of_terrain_modifier = nullptr;

// A number as the window shows it: at most six significant digits, no trailing zeros.
QString NumberText(double value)
{
    return QString::number(value, 'g', 6);
}

}  // namespace

TerrainModifierWidget::TerrainModifierWidget(TerrainModifierDlg& m, QWidget* parent) : QDialog(parent), model(&m)
{
    setWindowTitle(QStringLiteral("Terrain Modifier"));
    setObjectName(QStringLiteral("TerrainModifier"));
    // Closing keeps the object, since its end is tied to the model through ModelGone.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* form = new QFormLayout(this);
    type = new QComboBox(this);
    type->setObjectName(QStringLiteral("TerrainType"));
    radius = new QLineEdit(this);
    radius->setObjectName(QStringLiteral("TerrainRadius"));
    intensity = new QLineEdit(this);
    intensity->setObjectName(QStringLiteral("TerrainIntensity"));
    density = new QLineEdit(this);
    density->setObjectName(QStringLiteral("TerrainDensity"));
    collapse = new QCheckBox(QStringLiteral("Collapse Decoration"), this);
    form->addRow(QStringLiteral("Type:"), type);
    form->addRow(QStringLiteral("Radius:"), radius);
    form->addRow(QStringLiteral("Intensity:"), intensity);
    form->addRow(QStringLiteral("Density:"), density);
    form->addRow(collapse);

    // Only what the user does reaches the model; a refill from the model does not.
    connect(type, &QComboBox::activated, this, [this](int index) {
        // The index is the row in TYPE_NAMES, the order in which Refresh fills the list, and is
        // handed on as the type number.
        if (model) model->OnSelchangeType(index);
    });
    connect(collapse, &QCheckBox::clicked, this, [this](bool on) {
        if (model) model->OnCheckCollapse(on);
    });
    // An emptied edit is a number being typed: nothing is read until it holds something.
    connect(radius, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (model && !text.isEmpty()) model->OnChangeRadius(PageBytes(text));
    });
    connect(intensity, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (model && !text.isEmpty()) model->OnChangeIntensity(PageBytes(text));
    });
    connect(density, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (model && !text.isEmpty()) model->OnChangeDensity(PageBytes(text));
    });
    // Attached after the controls exist, because ModelChanged leads to Refresh, which uses them
    // all.
    model->view = this;
    Refresh();
}

TerrainModifierWidget::~TerrainModifierWidget()
{
    // Still set only when the window goes before its model, which must then stop calling it.
    if (model) model->view = nullptr;
}

void TerrainModifierWidget::Refresh()
{
    if (!model) return;
    const TERRAIN_MODIFIER& tm = model->tm;
    type->clear();
    for (const char* name : TerrainModifierDlg::TYPE_NAMES) type->addItem(QString::fromLatin1(name));
    // A type outside the list selects nothing (-1) instead of passing a bad index to the combo
    // box.
    type->setCurrentIndex(tm.type >= 0 && tm.type < type->count() ? tm.type : -1);
    SetEditText(radius, PageBytes(NumberText(double(tm.radius))));
    SetEditText(intensity, PageBytes(NumberText(double(tm.intensity))));
    SetEditText(density, std::to_string(tm.density));
    collapse->setChecked(tm.collapse != 0);
}

void TerrainModifierWidget::ModelChanged()
{
    Refresh();
}

void TerrainModifierWidget::ModelGone()
{
    model = nullptr;
    hide();
    // Deferred, so that a handler of this window that is still on the stack can finish first.
    deleteLater();
}

void TerrainModifierWidget::keyPressEvent(QKeyEvent* event)
{
    // Enter closes the window as Escape does: it is hidden, the tool stays on.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        hide();
        return;
    }
    QDialog::keyPressEvent(event);
}

void RegisterTerrainModifierWindow(QWidget* main_window)
{
    main_window_of_terrain_modifier = main_window;
    terrain_modifier_window_opener = [](TerrainModifierDlg* m) {
        auto* w = new TerrainModifierWidget(*m, main_window_of_terrain_modifier);
        // Set before show(), since changing the flags of a visible window hides it.
        w->setWindowFlag(Qt::Tool);
        w->show();
    };
}

}  // namespace bh::ui
