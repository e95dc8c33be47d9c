/*
 * Lays out the preferences page and keeps its controls and a preferences model in step. Each
 * handler for a control makes one model call and then runs Refresh, which writes the model's
 * values back into the controls, so a value the model refused or adjusted is replaced on screen.
 * Refresh sets is_refreshing while it writes, and the handlers do nothing during that time;
 * otherwise filling a control would be taken for input. The page also refreshes when it is shown,
 * because the model can change without any input here.
 */
#include "windows/ui/PreferencesDlgWidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "shell/Interface.h"
#include "windows/ui/PageText.h"

namespace bh::ui {

PreferencesDlgWidget::PreferencesDlgWidget(PreferencesDlg& page, QWidget* parent) : QWidget(parent), model(page)
{
    auto* grid = new QGridLayout(this);

    auto* compilation = new QGroupBox(QStringLiteral("Compilation"), this);
    auto* compilation_layout = new QGridLayout(compilation);
    // The order of the labels must match the model's Check values: position k names the box,
    // selects the entry of m_checks it shows and is the value passed to OnCheck.
    const char* const check_labels[PreferencesDlg::CHECK_COUNT] = {
        "Clip Box Compilation", "Smooth Shadows",   "World Subdivision",         "Calculate Physics",
        "Render Groups",        "Use Metric Units", "Multi Selection As Default"};
    for (int k = 0; k < PreferencesDlg::CHECK_COUNT; k++) {
        checks[k] = new QCheckBox(QString::fromLatin1(check_labels[k]), this);
        // toggled is also emitted when Refresh calls setChecked, so this connection depends on the
        // guard in Forward.
        connect(checks[k], &QCheckBox::toggled, this,
                [this, k](bool on) { Forward([&] { model.OnCheck(PreferencesDlg::Check(k), on); }); });
    }
    // One box per row from row 0. The edits below start at row 5, so the last box here must not go
    // past row 4. The remaining boxes are placed in the Miscellaneous group further down.
    for (int k = 0; k <= PreferencesDlg::CHECK_RENDER_GROUPS; k++) compilation_layout->addWidget(checks[k], k, 0, 1, 2);
    voxel_edit = new QLineEdit(this);
    voxel_edit->setMaxLength(int(PreferencesDlg::MAX_VOXEL_DIGITS));
    // The pattern also accepts an empty field, so the user can clear it and type anew; the model
    // then receives an empty string. A validator limits typing only, not the text Refresh sets.
    voxel_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), voxel_edit));
    map_file_edit = new QLineEdit(this);
    map_file_edit->setMaxLength(int(PreferencesDlg::MAX_SCENE_TEXT));
    map_name_edit = new QLineEdit(this);
    map_name_edit->setMaxLength(int(PreferencesDlg::MAX_SCENE_TEXT));
    compilation_layout->addWidget(new QLabel(QStringLiteral("Buffer Detail:"), this), 5, 0);
    compilation_layout->addWidget(voxel_edit, 5, 1);
    compilation_layout->addWidget(new QLabel(QStringLiteral("Map File:"), this), 6, 0);
    compilation_layout->addWidget(map_file_edit, 6, 1);
    compilation_layout->addWidget(new QLabel(QStringLiteral("Map Name:"), this), 7, 0);
    compilation_layout->addWidget(map_name_edit, 7, 1);
    grid->addWidget(compilation, 0, 0, 2, 1);

    static const char* const method_labels[3] = {"No Light", "Quick Illumination", "Raytracing"};
    static const char* const detail_labels[3] = {"Low", "Medium", "High"};
    // The last argument decides which model call the box makes: true for OnMethod, false for
    // OnDetail.
    grid->addWidget(RadioBox("Lighting Method", method_labels, method_buttons, true), 0, 1);
    grid->addWidget(RadioBox("Lightmap Detail", detail_labels, detail_buttons, false), 1, 1);

    auto* movie = new QGroupBox(QStringLiteral("Movie"), this);
    auto* movie_layout = new QGridLayout(movie);
    movie_name_edit = new QLineEdit(this);
    total_time_edit = new QLineEdit(this);
    total_time_edit->setReadOnly(true);
    movie_layout->addWidget(new QLabel(QStringLiteral("Movie Name:"), this), 0, 0);
    movie_layout->addWidget(movie_name_edit, 0, 1);
    movie_layout->addWidget(new QLabel(QStringLiteral("Total Time:"), this), 1, 0);
    movie_layout->addWidget(total_time_edit, 1, 1);
    grid->addWidget(movie, 2, 0);

    auto* games = new QGroupBox(QStringLiteral("Multiplayer Games"), this);
    auto* games_layout = new QGridLayout(games);
    selected_list = new QListWidget(this);
    available_list = new QListWidget(this);
    add_button = new QPushButton(QStringLiteral("< - -"), this);
    remove_button = new QPushButton(QStringLiteral("- X -"), this);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add_button);
    buttons->addWidget(remove_button);
    buttons->addStretch();
    games_layout->addWidget(new QLabel(QStringLiteral("Selected Games:"), this), 0, 0);
    games_layout->addWidget(new QLabel(QStringLiteral("Available Games:"), this), 0, 2);
    games_layout->addWidget(selected_list, 1, 0);
    games_layout->addLayout(buttons, 1, 1);
    games_layout->addWidget(available_list, 1, 2);
    grid->addWidget(games, 2, 1, 2, 1);

    auto* misc = new QGroupBox(QStringLiteral("Miscellaneous"), this);
    auto* misc_layout = new QGridLayout(misc);
    misc_layout->addWidget(checks[PreferencesDlg::CHECK_METRIC_UNITS], 0, 0, 1, 3);
    misc_layout->addWidget(checks[PreferencesDlg::CHECK_MULTISELECTION], 1, 0, 1, 3);
    undo_edit = new QLineEdit(this);
    undo_edit->setMaxLength(3);
    undo_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), undo_edit));
    purge_button = new QPushButton(QStringLiteral("Purge"), this);
    update_dir_edit = new QLineEdit(this);
    misc_layout->addWidget(new QLabel(QStringLiteral("Undo States:"), this), 2, 0);
    misc_layout->addWidget(undo_edit, 2, 1);
    misc_layout->addWidget(purge_button, 2, 2);
    misc_layout->addWidget(new QLabel(QStringLiteral("Update Dir:"), this), 3, 0);
    misc_layout->addWidget(update_dir_edit, 3, 1, 1, 2);
    grid->addWidget(misc, 3, 0);

    ConnectEdit(voxel_edit, EDIT_VOXEL);
    ConnectEdit(map_file_edit, EDIT_MAP_FILE);
    ConnectEdit(map_name_edit, EDIT_MAP_NAME);
    ConnectEdit(movie_name_edit, EDIT_MOVIE_NAME);
    ConnectEdit(update_dir_edit, EDIT_UPDATE_DIR);
    // Undo states: a value outside 0..100 is refused with the range message and the edit shows the stored one.
    connect(undo_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.isEmpty()) return;  // a field being retyped; nothing is stored until it holds a number
        Forward([&] { model.OnChangeUndoStates(PageBytes(text)); });
    });
    connect(purge_button, &QPushButton::clicked, this, [this] { Forward([&] { model.OnUndoPurge(); }); });
    // Both lists pass the row on unchecked, so the model is also called with -1 when a list loses
    // its current row through the user's input.
    connect(available_list, &QListWidget::currentRowChanged, this,
            [this](int row) { Forward([&] { model.OnSelchangeAvailable(row); }); });
    connect(selected_list, &QListWidget::currentRowChanged, this,
            [this](int row) { Forward([&] { model.OnSelchangeList1(row); }); });
    connect(add_button, &QPushButton::clicked, this, [this] { Forward([&] { model.OnButton1(); }); });
    connect(remove_button, &QPushButton::clicked, this, [this] { Forward([&] { model.OnButton15(); }); });
    Refresh();
}

