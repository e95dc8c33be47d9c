#pragma once
// ProgressDlgWidget: the "Map Compilation" window of a compile. It shows a CProgressDlg (text, bar, the
// "Stop compilation" and "Close" buttons) and forwards the buttons, Esc and the window's close button to it;
// it keeps no state of its own.
//
// QtProgressHost makes one such window for every CProgressDlg, drains the event queue for the compile
// stages, and while a compile runs keeps every other top-level window disabled, so that no command can
// change the scene under the compiler or start a second compile; the progress window alone stays usable.

#include <QPointer>
#include <QWidget>

#include "compiler/ProgressDlg.h"

#include <map>
#include <vector>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace bh::ui {

class ProgressDlgWidget : public QWidget {
public:
    explicit ProgressDlgWidget(CProgressDlg* dlg);

    // Shows the model's state: the whole text (scrolled to its end), the bar, the buttons, visibility.
    void ShowText();
    void ShowProgress();
    void ShowState();

    QPushButton* StopButton() const { return stop_button; }
    QPushButton* CloseButton() const { return close_button; }
    QPlainTextEdit* TextControl() const { return text; }
    QProgressBar* ProgressBar() const { return bar; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CProgressDlg* dlg;
    QPushButton* stop_button;
    QProgressBar* bar;
    QPlainTextEdit* text;
    QPushButton* close_button;
};

class QtProgressHost : public ProgressHost {
public:
    // Installs itself; the destructor deletes the windows it still has and puts the previous host back.
    QtProgressHost();
    ~QtProgressHost() override;
    QtProgressHost(const QtProgressHost&) = delete;
    QtProgressHost& operator=(const QtProgressHost&) = delete;

    void WindowCreated(CProgressDlg& dlg) override;
    void TextAppended(CProgressDlg& dlg, const std::string& text) override;
    void ProgressChanged(CProgressDlg& dlg, bool new_range) override;
    void StateChanged(CProgressDlg& dlg) override;
    void Beep() override;
    void PumpMessages(CProgressDlg& dlg) override;
    void WindowDestroyed(CProgressDlg& dlg) override;

    // The window showing `dlg`; null when there is none.
    ProgressDlgWidget* WidgetOf(const CProgressDlg* dlg) const;

private:
    // Disables every other top-level window while a compile runs and enables them again after it.
    void BlockOtherWindows(ProgressDlgWidget* running);
    void UnblockOtherWindows();

    ProgressHost* previous;
    std::map<const CProgressDlg*, ProgressDlgWidget*> widgets;
    std::vector<QPointer<QWidget>> blocked;  // the windows this host disabled for the running compile
};

}  // namespace bh::ui
