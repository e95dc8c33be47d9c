/*
 * Joins the editor's frame to Qt in both directions. Menu items, toolbar buttons and accelerator
 * keys all end in RunCommand, which handles exit, about and the bars itself and hands the rest to
 * the frame. Going back, ApplyState asks the frame for each command's state when a menu opens, on
 * a timer and after a forwarded command. The constructor builds the bars and menus; the views come
 * later through CreateViews. An application-wide event filter tracks the keys and lets
 * accelerators win over Qt's own shortcuts.
 */
#include "shell/ui/MainFrameWidget.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "platform/KeyState.h"
#include "platform/qt/QtKeys.h"
#include "platform/qt/QtPresentHost.h"
#include "resources/Accelerators.h"
#include "resources/Menus.h"
#include "resources/Toolbars.h"
#include "shell/Interface.h"
#include "shell/OrthoView.h"
#include "shell/PerspectiveView.h"
#include "shell/RecentFileList.h"
#include "shell/ui/AboutDlgWidget.h"
#include "shell/ui/SplitterWidget.h"
#include "shell/ui/ToolbarIcons.h"
#include "shell/ui/ViewWidget.h"

#include <algorithm>
#include <cmath>

namespace bh::ui {

namespace {

constexpr int ICON_SIZE = 16;
constexpr int KEYPAD_PERIOD_MS = 10;
// Window ids of the views for the device's clippers and the present host: 11 + view number.
constexpr sw::SwWindowId FIRST_VIEW_WINDOW = 11;

// How often the toolbar buttons follow their commands' update rules (menus follow them when they open).
constexpr int UPDATE_PERIOD_MS = 200;
// Recent files use consecutive commands from here: entry i of the list sends RECENT_FIRST + i.
constexpr uint32_t RECENT_FIRST = ID_FILE_MRU_FILE1;

// The virtual-key code of a key event, for the accelerator table; -1 for keys it does not name.
int AcceleratorKey(const QKeyEvent& event)
{
    const int key = event.key();
    // Qt gives keypad and main-block digits the same key code, so only this modifier tells them
    // apart: keypad 5 becomes VKEY_NUMPAD0 + 5, main-block 5 becomes '5'. This test has to come
    // before the general ones.
    if (event.modifiers() & Qt::KeypadModifier) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return VKEY_NUMPAD0 + (key - Qt::Key_0);
        switch (key) {
            case Qt::Key_Asterisk:
                return VKEY_MULTIPLY;
            case Qt::Key_Plus:
                return VKEY_ADD;
            case Qt::Key_Minus:
                return VKEY_SUBTRACT;
            case Qt::Key_Period:
            case Qt::Key_Comma:
            // With Num Lock off the keypad's decimal key arrives as Delete; it still counts as the
            // decimal key, not as VKEY_DELETE.
            case Qt::Key_Delete:
                return VKEY_DECIMAL;
            case Qt::Key_Slash:
                return VKEY_DIVIDE;
            // Other keypad keys, such as Home with Num Lock off, are named by the general switch
            // below.
            default:
                break;
        }
    }
    // Qt reports a letter by the same code with or without Shift, so the result is the upper-case
    // letter either way; Shift is compared separately through the modifiers.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VKEY_F1 + (key - Qt::Key_F1);
    switch (key) {
        // Shift with the digit keys of the main block types these (a US layout): the key is the digit.
        case Qt::Key_Exclam:
            return '1';
        case Qt::Key_At:
            return '2';
        case Qt::Key_NumberSign:
            return '3';
        case Qt::Key_Backspace:
            return VKEY_BACK;
        case Qt::Key_Tab:
        // Shift+Tab reaches Qt programs as Backtab, so both have to name the same key.
        case Qt::Key_Backtab:
            return VKEY_TAB;
        case Qt::Key_CapsLock:
            return VKEY_CAPITAL;
        case Qt::Key_Escape:
            return VKEY_ESCAPE;
        case Qt::Key_Space:
            return VKEY_SPACE;
        case Qt::Key_PageUp:
            return VKEY_PRIOR;
        case Qt::Key_PageDown:
            return VKEY_NEXT;
        case Qt::Key_End:
            return VKEY_END;
        case Qt::Key_Home:
            return VKEY_HOME;
        case Qt::Key_Left:
            return VKEY_LEFT;
        case Qt::Key_Up:
            return VKEY_UP;
        case Qt::Key_Right:
            return VKEY_RIGHT;
        case Qt::Key_Down:
            return VKEY_DOWN;
        case Qt::Key_Insert:
            return VKEY_INSERT;
        case Qt::Key_Delete:
            return VKEY_DELETE;
        case Qt::Key_QuoteLeft:
        case Qt::Key_AsciiTilde:
            return VKEY_OEM_3;
        default:
            return -1;
    }
}

// Meta and the keypad flag are left out on purpose of the result: it is compared for equality, and
// an extra bit would stop keypad keys from matching.
uint8_t AcceleratorModifiers(Qt::KeyboardModifiers modifiers)
{
    uint8_t flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= ACCEL_SHIFT;
    if (modifiers & Qt::ControlModifier) flags |= ACCEL_CONTROL;
    if (modifiers & Qt::AltModifier) flags |= ACCEL_ALT;
    return flags;
}

// Red sits in the low byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor FromGdi(uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The inverse of FromGdi. Alpha is dropped and the top byte stays 0.
uint32_t ToGdi(const QColor& c)
{
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

}  // namespace

MainFrameWidget::MainFrameWidget(CMainFrame* main_frame, qt::QtPresentHost* present_host)
    : frame(main_frame), present(present_host)
{
    setObjectName("MainFrame");
    frame->SetHost(this);
    splitter = new SplitterWidget(frame, this);
    setCentralWidget(splitter);
    CreateToolbars();
    CreateStatusBar();
    CreateCommands();
    keypad_timer = new QTimer(this);
    connect(keypad_timer, &QTimer::timeout, this, [this] { frame->OnTimer(); });
    keypad_timer->start(KEYPAD_PERIOD_MS);
    // Installed on the application rather than on this window, so that keys sent to the views or
    // to dialogs pass through eventFilter too.
    qApp->installEventFilter(this);
    TitleChanged();
}

MainFrameWidget::~MainFrameWidget()
{
    // The filter goes first so that no event reaches a half-destroyed window. The view widgets are
    // still alive here, as Qt deletes children in the base destructor, so their ids can be read;
    // entries are null if CreateViews never ran. Clearing the host stops the frame from calling a
    // dead window.
    qApp->removeEventFilter(this);
    for (ViewWidget* v : views)
        if (v) present->Unregister(v->GetWindowId());
    frame->SetHost(nullptr);
}

void MainFrameWidget::CreateToolbars()
{
    const qreal dpr = devicePixelRatioF();
    auto fill = [&](QToolBar* bar, const ToolbarButton* buttons, size_t count) {
        bar->setIconSize(QSize(ICON_SIZE, ICON_SIZE));
        bar->setMovable(false);
        for (size_t i = 0; i < count; ++i) {
            // Command 0 in the button table marks a separator.
            if (buttons[i].command == 0) {
                bar->addSeparator();
                continue;
            }
            const uint32_t command = buttons[i].command;
            QAction* action =
                bar->addAction(ToolbarIcon(command, ICON_SIZE, dpr), QString::fromLatin1(buttons[i].tooltip));
            // UpdateToolbars reads the command back from here to ask for the button's state.
            action->setData(command);
            action->setStatusTip(QString::fromLatin1(buttons[i].tooltip));
            toolbar_actions.push_back(action);
            connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
        }
    };
    QToolBar* main_bar = addToolBar(QStringLiteral("Main"));
    // ApplyState looks this bar up by its object name, so the two strings must stay equal.
    main_bar->setObjectName("Toolbar128");
    fill(main_bar, MAIN_TOOLBAR, std::size(MAIN_TOOLBAR));
    addToolBarBreak();
    QToolBar* brush_bar = addToolBar(QStringLiteral("Brushes"));
    brush_bar->setObjectName("Toolbar191");
    fill(brush_bar, BRUSH_TOOLBAR, std::size(BRUSH_TOOLBAR));
}

void MainFrameWidget::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(false);
    for (int pane = 0; pane < STATUS_PANE_COUNT; ++pane) {
        auto* label = new QLabel(QString::fromLatin1(frame->GetPaneText(pane).c_str()), bar);
        label->setObjectName(QString("Pane%1").arg(pane));
        // From pane 2 on, even panes are gaps and odd panes are framed: pane 4 is a gap, pane 5
        // shows the delta, while panes 0 and 1 are neither.
        const bool spacer = pane >= 2 && pane % 2 == 0;
        const bool framed = pane % 2 == 1 && pane >= 3;
        if (framed) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The widths are the least a pane takes: the font may need more for the longest text of the pane.
        const char* longest = pane == 3   ? "Position: X: -000000,  Y: -000000,  Z: -000000"
                              : pane == 5 ? "Delta: X: -000000,  Y: -000000,  Z: -000000"
                              : pane == 7 ? "Brushes: 000000   Entities: 000000"
                              : pane == 9 ? "G: 512  Z: -128  R: 000"
                                          : "";
        const int text_width = label->fontMetrics().horizontalAdvance(QString::fromLatin1(longest)) + 8;
        label->setMinimumWidth(std::max(CMainFrame::PaneWidth(pane), text_width));
        if (spacer || pane == 0) label->setMaximumWidth(CMainFrame::PaneWidth(pane));
        if (spacer) label->setEnabled(false);
        panes[pane] = label;
        // Pane 1 alone has a stretch factor, so it takes up the spare width of the bar.
        bar->addPermanentWidget(label, pane == 1 ? 1 : 0);
    }
    // Menu prompts and "Ready" go to pane 0.
    connect(bar, &QStatusBar::messageChanged, this, [this](const QString& message) {
        // An empty message means the prompt has gone, so the frame's own text for the pane comes
        // back.
        panes[0]->setText(message.isEmpty() ? QString::fromLatin1(frame->GetPaneText(0).c_str()) : message);
    });
}

