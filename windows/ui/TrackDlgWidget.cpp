/*
 * Shows the track editor's model in a Qt window, along with its small dialogs for new lines, key
 * points and renaming. The buttons run a fixed cycle: ReadFields copies the typed values into the
 * model, the model's handler runs, and Refresh shows the result. The scroll bars, zoom and check
 * boxes call the model directly and then refresh. Because Refresh sets those same controls, the
 * refreshing flag tells its own changes from the user's. RegisterTrackWindows connects the windows
 * to the dialog host by name.
 */
#include "windows/ui/TrackDlgWidget.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include "entities/ScriptDialog.h"
#include "platform/NumberText.h"
#include "platform/qt/QtDialogHost.h"
#include "shell/Interface.h"
#include "windows/SmallDialogs.h"
#include "windows/TrackDlg.h"
#include "windows/ui/ColorButtonWidget.h"
#include "windows/ui/TrackWidget.h"

#include <string>

namespace bh::ui {

namespace {

// "\r\n" in the stored script, "\n" in the widget.
QString FromScript(const std::string& script)
{
    // For display only: the result is never converted back, so the stored script keeps its own
    // line ends.
    return QString::fromStdString(script).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The dialog lives on the stack and the model is written only after OK, so Cancel leaves the name
// and colour as they were.
int RunNewLine(CTrackNewLine& model, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Add New Line"));
    auto* form = new QFormLayout(&dialog);
    auto* name = new QLineEdit(QString::fromStdString(model.m_name), &dialog);
    name->selectAll();
    auto* color = new ColorButtonWidget(QStringLiteral("Color"), &dialog);
    color->SetColor(model.m_color);
    form->addRow(QStringLiteral("Name"), name);
    form->addRow(QStringLiteral("Default color"), color);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
    model.m_name = name->text().toStdString();
    model.m_color = color->Color();
    return IDOK;
}

int RunKeyPoint(CKeyPointProperties& model, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("KeyPoint Properties"));
    auto* form = new QFormLayout(&dialog);
    auto* color = new ColorButtonWidget(QStringLiteral("Segment Color"), &dialog);
    color->SetColor(model.m_color);
    form->addRow(QStringLiteral("Segment Color"), color);
    auto* comment = new QLineEdit(QString::fromStdString(model.m_comment), &dialog);
    form->addRow(QStringLiteral("Segment Comment"), comment);
    auto* script = new QPlainTextEdit(FromScript(model.m_script), &dialog);
    // The script can be changed only through the script editor, so this view never has to be read
    // back.
    script->setReadOnly(true);
    form->addRow(script);
    auto* edit_script = new QPushButton(QStringLiteral("Edit Script"), &dialog);
    edit_script->setAutoDefault(false);
    // A working copy: several rounds in the script editor may change it, but the model receives it
    // only when this dialog is accepted. The click handler holds it by reference, which works
    // because exec returns before the copy goes out of scope.
    std::string edited = model.m_script;
    QObject::connect(edit_script, &QPushButton::clicked, &dialog, [&edited, script] {
        CScriptDialog editor;
        editor.SetScript(edited);
        editor.SetScriptSyntax(theInterface ? theInterface->GetCommandSyntax() : nullptr);
        // Leaving the editor without OK keeps the text of the last accepted round.
        if (DoModal(editor) != IDOK) return;
        edited = editor.GetScript();
        script->setPlainText(FromScript(edited));
    });
    auto* sync = new QPushButton(QStringLiteral("Sync. Next Keypoint"), &dialog);
    // Makes the button a toggle: pressing it does nothing at once, and its state is read after OK.
    sync->setCheckable(true);
    auto* row = new QHBoxLayout;
    row->addWidget(edit_script);
    row->addWidget(sync);
    form->addRow(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
    model.m_color = color->Color();
    model.m_comment = comment->text().toStdString();
    model.m_script = edited;
    model.sync_required = sync->isChecked() ? 1 : 0;
    return IDOK;
}

}  // namespace

TrackDlgWidget::TrackDlgWidget(CTrackDlg& model, QWidget* parent) : QDialog(parent), dlg(model)
{
    setWindowTitle(QStringLiteral("Tracks"));
    auto* top = new QVBoxLayout(this);
    auto* fields = new QHBoxLayout;
    total_time = new QLineEdit(this);
    zoom = new QSpinBox(this);
    // Any number may be typed; Enter and the arrows hold it to the window's range.
    zoom->setRange(0, 100000);
    // Without this each typed digit would count as a new value: typing 150 would zoom to 1, then
    // 15, then 150. Now valueChanged waits until the entry is finished.
    zoom->setKeyboardTracking(false);
    grid = new QCheckBox(QStringLiteral("Grid"), this);
    snap = new QCheckBox(QStringLiteral("Snap to"), this);
    fields->addWidget(new QLabel(QStringLiteral("Total Time"), this));
    fields->addWidget(total_time);
    fields->addWidget(new QLabel(QStringLiteral("Zoom (%)"), this));
    fields->addWidget(zoom);
    fields->addWidget(grid);
    fields->addWidget(snap);
    fields->addStretch();
    top->addLayout(fields);

    auto* area = new QGridLayout;
    track = new TrackWidget(dlg.m_track, this);
    track->setMinimumSize(600, 200);
    hscroll = new QScrollBar(Qt::Horizontal, this);
    vscroll = new QScrollBar(Qt::Vertical, this);
    area->addWidget(track, 0, 0);
    area->addWidget(vscroll, 0, 1);
    area->addWidget(hscroll, 1, 0);
    top->addLayout(area, 1);

    auto* buttons = new QHBoxLayout;
    // Adds a button whose click runs the read, handle, refresh cycle. The handler is copied into
    // the connection, since it is used long after this constructor and its locals are gone.
    auto add = [&](const char* text, auto handler) {
        auto* button = new QPushButton(QString::fromUtf8(text), this);
        // Keeps Enter from pressing one of these buttons; keyPressEvent gives that key its own
        // meaning.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, handler] {
            // Comes first so that the handler works with the values now in the fields, and so that
            // Refresh does not overwrite typed text with the model's older value.
            ReadFields();
            handler();
            Refresh();
        });
        buttons->addWidget(button);
    };
    add("New", [this] { dlg.OnNew(); });
    add("Load...", [this] { dlg.OnLoad(); });
    add("Save", [this] { dlg.OnSave(); });
    add("Save as...", [this] { dlg.OnSaveAs(); });
    add("New Track...", [this] { dlg.OnNewTrack(); });
    add("Del Track...", [this] { dlg.OnDelTrack(); });
    add("Up", [this] { dlg.OnUp(); });
    add("Down", [this] { dlg.OnDown(); });
    add("Engine Update", [this] { dlg.OnEngineUpdate(); });
    top->addLayout(buttons);

