/*
 * Shows the editor's Qt-free dialog models and message boxes as modal Qt windows and turns the
 * outcome into Win32-style answers such as IDOK and IDCANCEL. DoModal first looks for a window
 * registered under the dialog's name, then tries the model types it knows one after another.
 * Results are written into the model itself, so the caller reads them there after the call
 * returns. The copy and object id prompts leave their model unchanged on cancel.
 */
#include "platform/qt/QtDialogHost.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/QtColorDialog.h"
#include "platform/qt/QtFileDialog.h"
#include "windows/DupMatName.h"
#include "windows/SmallDialogs.h"
#include "windows/ui/DupMatNameDialog.h"

#include <cstdio>
#include <map>
#include <string>

namespace bh::qt {

namespace {

QMessageBox::Icon IconOf(uint32_t type)
{
    // The mask removes the button and default-button bits that share this value.
    switch (type & MB_ICONMASK) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// The '&' marks the letter Qt uses as the keyboard shortcut.
const char* ButtonText(int answer)
{
    switch (answer) {
        case IDOK:
            return "OK";
        case IDCANCEL:
            return "Cancel";
        case IDABORT:
            return "&Abort";
        case IDRETRY:
            return "&Retry";
        case IDIGNORE:
            return "&Ignore";
        case IDYES:
            return "&Yes";
        case IDNO:
            return "&No";
        default:
            return "?";
    }
}

// Roles guide Qt's button order and its choice of Escape button, not the returned answer. A box
// with Yes and No but no Cancel gets no explicit Escape button below, so Qt takes No by its role.
QMessageBox::ButtonRole RoleOf(int answer)
{
    switch (answer) {
        case IDOK:
        case IDYES:
            return QMessageBox::AcceptRole;
        case IDNO:
            return QMessageBox::NoRole;
        case IDCANCEL:
        case IDABORT:
            return QMessageBox::RejectRole;
        default:
            return QMessageBox::ActionRole;
    }
}

}  // namespace

int QtDialogHost::MessageBox(const char* text, const char* caption, uint32_t type)
{
    // A message box without a caption shows the application title.
    const char* title = caption && *caption ? caption : "Brackenhold2";
    QMessageBox box(IconOf(type), QString::fromLatin1(title), QString::fromLatin1(text ? text : ""),
                    QMessageBox::NoButton, parent);
    const std::vector<int> answers = MessageBoxButtons(type);
    const int default_answer = DefaultMessageBoxAnswer(type);
    // For buttons added by hand, exec returns no usable answer code, so each button is remembered
    // with its answer and compared with the clicked one.
    std::vector<std::pair<QPushButton*, int>> buttons;
    for (int answer : answers) {
        QPushButton* button = box.addButton(QString::fromLatin1(ButtonText(answer)), RoleOf(answer));
        buttons.push_back({button, answer});
        if (answer == default_answer) box.setDefaultButton(button);
        // Escape and the window's close button count as Cancel, or as the only answer when there
        // is just one.
        if (answer == IDCANCEL || (answers.size() == 1)) box.setEscapeButton(button);
    }
    box.exec();
    for (const auto& [button, answer] : buttons)
        if (box.clickedButton() == button) return answer;
    // Reached when no button was recorded as clicked.
    return answers.size() == 1 ? answers[0] : IDCANCEL;
}

namespace {

std::map<std::string, ModalWindow>& ModalWindows()
{
    // Created on first use, so windows can be registered from static initialisers in any order.
    static std::map<std::string, ModalWindow> windows;
    return windows;
}

}  // namespace

void RegisterModalWindow(const char* dialog_name, ModalWindow window)
{
    // Registering a name again replaces its earlier window; a null name is ignored.
    if (dialog_name) ModalWindows()[dialog_name] = std::move(window);
}

int QtDialogHost::DoModal(DialogModel& dialog)
{
    const auto registered = ModalWindows().find(dialog.GetDialogName());
    // Registered windows come first, so they can replace the built-in ones below; an empty entry
    // falls through to them.
    if (registered != ModalWindows().end() && registered->second) return registered->second(dialog, parent);
    if (auto* file = dynamic_cast<FileDialogModel*>(&dialog)) return RunFileDialog(*file, parent);
    if (auto* color = dynamic_cast<ColorDialogModel*>(&dialog)) return RunColorDialog(*color, parent);
    if (auto* duplicate = dynamic_cast<DupMatName*>(&dialog)) return bh::ui::RunDupMatNameDialog(*duplicate, parent);
    if (auto* copy = dynamic_cast<CCopyDlg*>(&dialog)) {
        // The flag is the only sign of a cancel, because getInt still returns a number then.
        bool accepted = false;
        const int count = QInputDialog::getInt(parent, QStringLiteral("Copy"), QStringLiteral("Number of copies:"),
                                               copy->Count(), 1, CCopyDlg::MAX_COPIES, 1, &accepted);
        if (!accepted) return IDCANCEL;
        // The model keeps the count as text, so 5 is stored as "5"; the input box has already held
        // it between 1 and MAX_COPIES.
        copy->m_copy_count = std::to_string(count);
        return IDOK;
    }
    if (auto* id = dynamic_cast<DlgObjectID*>(&dialog)) {
        bool accepted = false;
        const QString text =
            QInputDialog::getText(parent, QStringLiteral("Get object ID"), QStringLiteral("Object id:"),
                                  QLineEdit::Normal, QString::fromStdString(id->m_obj_id), &accepted);
        if (!accepted) return IDCANCEL;
        // The text is passed on as typed, even when empty; no check is made here.
        id->m_obj_id = text.toStdString();
        return IDOK;
    }
    if (auto* summary = dynamic_cast<DlgSummary*>(&dialog)) {
        // The window lives on the stack and owns its child widgets, so they go when this block
        // ends.
        QDialog window(parent);
        window.setWindowTitle(QStringLiteral("Summary info"));
        auto* layout = new QVBoxLayout(&window);
        auto* text = new QPlainTextEdit(QString::fromStdString(summary->sum_text), &window);
        text->setReadOnly(true);
        // A fixed-width font keeps text aligned with spaces in straight columns.
        text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        text->setMinimumSize(360, 320);
        layout->addWidget(text);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &window);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
        layout->addWidget(buttons);
        window.exec();
        // There is nothing to refuse in a read-only summary, so closing it in any way counts as
        // OK.
        return IDOK;
    }
    std::fprintf(stderr, "brackenhold2: the dialog %s has no window yet\n", dialog.GetDialogName());
    // Callers see an unknown dialog as cancelled, so they go on as if the user had declined.
    return IDCANCEL;
}

}  // namespace bh::qt