void MainFrameWidget::CreateCommands()
{
    // The menu table is flat: a popup entry opens a level and an end entry closes it. menus[depth]
    // is the menu being filled; a top-level popup goes into menus[1], a submenu of it into
    // menus[2]. Slot 0 stays null because the menu bar is no QMenu, so items and separators must
    // stand inside a popup, the ends must balance, and nesting may not go deeper than 7.
    QMenu* menus[8] = {};
    int depth = 0;
    for (const MenuEntry& entry : MAIN_MENU) {
        switch (entry.kind) {
            case MENU_POPUP:
                menus[depth + 1] = depth == 0 ? menuBar()->addMenu(QString::fromLatin1(entry.text))
                                              : menus[depth]->addMenu(QString::fromLatin1(entry.text));
                ++depth;
                // The menu pointer is copied into the handler now, since the array is local and
                // depth moves on.
                connect(menus[depth], &QMenu::aboutToShow, this, [this, menu = menus[depth]] { UpdateMenu(menu); });
                break;
            case MENU_END:
                --depth;
                break;
            case MENU_SEPARATOR:
                menus[depth]->addSeparator();
                break;
            case MENU_ITEM: {
                QAction* action = menus[depth]->addAction(QString::fromLatin1(entry.text));
                action->setData(entry.command);
                menu_texts[action] = QString::fromLatin1(entry.text);
                const uint32_t command = entry.command;
                connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
                // This item marks the place of the recent files: UpdateRecentFiles inserts the
                // real entries before it and hides it when there are some.
                if (command == RECENT_FIRST) recent_anchor = action;
                break;
            }
        }
    }
    // This action sits in no menu; adding it to the window is what makes its shortcut work. It
    // goes through close(), so the frame can still refuse.
    auto* exit = new QAction(this);
    exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(exit, &QAction::triggered, this, [this] { close(); });
    addAction(exit);
    auto* update_timer = new QTimer(this);
    connect(update_timer, &QTimer::timeout, this, [this] { UpdateToolbars(); });
    update_timer->start(UPDATE_PERIOD_MS);
    // Sets the buttons right at once instead of after the first timer tick.
    UpdateToolbars();
}