// Builds one group of three exclusive buttons and stores them in the caller's array for Refresh.
// The button's position is its id in the group and the number given to the model: clicking
// "Raytracing", the third method, calls OnMethod(2).
QGroupBox* PreferencesDlgWidget::RadioBox(const char* title, const char* const (&labels)[3],
                                          QRadioButton* (&buttons)[3], bool is_method)
{
    auto* box = new QGroupBox(QString::fromLatin1(title), this);
    auto* column = new QVBoxLayout(box);
    auto* group = new QButtonGroup(this);
    for (int k = 0; k < 3; k++) {
        buttons[k] = new QRadioButton(QString::fromLatin1(labels[k]), box);
        group->addButton(buttons[k], k);
        column->addWidget(buttons[k]);
    }
    // idClicked reports clicks and not setChecked, so Refresh can select a button without coming
    // back here.
    connect(group, &QButtonGroup::idClicked, this, [this, is_method](int id) {
        if (is_refreshing) return;
        if (is_method)
            model.OnMethod(id);
        else
            model.OnDetail(id);
        Refresh();
    });
    return box;
}

// Sends the complete text after every keystroke, not when editing ends. textEdited is not emitted
// by setText, so the text that Refresh writes does not return as input. A new Edit value needs its
// own case here and a line in Refresh.
void PreferencesDlgWidget::ConnectEdit(QLineEdit* edit, Edit which)
{
    connect(edit, &QLineEdit::textEdited, this, [this, which](const QString& text) {
        if (is_refreshing) return;
        const std::string bytes = PageBytes(text);
        switch (which) {
            case EDIT_VOXEL:
                model.OnChangeVoxel(bytes);
                break;
            case EDIT_MAP_FILE:
                model.OnChangeMapFile(bytes);
                break;
            case EDIT_MAP_NAME:
                model.OnChangeMapName(bytes);
                break;
            case EDIT_MOVIE_NAME:
                model.OnChangeMovieName(bytes);
                break;
            case EDIT_UPDATE_DIR:
                model.OnChangeUpdateDir(bytes);
                break;
        }
        Refresh();
    });
}

