/*
 * Puts two modal script editors on the screen over their models and registers both with the dialog
 * host. The larger one fills its controls from the model once, in its constructor; after that,
 * list clicks, buttons and a repeating timer ask the model for help texts, completions and checks.
 * The key filter only sets a flag, and the next tick with the caret in the script box acts on it.
 * Edited text lives in the box and is copied to the model's script on OK and before the file box
 * opens, with line ends converted both ways.
 */
#include "entities/ui/ScriptDialogWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include "entities/ScriptDialog.h"
#include "platform/FileDialog.h"
#include "platform/qt/QtDialogHost.h"

#include <filesystem>
#include <string>

namespace bh::ui {

namespace {

// Also the longest usual wait between Ctrl+Tab and the inserted completion, since the key press
// itself inserts nothing.
constexpr int TICK_MS = 500;

// Only whole "\r\n" pairs are turned into "\n". "a\r\nb" is shown as "a\nb", and FromBox restores
// it.
QString ToBox(const std::string& text)
{
    return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Puts "\r" before each "\n", so the input must have bare "\n" line ends, as the box's plain text
// does; a text that already held "\r\n" would get a second "\r". A script stored with bare "\n"
// comes back from the box with "\r\n".
std::string FromBox(const QString& text)
{
    // QString::replace changes the string in place, so it works on a copy of the const argument.
    QString t = text;
    return t.replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdString();
}

void Fill(QListWidget& list, const std::vector<std::string>& items)
{
    list.clear();
    for (const std::string& item : items) list.addItem(QString::fromStdString(item));
}

}  // namespace

// The controls are children of the window, so Qt deletes them with it. The order matters: build
// the controls, let the model set itself up, fill the controls from it, then connect the signals
// and start the timer.
ScriptDialogWidget::ScriptDialogWidget(CScriptDialog& model, QWidget* parent) : QDialog(parent), dlg(model)
{
    setWindowTitle(QStringLiteral("Script"));
    auto* grid = new QGridLayout(this);
    script = new QPlainTextEdit(this);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(14);
    script->setFont(fixed);
    script->setLineWrapMode(QPlainTextEdit::NoWrap);
    script->setTabChangesFocus(true);
    // Lets eventFilter see key presses before the box handles them; without it Ctrl+Tab would
    // never set the completion flag.
    script->installEventFilter(this);
    syntax_pane = new QLineEdit(this);
    syntax_pane->setReadOnly(true);
    description_pane = new QLineEdit(this);
    description_pane->setReadOnly(true);
    commands = new QListWidget(this);
    objects = new QListWidget(this);
    types = new QComboBox(this);
    duplicates = new QCheckBox(QStringLiteral("Hide duplicite names"), this);
    auto* check = new QPushButton(QStringLiteral("Check"), this);
    auto* file = new QPushButton(QStringLiteral("Select file as parameter..."), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in one of the
    // line edits could press Check or the file button instead of OK.
    for (QPushButton* b : {check, file}) b->setAutoDefault(false);

    grid->addWidget(script, 0, 0, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Commands"), this), 0, 1);
    grid->addWidget(commands, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Object names"), this), 2, 1);
    auto* object_column = new QVBoxLayout;
    object_column->addWidget(types);
    object_column->addWidget(objects);
    object_column->addWidget(duplicates);
    grid->addLayout(object_column, 3, 1);
    grid->addWidget(syntax_pane, 4, 0, 1, 2);
    grid->addWidget(description_pane, 5, 0, 1, 2);
    auto* row = new QHBoxLayout;
    row->addWidget(check);
    row->addWidget(file);
    row->addStretch();
    row->addWidget(buttons);
    grid->addLayout(row, 6, 0, 1, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 1);

    // Must come before the reads below, which copy the model's flags and lists into the controls
    // as they stand after its own setup.
    dlg.OnInitDialog();
    duplicates->setChecked(dlg.hide_duplicates);
    for (const std::string& t : dlg.object_types) types->addItem(QString::fromStdString(t));
    types->setCurrentIndex(dlg.selected_type);
    FillObjects();
    Fill(*commands, dlg.CommandNames());
    script->setPlainText(ToBox(dlg.m_script));

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(check, &QPushButton::clicked, this, [this] { OnParse(); });
    connect(file, &QPushButton::clicked, this, [this] { OnFilename(); });
    // `activated` here and `clicked` below fire on user actions only, so setCurrentIndex and
    // setChecked never call back into the model. After each change the model's object_names are
    // read again.
    connect(types, &QComboBox::activated, this, [this](int index) {
        dlg.OnSelchangeObjType(index);
        FillObjects();
    });
    connect(duplicates, &QCheckBox::clicked, this, [this](bool checked) {
        dlg.OnDupNames(checked);
        FillObjects();
    });
    // Treats the selected command's name as a script line with the caret at column 0, so the panes
    // show its help without anything being inserted.
    auto show_command = [this] {
        // The row also changes to -1 when the list loses its current item, and then there is no
        // text to look up.
        if (!commands->currentItem()) return;
        const CScriptDialog::Help help =
            dlg.UpdateDescriptionEdit(commands->currentItem()->text().toStdString(), 0, true);
        // Each pane has its own flag; one that is not set keeps the text it already shows.
        if (help.is_description_set) description_pane->setText(QString::fromStdString(help.description));
        if (help.is_syntax_set) syntax_pane->setText(QString::fromStdString(help.syntax));
    };
    connect(commands, &QListWidget::currentRowChanged, this, show_command);
    // The added blank separates the name from whatever is typed or inserted next.
    connect(commands, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { Insert(item->text() + ' '); });
    connect(objects, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { Insert(item->text() + ' '); });
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { Tick(); });
    timer->start(TICK_MS);
    resize(900, 600);
}

void ScriptDialogWidget::FillObjects()
{
    Fill(*objects, dlg.object_names);
}

// Inserting through the cursor replaces a selection, if there is one, and can be undone. Focus
// then returns to the script box, so the next tick follows the caret there again instead of
// leaving the panes on the list's entry.
void ScriptDialogWidget::Insert(const QString& text)
{
    script->textCursor().insertText(text);
    script->setFocus();
}

// The focused control decides what is looked up. With focus anywhere else, such as in the command
// list, nothing is touched, so the help for a selected command stays visible.
void ScriptDialogWidget::Tick()
{
    if (script->hasFocus()) {
        const QTextCursor cursor = script->textCursor();
        const std::string line = cursor.block().text().toStdString();
        const int column = cursor.positionInBlock();
        const CScriptDialog::Help help = dlg.UpdateDescriptionEdit(line, column, true);
        if (help.is_description_set) description_pane->setText(QString::fromStdString(help.description));
        if (help.is_syntax_set) syntax_pane->setText(QString::fromStdString(help.syntax));
        // A request made just before the focus left the box stays pending until a tick finds the
        // box focused again.
        if (need_autocomplete) {
            // Cleared before the lookup, so one key press gives at most one insertion, even when
            // the model has no completion to offer.
            need_autocomplete = false;
            const std::string completion = dlg.Completion(line, column);
            if (!completion.empty()) script->textCursor().insertText(QString::fromStdString(completion));
        }
    } else if (syntax_pane->hasFocus()) {
        // Only the description is taken over here. Setting the syntax text as well would move the
        // caret of the very pane the user is reading.
        const CScriptDialog::Help help =
            dlg.UpdateDescriptionEdit(syntax_pane->text().toStdString(), syntax_pane->cursorPosition(), false);
        if (help.is_description_set) description_pane->setText(QString::fromStdString(help.description));
    }
}

// Only records the request. Tick already has the caret's line and column at hand and does the
// lookup.
bool ScriptDialogWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+Tab reaches the box before Qt's focus handling would take it: it asks for a completion only.
    if (watched == script && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ControlModifier)) {
            need_autocomplete = true;
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Checks the text as it stands in the box, edits not yet confirmed with OK included.
void ScriptDialogWidget::OnParse()
{
    dlg.OnParse(FromBox(script->toPlainText()));
}

void ScriptDialogWidget::OnFilename()
{
    // The model's script is brought up to date before the nested modal box runs.
    dlg.m_script = FromBox(script->toPlainText());
    FileDialogModel file;
    file.is_open = true;
    if (DoModal(file) == IDOK && !file.path.empty()) {
        // The working directory at this moment serves as the game folder that the chosen path is
        // passed along with.
        const std::string game_folder = std::filesystem::current_path().string();
        script->textCursor().insertText(QString::fromStdString(CScriptDialog::FileParameter(file.path, game_folder)));
    }
    // Reached after a cancelled file box too, so typing can go on at the same caret.
    script->setFocus();
}

// Cancel goes through reject, which does not come here, so the box's text is then not copied. The
// text is taken before the base class closes the window.
void ScriptDialogWidget::accept()
{
    dlg.m_script = FromBox(script->toPlainText());
    timer->stop();
    QDialog::accept();
}

namespace {

// The plain editor for actor scripts. The dialog lives on the stack and owns its controls, so the
// text box can still be read after exec returns.
int RunActorScript(CActorScriptDialog& model, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Script"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QPlainTextEdit(ToBox(model.m_script), &dialog);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // Buttons with ActionRole emit neither accepted nor rejected, so Check and Auto Complete leave
    // the dialog open.
    auto* check = buttons->addButton(QStringLiteral("C&heck"), QDialogButtonBox::ActionRole);
    auto* complete = buttons->addButton(QStringLiteral("Auto&Complete"), QDialogButtonBox::ActionRole);
    QObject::connect(check, &QPushButton::clicked, &dialog, [&model] { model.OnCheck(); });
    QObject::connect(complete, &QPushButton::clicked, &dialog, [&model] { model.OnAutocomplete(); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Returns before the copy below, so Cancel does not write the box's text to the model.
    if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
    model.m_script = FromBox(text->toPlainText());
    return IDOK;
}

}  // namespace

// Each name must be paired with its own model class: the static_casts are unchecked and rely on
// the host passing the model that belongs to the name. A window is built for each call and
// destroyed when the call returns, so it never outlives its model.
void RegisterScriptWindows()
{
    qt::RegisterModalWindow("CActorScriptDialog", [](DialogModel& model, QWidget* parent) {
        return RunActorScript(static_cast<CActorScriptDialog&>(model), parent);
    });
    qt::RegisterModalWindow("CScriptDialog", [](DialogModel& model, QWidget* parent) {
        ScriptDialogWidget window(static_cast<CScriptDialog&>(model), parent);
        return window.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
}

}  // namespace bh::ui