    // clicked is sent for the user's clicks but not for setChecked, so the two boxes need no
    // refreshing test.
    connect(grid, &QCheckBox::clicked, this, [this] {
        dlg.OnGrid();
        Refresh();
    });
    connect(snap, &QCheckBox::clicked, this, [this] {
        dlg.OnSnap();
        Refresh();
    });
    connect(zoom, &QSpinBox::valueChanged, this, [this](int value) {
        // Refresh sets this spin box as well; without the test that would call the model and
        // Refresh again from inside Refresh.
        if (refreshing) return;
        dlg.OnZoomSpin(value);
        Refresh();
    });
    connect(hscroll, &QScrollBar::valueChanged, this, [this](int value) {
        if (refreshing) return;
        // Every move of the bar, by arrow, page or drag, reaches the model as a thumb position,
        // because Qt has already worked out the new value.
        dlg.OnHScroll(CTrackDlg::SB_THUMBTRACK, value);
        Refresh();
    });
    connect(vscroll, &QScrollBar::valueChanged, this, [this](int value) {
        if (refreshing) return;
        dlg.OnVScroll(CTrackDlg::SB_THUMBTRACK, value);
        Refresh();
    });
    resize(900, 380);
}

void TrackDlgWidget::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Initialisation waits for the first show, when the layout has given the track its size; later
    // shows must not initialise the model again.
    if (initialised) return;
    initialised = true;
    // The size goes in before OnInitDialog, so the model can already use it there.
    dlg.SetControlSize(track->width(), track->height());
    dlg.OnInitDialog();
    Refresh();
}