// Used by the handlers whose work is a single call. The operation runs at once, so capturing the
// handler's arguments by reference is fine.
template <typename Operation>
void PreferencesDlgWidget::Forward(Operation operation)
{
    if (is_refreshing) return;
    operation();
    Refresh();
}

void PreferencesDlgWidget::Refresh()
{
    is_refreshing = true;
    // The clamp keeps the array index valid: a stored 7 selects button 2 and -1 selects button 0.
    // The model's own value stays as it is. Checking one button unchecks the others, as the group
    // is exclusive.
    method_buttons[std::clamp(model.m_method, 0, 2)]->setChecked(true);
    detail_buttons[std::clamp(model.m_detail, 0, 2)]->setChecked(true);
    for (int k = 0; k < PreferencesDlg::CHECK_COUNT; k++) checks[k]->setChecked(model.m_checks[k]);
    SetEditText(voxel_edit, model.m_voxel);
    SetEditText(map_file_edit, model.m_mapname);
    SetEditText(map_name_edit, model.m_map_name);
    SetEditText(movie_name_edit, model.m_movie_name);
    SetEditText(update_dir_edit, model.m_update_dir);
    // Leaves the field alone while it is empty and has the focus. With 50 stored, a user who
    // clears the field to type 25 keeps it empty even if a refresh comes in between; then "2" and
    // "25" are each sent to the model. Once the focus is elsewhere, an empty field gets the stored
    // number back.
    if (!undo_edit->text().isEmpty() || !undo_edit->hasFocus())
        SetEditText(undo_edit, std::to_string(model.m_undo_states));
    // The lines go in before the rows are set, because refilling a list drops its current row. A
    // choice of -1 leaves the list with no current row.
    SetListLines(available_list, model.available_mp_games);
    SetListLines(selected_list, model.selected_games);
    available_list->setCurrentRow(model.available_choice);
    selected_list->setCurrentRow(model.selected_choice);
    add_button->setEnabled(model.add_enabled);
    remove_button->setEnabled(model.remove_enabled);
    is_refreshing = false;
}

void PreferencesDlgWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The tool window refills the model right after it shows the page.
    Refresh();
    // A zero timer fires once control is back in the event loop, so this second refresh picks up
    // values stored after the show event. Passing this as the context drops the call if the widget
    // is destroyed first.
    QTimer::singleShot(0, this, [this] { Refresh(); });
}

void PreferencesDlgWidget::keyPressEvent(QKeyEvent* event)
{
    // A key gets here when the focused control has not used it up. Escape is accepted even if
    // there is no interface to toggle, so the parent does not see it.
    if (event->key() == Qt::Key_Escape) {
        if (theInterface) theInterface->Console();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();  // Enter does nothing on the page
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace bh::ui
