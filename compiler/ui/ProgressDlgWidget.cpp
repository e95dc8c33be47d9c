/*
 * Shows a running compile in a window and keeps the rest of the application disabled meanwhile.
 * Changes in the dialog model reach the host as callbacks; it looks up the window in its map and
 * has it read the model's current state again. User input goes the other way: buttons, Esc and the
 * close button only call the model, and what the window then shows follows from the model's state.
 * The compile's calls to PumpMessages let such input through between steps of work.
 */
#include "compiler/ui/ProgressDlgWidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace bh::ui {

namespace {

// 269 x 353 dialog units of the system font, in pixels.
constexpr int WINDOW_WIDTH = 404;
// 269 * 6 / 4 = 403.5 and 353 * 13 / 8 = 573.6, rounded to 404 and 574.
constexpr int WINDOW_HEIGHT = 574;

// The compile text with plain line ends, as the control shows it.
QString Shown(const std::string& text)
{
    // Latin-1 maps each byte to one character. With the carriage returns removed, "a\r\nb" becomes
    // "a\nb".
    QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    shown.remove(QLatin1Char('\r'));
    return shown;
}

}  // namespace

// The model is borrowed, not owned, and must outlive the window's use of it; the host deletes the
// window in WindowDestroyed.
ProgressDlgWidget::ProgressDlgWidget(CProgressDlg* model) : QWidget(nullptr, Qt::Dialog), dlg(model)
{
    setWindowTitle(QStringLiteral("Map Compilation"));
    resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    stop_button = new QPushButton(QStringLiteral("Stop compilation"), this);
    bar = new QProgressBar(this);
    bar->setTextVisible(false);
    text = new QPlainTextEdit(this);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    close_button = new QPushButton(QStringLiteral("Close"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(stop_button);
    layout->addWidget(bar);
    layout->addWidget(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close_button);
    layout->addLayout(buttons);
    connect(stop_button, &QPushButton::clicked, this, [this] { dlg->OnStopCompilation(); });
    connect(close_button, &QPushButton::clicked, this, [this] { dlg->OnCancel(); });
    ShowText();
    ShowProgress();
    ShowState();
}

void ProgressDlgWidget::ShowText()
{
    // Replacing the whole text also loses the scroll position, hence the jump to the end after it.
    text->setPlainText(Shown(dlg->GetText()));
    text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
}

void ProgressDlgWidget::ShowProgress()
{
    // The range goes first, because QProgressBar ignores a value outside its current range.
    bar->setRange(0, dlg->GetProgressRange());
    bar->setValue(dlg->GetProgressPosition());
}

void ProgressDlgWidget::ShowState()
{
    stop_button->setEnabled(dlg->IsStopEnabled());
    close_button->setEnabled(dlg->IsCloseEnabled());
    close_button->setDefault(dlg->IsCloseEnabled());
    // Focus is taken only while the model wants the window visible, so a hidden one does not claim
    // it.
    if (dlg->IsCloseFocused() && dlg->IsVisible()) {
        activateWindow();
        close_button->setFocus();
    }
    setVisible(dlg->IsVisible());
}

void ProgressDlgWidget::closeEvent(QCloseEvent* event)
{
    // The window system's close button is Close: the window only hides, and not while the compile runs.
    dlg->OnCancel();
    // Ignoring the event stops Qt from closing the window itself; hiding is left to ShowState.
    event->ignore();
}

void ProgressDlgWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dlg->OnCancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------------------

QtProgressHost::QtProgressHost() : previous(InstallProgressHost(this)) {}

QtProgressHost::~QtProgressHost()
{
    InstallProgressHost(previous);
    UnblockOtherWindows();
    for (auto& [model, widget] : widgets) delete widget;
}

ProgressDlgWidget* QtProgressHost::WidgetOf(const CProgressDlg* dlg) const
{
    // Null for a dialog this host has no window for; the callbacks below then do nothing.
    const auto found = widgets.find(dlg);
    return found == widgets.end() ? nullptr : found->second;
}

void QtProgressHost::WindowCreated(CProgressDlg& dlg)
{
    auto* widget = new ProgressDlgWidget(&dlg);
    widgets[&dlg] = widget;
    widget->show();
    // Comes before processEvents, so that input already queued for the other windows finds them
    // disabled.
    BlockOtherWindows(widget);
    QApplication::processEvents();  // shown at once, before the first stage runs
}

void QtProgressHost::TextAppended(CProgressDlg& dlg, const std::string& text)
{
    (void)text;
    if (ProgressDlgWidget* widget = WidgetOf(&dlg)) {
        widget->ShowText();
        // Draws at once instead of waiting for the event loop, which a busy stage may not reach
        // soon.
        widget->repaint();
    }
}

void QtProgressHost::ProgressChanged(CProgressDlg& dlg, bool new_range)
{
    (void)new_range;
    if (ProgressDlgWidget* widget = WidgetOf(&dlg)) widget->ShowProgress();
}

void QtProgressHost::StateChanged(CProgressDlg& dlg)
{
    ProgressDlgWidget* widget = WidgetOf(&dlg);
    if (!widget) return;
    // Done before ShowState, which may hide this window: another enabled window can then take over
    // the focus.
    if (dlg.IsCloseEnabled()) UnblockOtherWindows();  // the compile is over
    widget->ShowState();
}

void QtProgressHost::Beep()
{
    QApplication::beep();
}

void QtProgressHost::PumpMessages(CProgressDlg& dlg)
{
    (void)dlg;
    // A click on "Stop compilation" is handled inside this call, so the model can know of it when
    // the call returns.
    QApplication::processEvents();
}

void QtProgressHost::WindowDestroyed(CProgressDlg& dlg)
{
    const auto found = widgets.find(&dlg);
    if (found == widgets.end()) return;
    delete found->second;
    widgets.erase(found);
    // Also covers a dialog destroyed before its Close button was ever enabled.
    UnblockOtherWindows();
}

void QtProgressHost::BlockOtherWindows(ProgressDlgWidget* running)
{
    UnblockOtherWindows();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // A window that is already disabled is not recorded, so that unblocking does not enable
        // what other code had disabled.
        if (window == running || !window->isEnabled()) continue;
        bool is_progress_window = false;
        for (const auto& [model, widget] : widgets) is_progress_window |= widget == window;
        if (is_progress_window) continue;
        window->setEnabled(false);
        blocked.emplace_back(window);
    }
}

void QtProgressHost::UnblockOtherWindows()
{
    // A window may have been deleted during the compile; its QPointer is then null. Clearing the
    // list makes a repeated call do nothing.
    for (const QPointer<QWidget>& window : blocked)
        if (window) window->setEnabled(true);
    blocked.clear();
}

}  // namespace bh::ui
