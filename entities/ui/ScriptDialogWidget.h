#pragma once
// ScriptDialogWidget: the script editor on the screen over a CScriptDialog model: the script box in the
// fixed-pitch font, the command and object lists, the type filter, the syntax and description panes that
// follow the caret (every 500 ms), the check, completion and the file parameter.
//
// Keys: Ctrl+Tab in the script box asks for a completion, which the next tick inserts; it inserts no tab.
// Plain Tab moves the focus on, as in every other box of a dialog. Scripts keep "\r\n" line ends: the box
// shows "\n" and the model gets "\r\n" back.

#include <QDialog>

class CScriptDialog;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTimer;

namespace bh::ui {

class ScriptDialogWidget : public QDialog {
public:
    // `model` (not owned) must outlive the window.
    ScriptDialogWidget(CScriptDialog& model, QWidget* parent);

    QPlainTextEdit* ScriptBox() const { return script; }
    // The timer's work, also run by tests without waiting for it.
    void Tick();
    // OK: the script taken from the box, the timer stopped.
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillObjects();
    void Insert(const QString& text);
    void OnParse();
    void OnFilename();

    CScriptDialog& dlg;
    QPlainTextEdit* script = nullptr;
    QListWidget* commands = nullptr;
    QListWidget* objects = nullptr;
    QComboBox* types = nullptr;
    QCheckBox* duplicates = nullptr;
    QLineEdit* syntax_pane = nullptr;
    QLineEdit* description_pane = nullptr;
    QTimer* timer = nullptr;
    bool need_autocomplete = false;
};

// Registers the script editor's window with the Qt dialog host.
void RegisterScriptWindows();

}  // namespace bh::ui
