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
#include "resources/Toolbars.h"
#include "shell/Interface.h"
#include "shell/OrthoView.h"
#include "shell/PerspectiveView.h"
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

// Commands this build carries out; the other buttons stay disabled until their commands exist.
bool IsBuilt(uint32_t command)
{
    return command == CMD_COMPILE || command == CMD_GAMEMODE || command == CMD_MULTISELECT;
}

QColor FromGdi(uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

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
    qApp->installEventFilter(this);
    TitleChanged();
}

MainFrameWidget::~MainFrameWidget()
{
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
            if (buttons[i].command == 0) {
                bar->addSeparator();
                continue;
            }
            const uint32_t command = buttons[i].command;
            QAction* action =
                bar->addAction(ToolbarIcon(command, ICON_SIZE, dpr), QString::fromLatin1(buttons[i].tooltip));
            action->setData(command);
            action->setStatusTip(QString::fromLatin1(buttons[i].tooltip));
            action->setEnabled(IsBuilt(command));
            if (command == CMD_MULTISELECT) action->setCheckable(true);
            connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
        }
    };
    QToolBar* main_bar = addToolBar(QStringLiteral("Main"));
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
        bar->addPermanentWidget(label, pane == 1 ? 1 : 0);
    }
    // Menu prompts and "Ready" go to pane 0.
    connect(bar, &QStatusBar::messageChanged, this, [this](const QString& message) {
        panes[0]->setText(message.isEmpty() ? QString::fromLatin1(frame->GetPaneText(0).c_str()) : message);
    });
}

void MainFrameWidget::CreateCommands()
{
    struct Key {
        QKeySequence key;
        uint32_t command;
    };
    const Key keys[] = {{QKeySequence(Qt::Key_W), CMD_AUTOCENTER}, {QKeySequence(Qt::Key_F1), CMD_VIEW1},
                        {QKeySequence(Qt::Key_F2), CMD_VIEW1 + 1}, {QKeySequence(Qt::Key_F3), CMD_VIEW1 + 2},
                        {QKeySequence(Qt::Key_F4), CMD_VIEW1 + 3}, {QKeySequence(Qt::Key_F7), CMD_COMPILE},
                        {QKeySequence(Qt::Key_F10), CMD_GAMEMODE}};
    for (const Key& k : keys) {
        auto* action = new QAction(this);
        action->setShortcut(k.key);
        action->setShortcutContext(Qt::WindowShortcut);
        const uint32_t command = k.command;
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
        addAction(action);
    }
    // The perspective view's orbit commands reach it while it is the active view.
    const struct {
        QKeySequence key;
        void (CPerspectiveView::*handler)();
    } orbit[] = {{QKeySequence(Qt::Key_Q), &CPerspectiveView::OnCameraRotation},
                 {QKeySequence(Qt::Key_Left), &CPerspectiveView::OnRotateLeft},
                 {QKeySequence(Qt::Key_Right), &CPerspectiveView::OnRotateRight},
                 {QKeySequence(Qt::Key_Up), &CPerspectiveView::OnRotateUp},
                 {QKeySequence(Qt::Key_Down), &CPerspectiveView::OnRotateDown}};
    for (const auto& o : orbit) {
        auto* action = new QAction(this);
        action->setShortcut(o.key);
        auto handler = o.handler;
        connect(action, &QAction::triggered, this, [handler] {
            if (theInterface && thePerspectiveView && theInterface->active_view == 3) (thePerspectiveView->*handler)();
        });
        addAction(action);
    }

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(exit, &QAction::triggered, this, [this] { close(); });
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    const char* const full_views[] = {"&Perspective view\tF1", "&Top view\tF2", "&Left view\tF3", "&Front view\tF4"};
    for (int i = 0; i < 4; ++i) {
        const uint32_t command = CMD_VIEW1 + uint32_t(i);
        connect(view->addAction(QString::fromLatin1(full_views[i])), &QAction::triggered, this,
                [this, command] { RunCommand(command); });
    }
    connect(view->addAction(QStringLiteral("&Four views\tW")), &QAction::triggered, this,
            [this] { RunCommand(CMD_AUTOCENTER); });
    QMenu* settings = menuBar()->addMenu(QStringLiteral("&Settings"));
    connect(settings->addAction(QStringLiteral("&3D view background colour...")), &QAction::triggered, this,
            [this] { RunCommand(CMD_3DVIEW_BGCOLOR); });
    connect(settings->addAction(QStringLiteral("&Wire view background colour...")), &QAction::triggered, this,
            [this] { RunCommand(CMD_WIREVIEW_BGCOLOR); });
}