void MainFrameWidget::ApplyState(QAction* action, uint32_t command)
{
    CommandState state;
    // The window answers for its own commands here, matching the cases RunCommand keeps from the
    // frame.
    switch (command) {
        case ID_APP_EXIT:
        case ID_APP_ABOUT:
            state.enabled = true;
            break;
        case ID_VIEW_TOOLBAR:
        case ID_VIEW_STATUS_BAR:
            state.enabled = state.checkable = true;
            state.checked = command == ID_VIEW_STATUS_BAR ? statusBar()->isVisible()
                                                          : findChild<QToolBar*>("Toolbar128")->isVisible();
            break;
        default:
            state = frame->OnUpdateCommand(command);
            break;
    }
    action->setEnabled(state.enabled);
    // Qt ignores setChecked on an action that isn't checkable, so this comes first. Neither call
    // emits triggered, so updating a state doesn't run the command.
    action->setCheckable(state.checkable);
    if (state.checkable) action->setChecked(state.checked);
    const auto text = menu_texts.find(action);
    // A text from the frame replaces the item's text only while the frame supplies one. Toolbar
    // actions have no entry in menu_texts and then keep the text they have.
    if (state.text)
        action->setText(QString::fromLatin1(state.text));
    else if (text != menu_texts.end())
        action->setText(text->second);
}