// The text is parsed as a floating-point number and narrowed to the model's float; the zoom is
// already an integer within the spin box's range.
void TrackDlgWidget::ReadFields()
{
    dlg.m_total_time = float(bh::Atof(total_time->text().toStdString().c_str()));
    dlg.m_zoom = zoom->value();
}

void TrackDlgWidget::WriteFields()
{
    char text[64];
    // %g drops trailing zeros: 30 shows as "30" and 12.5 as "12.5".
    bh::Snprintf(text, sizeof(text), "%g", double(dlg.m_total_time));
    total_time->setText(QString::fromUtf8(text));
    zoom->setValue(dlg.m_zoom);
}

void TrackDlgWidget::Refresh()
{
    // Set until the last control is updated, as setRange and setValue can both send valueChanged.
    refreshing = true;
    // Passed again at each refresh, so the model learns of a resized window before its state is
    // shown.
    dlg.SetControlSize(track->width(), track->height());
    WriteFields();
    setWindowTitle(QString::fromStdString(dlg.title));
    const CTrackDlg::ScrollBar& h = dlg.m_track_hscroll;
    // The model's maximum includes the visible page, while Qt's is the last position the bar can
    // take. With min 0, max 99 and page 20 the bar ends at 80. When all fits on one page the range
    // shrinks to min. The range is set before the value, since setValue clamps to it.
    hscroll->setRange(h.min, std::max(h.min, h.max - h.page + 1));
    hscroll->setPageStep(std::max(h.page, 1));
    hscroll->setValue(h.pos);
    const CTrackDlg::ScrollBar& v = dlg.m_track_vscroll;
    vscroll->setRange(v.min, std::max(v.min, v.max - v.page + 1));
    vscroll->setPageStep(std::max(v.page, 1));
    vscroll->setValue(v.pos);
    grid->setChecked(dlg.flags & CTrack::GRID_FLAG);
    snap->setChecked(dlg.flags & CTrack::SNAP_FLAG);
    track->update();
    refreshing = false;
}

void TrackDlgWidget::keyPressEvent(QKeyEvent* event)
{
    // Enter applies the fields through OnOK and leaves the window open. Other keys go to QDialog,
    // where Escape leads to reject.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ReadFields();
        dlg.OnOK();
        Refresh();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TrackDlgWidget::reject()
{
    ReadFields();
    // The model may refuse to close, and then the window stays open. Refresh runs either way, so
    // it also shows whatever OnClose changed.
    if (dlg.OnClose()) QDialog::reject();
    Refresh();
}

void TrackDlgWidget::closeEvent(QCloseEvent* event)
{
    // The event is ignored so that Qt does not close the window by itself; reject asks the model
    // first, the same way as for Escape.
    event->ignore();
    reject();
}

// The casts below are unchecked: each name must be registered with the class that reports it, as
// the host passes only the base type.
void RegisterTrackWindows()
{
    qt::RegisterModalWindow("CTrackDlg", [](DialogModel& model, QWidget* parent) {
        TrackDlgWidget window(static_cast<CTrackDlg&>(model), parent);
        window.exec();
        // The track window has no accepting end, so the answer is the same however it was closed.
        return IDCANCEL;
    });
    qt::RegisterModalWindow("CTrackNewLine", [](DialogModel& model, QWidget* parent) {
        return RunNewLine(static_cast<CTrackNewLine&>(model), parent);
    });
    // The rename dialog of a track line, a one-line text input.
    qt::RegisterModalWindow("CRenameDlg", [](DialogModel& model, QWidget* parent) {
        auto& rename = static_cast<CRenameDlg&>(model);
        bool ok = false;
        const QString text = QInputDialog::getText(parent, QStringLiteral("Rename"), QStringLiteral("Enter New Name:"),
                                                   QLineEdit::Normal, QString::fromStdString(rename.GetName()), &ok);
        // An empty text with OK is still passed on as the new name; only Cancel leaves the old one
        // in place.
        if (!ok) return IDCANCEL;
        rename.SetName(text.toStdString());
        return IDOK;
    });
    qt::RegisterModalWindow("CKeyPointProperties", [](DialogModel& model, QWidget* parent) {
        return RunKeyPoint(static_cast<CKeyPointProperties&>(model), parent);
    });
}

}  // namespace bh::ui