void MainFrameWidget::RunCommand(uint32_t command)
{
    switch (command) {
        case CMD_AUTOCENTER:
            frame->OnAutocenter();
            break;
        case CMD_VIEW1:
            frame->OnView1();
            break;
        case CMD_VIEW1 + 1:
            frame->OnView2();
            break;
        case CMD_VIEW1 + 2:
            frame->OnView3();
            break;
        case CMD_VIEW1 + 3:
            frame->OnView4();
            break;
        case CMD_COMPILE:
            frame->OnCompile();
            break;
        case CMD_GAMEMODE:
            frame->OnGamemode();
            break;
        case CMD_MULTISELECT:
            frame->OnMultiselect();
            break;
        case CMD_3DVIEW_BGCOLOR:
            frame->OnSet3dviewbgcolor();
            break;
        case CMD_WIREVIEW_BGCOLOR:
            frame->OnSetWireviewbgcolor();
            break;
        default:
            break;
    }
}

void MainFrameWidget::CreateViews(COrthoView* top, COrthoView* front, COrthoView* left, CPerspectiveView* perspective)
{
    COrthoView* orthos[3] = {top, front, left};
    for (unsigned long v = 0; v < 4; ++v) {
        auto* widget = new ViewWidget(v < 3 ? orthos[v] : nullptr, v == 3 ? perspective : nullptr,
                                      FIRST_VIEW_WINDOW + v, splitter);
        widget->setObjectName(QString("View%1").arg(v));
        widget->on_geometry_changed = [this] { ScheduleRedraw(); };
        present->Register(widget->GetWindowId(), widget);
        views[v] = widget;
        int row = 0, column = 0;
        CMainFrame::PaneOfView(v, row, column);
        splitter->SetPane(row, column, widget);
    }
    splitter->Relayout();
}

void MainFrameWidget::ScheduleRedraw()
{
    if (redraw_scheduled) return;
    redraw_scheduled = true;
    QTimer::singleShot(0, this, [this] { RedrawNow(); });
}

void MainFrameWidget::RedrawNow()
{
    redraw_scheduled = false;
    if (theInterface) theInterface->RedrawAllViews();
}

void MainFrameWidget::PaneTextChanged(int pane)
{
    if (pane >= 0 && pane < STATUS_PANE_COUNT && panes[pane])
        panes[pane]->setText(QString::fromLatin1(frame->GetPaneText(pane).c_str()));
}

void MainFrameWidget::TitleChanged()
{
    setWindowTitle(QString::fromLatin1(frame->GetTitle().c_str()));
}

RECT MainFrameWidget::GetFrameClientRect() const
{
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
    for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, FromGdi(custom_colors[i]));
    const QColor chosen = QColorDialog::getColor(FromGdi(gdi_color), this, QStringLiteral("Color"));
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
        case QEvent::KeyPress:
            qt::TrackKey(*static_cast<QKeyEvent*>(event), true);
            break;
        case QEvent::KeyRelease:
            qt::TrackKey(*static_cast<QKeyEvent*>(event), false);
            break;
        case QEvent::ApplicationDeactivate:
            ReleaseAllKeys();
            break;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace bh::ui