void MainFrameWidget::UpdateMenu(QMenu* menu)
{
    // The recent entries are rebuilt before the loop, so that the new actions get their state in
    // the same pass.
    if (recent_anchor && menu == recent_anchor->parentWidget()) UpdateRecentFiles(menu);
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || action->menu() || !action->data().isValid()) continue;
        ApplyState(action, action->data().toUInt());
    }
}

void MainFrameWidget::UpdateRecentFiles(QMenu* menu)
{
    // The entries are rebuilt at each opening of the menu. The vector must be emptied after the
    // deletes, or the next opening would delete the same actions again.
    for (QAction* a : recent_actions) {
        menu->removeAction(a);
        delete a;
    }
    recent_actions.clear();
    const int count = recent_file_list.GetSize();
    recent_anchor->setVisible(count == 0);
    for (int i = 0; i < count; i++) {
        // The second file (i = 1) is labelled "&2 path" and sends RECENT_FIRST + 1. The path is
        // filled in last, so a "%1" inside it isn't taken for a placeholder.
        const QString label = QString("&%1 %2").arg(i + 1).arg(QString::fromLatin1(recent_file_list.Get(i).c_str()));
        auto* action = new QAction(label, menu);
        const uint32_t command = RECENT_FIRST + uint32_t(i);
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
        menu->insertAction(recent_anchor, action);
        recent_actions.push_back(action);
    }
}

void MainFrameWidget::UpdateToolbars()
{
    for (QAction* action : toolbar_actions) ApplyState(action, action->data().toUInt());
}

uint32_t MainFrameWidget::AcceleratorCommand(const QKeyEvent& event) const
{
    const int key = AcceleratorKey(event);
    const uint8_t modifiers = AcceleratorModifiers(event.modifiers());
    // The first pass compares virtual keys and needs exactly the same modifiers, so Ctrl+Shift+S
    // doesn't fire an entry for Ctrl+S. The first match in the table wins.
    uint32_t command = 0;
    for (const Accelerator& a : ACCELERATORS)
        if ((a.flags & ACCEL_VIRTKEY) && key >= 0 && a.key == key && (a.flags & ~ACCEL_VIRTKEY) == modifiers) {
            command = a.command;
            break;
        }
    const QString text = event.text();
    // The second pass compares the typed character, and only if no virtual key matched. Shift and
    // Control already shaped that character, so of the modifiers only Alt is compared.
    if (command == 0 && text.size() == 1)
        for (const Accelerator& a : ACCELERATORS)
            if (!(a.flags & ACCEL_VIRTKEY) && a.key == text.at(0).unicode() &&
                (a.flags & ACCEL_ALT) == (modifiers & ACCEL_ALT)) {
                command = a.command;
                break;
            }
    // A key whose command is disabled does nothing here and goes on to the window (menu mnemonics, views).
    return command != 0 && frame->OnUpdateCommand(command).enabled ? command : 0;
}

void MainFrameWidget::RunCommand(uint32_t command)
{
    switch (command) {
        case ID_APP_EXIT:
            // Leads to closeEvent, where the frame may still keep the window open.
            close();
            return;
        case ID_APP_ABOUT:
            AboutDlgWidget(this).exec();
            return;
        case ID_VIEW_TOOLBAR:
            for (QToolBar* bar : findChildren<QToolBar*>()) bar->setVisible(!bar->isVisible());
            return;
        case ID_VIEW_STATUS_BAR:
            statusBar()->setVisible(!statusBar()->isVisible());
            return;
        default:
            frame->OnCommand(command);
            // A command may change what others allow, so the buttons follow now rather than up to
            // 200 ms later.
            UpdateToolbars();
            return;
    }
}

void MainFrameWidget::CreateViews(COrthoView* top, COrthoView* front, COrthoView* left, CPerspectiveView* perspective)
{
    COrthoView* orthos[3] = {top, front, left};
    for (unsigned long v = 0; v < 4; ++v) {
        // Each widget gets one view and a null for the other kind: numbers 0 to 2 are
        // orthographic, 3 is the perspective view. Their window ids are 11 to 14.
        auto* widget = new ViewWidget(v < 3 ? orthos[v] : nullptr, v == 3 ? perspective : nullptr,
                                      FIRST_VIEW_WINDOW + v, splitter);
        widget->setObjectName(QString("View%1").arg(v));
        widget->on_geometry_changed = [this] { ScheduleRedraw(); };
        present->Register(widget->GetWindowId(), widget);
        views[v] = widget;
        int row = 0, column = 0;
        // The frame decides which pane a view number belongs in; the number itself is no grid
        // position.
        CMainFrame::PaneOfView(v, row, column);
        splitter->SetPane(row, column, widget);
    }
    // SetPane only stores the widgets, so they get their places here, once all four are in.
    splitter->Relayout();
}

void MainFrameWidget::ScheduleRedraw()
{
    // A layout change moves several views at once; the flag lets the first call queue the redraw
    // and the others drop out.
    if (redraw_scheduled) return;
    redraw_scheduled = true;
    QTimer::singleShot(0, this, [this] { RedrawNow(); });
}

void MainFrameWidget::RedrawNow()
{
    // Cleared before drawing, so a geometry change during the redraw can queue another one.
    redraw_scheduled = false;
    if (theInterface) theInterface->RedrawAllViews();
}

void MainFrameWidget::PaneTextChanged(int pane)
{
    // Also covers calls that come before CreateStatusBar has made the labels.
    if (pane >= 0 && pane < STATUS_PANE_COUNT && panes[pane])
        panes[pane]->setText(QString::fromLatin1(frame->GetPaneText(pane).c_str()));
}

void MainFrameWidget::TitleChanged()
{
    setWindowTitle(QString::fromLatin1(frame->GetTitle().c_str()));
}

RECT MainFrameWidget::GetFrameClientRect() const
{
    // Qt sizes are logical pixels and the frame wants device pixels: a width of 1000 at a ratio of
    // 1.5 gives 1500.
    const qreal dpr = devicePixelRatioF();
    return RECT{0, 0, int(std::lround(width() * dpr)), int(std::lround(height() * dpr))};
}

void MainFrameWidget::ApplySplitterLayout()
{
    splitter->Relayout();
}

void MainFrameWidget::SetActivePane(int row, int column)
{
    if (QWidget* pane = splitter->Pane(row, column)) pane->setFocus(Qt::OtherFocusReason);
}

void MainFrameWidget::ShowMinimized()
{
    showMinimized();
}

void MainFrameWidget::ShowMaximized()
{
    // Without a window manager nobody acts on the maximised state: take the screen's work area as well.
    if (QScreen* s = screen()) setGeometry(s->availableGeometry());
    showMaximized();
}

bool MainFrameWidget::ChooseColor(uint32_t& gdi_color, uint32_t* custom_colors)
{
    // custom_colors must hold 16 entries, the number of custom slots copied in and out.
    for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, FromGdi(custom_colors[i]));
    const QColor chosen = QColorDialog::getColor(FromGdi(gdi_color), this, QStringLiteral("Color"));
    // Copied back before the cancel test, so custom colours edited in the dialog are kept even
    // when no colour was chosen. A cancelled dialog returns an invalid colour and leaves gdi_color
    // as it was.
    for (int i = 0; i < 16; ++i) custom_colors[i] = ToGdi(QColorDialog::customColor(i));
    if (!chosen.isValid()) return false;
    gdi_color = ToGdi(chosen);
    return true;
}

void MainFrameWidget::closeEvent(QCloseEvent* event)
{
    if (!frame->OnClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool MainFrameWidget::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Tracked before the window test below, so the key state also follows presses made in
            // a dialog. An override is only an announcement of a press and isn't counted.
            if (event->type() == QEvent::KeyPress) qt::TrackKey(*key, true);
            // Keys reach the command table only in the main window, never while a dialog has them; they win
            // over menu mnemonics (Alt+E links, Alt+S smooths terrain), so the override takes them first.
            auto* target = qobject_cast<QWidget*>(watched);
            if (!target || target->window() != this || QApplication::activeModalWidget()) break;
            const uint32_t command = AcceleratorCommand(*key);
            if (command == 0) break;
            // Accepting the override makes Qt deliver the key as a normal press instead of a
            // shortcut. That press comes through here again and runs the command, so it runs once
            // per press.
            event->accept();
            if (event->type() == QEvent::KeyPress) RunCommand(command);
            return true;
        }
        case QEvent::KeyRelease:
            qt::TrackKey(*static_cast<QKeyEvent*>(event), false);
            break;
        case QEvent::ApplicationDeactivate:
            // Keys let go while another application is active send no release here and would
            // otherwise stay down.
            ReleaseAllKeys();
            break;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace bh::ui
