// The main window's widgets on Qt's offscreen platform: toolbars, status panes, splitter, keys and the
// present path from the controller's back buffer into the view widgets.

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "compiler/ProgressDlg.h"
#include "compiler/ui/ProgressDlgWidget.h"
#include "platform/DialogHost.h"
#include "platform/qt/QtDialogHost.h"
#include "platform/qt/QtPresentHost.h"
#include "platform/sw/SwSystem.h"
#include "renderer/gx.h"
#include "resources/Toolbars.h"
#include "scene/World.h"
#include "shell/Brackenhold2App.h"
#include "shell/Interface.h"
#include "shell/MainFrame.h"
#include "shell/OrthoView.h"
#include "shell/PerspectiveView.h"
#include "shell/ui/MainFrameWidget.h"
#include "shell/ui/SplitterWidget.h"
#include "shell/ui/ViewWidget.h"
#include "support/GlobalState.h"
#include "windows/SmallDialogs.h"
#include "windows/ui/SplashWndWidget.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Drives a real main window with four views over the software renderer and checks both directions:
// key, mouse and close events must change the controller's state, and controller changes must show
// in panes, splitter and pixels. The fixture builds the views, window and renderer, then
// initialises the controller; it takes the window down first. Deferred widget work is run with
// processEvents() before it is checked. Modal dialogs are answered by a zero-delay timer set
// before the blocking call, so its lambda runs inside the dialog's own event loop. The dialog host
// tests use no fixture and start the application themselves.
QApplication& Application()
{
    // QApplication keeps a reference to argc and the argv pointer for its whole life, so these
    // must be static and not locals.
    static int argc = 1;
    static char name[] = "bh_tests_gui";
    static char* argv[] = {name, nullptr};
    // Qt reads the platform name while QApplication is constructed, so the variable must be set
    // before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt's own objects must not outlive it at exit.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

class MainFrameWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No widget may be constructed before the QApplication exists.
        Application();
        // The present host is in place before InitRenderer() below starts the renderer, and the
        // window is built on the same host.
        bh::sw::SwSystem::Get().SetPresentHost(&present);
        frame = std::make_unique<CMainFrame>();
        top = std::make_unique<CTopView>(400, 300);
        front = std::make_unique<CFrontView>(400, 300);
        left = std::make_unique<CLeftView>(400, 300);
        perspective = std::make_unique<CPerspectiveView>();
        window = std::make_unique<bh::ui::MainFrameWidget>(frame.get(), &present);
        window->CreateViews(top.get(), front.get(), left.get(), perspective.get());
        window->resize(1000, 700);
        window->show();
        // A fatal failure here skips the test body, yet TearDown() still runs, so it has to cope
        // with a half-finished setup.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        const bh::sw::SwConfiguration& machine = bh::sw::SwSystem::Get().Configuration();
        // The renderer starts at the desktop size that the software system reports, not at the
        // window's 1000x700.
        ASSERT_EQ(CBrackenhold2App::InitRenderer(1, machine.desktop_width, machine.desktop_height), RENDERER_STARTED);
        theInterface->Init();
        theInterface->InitEditor();
        // Lets the layout and paint events raised by the initialisation run, so each test starts
        // from a settled window.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The window was given raw pointers to the frame and the four views, so it has to go
        // before them. The renderer is shut down last, when no view is left.
        window.reset();
        frame.reset();
        top.reset(), front.reset(), left.reset(), perspective.reset();
        gxEnd(0);
        gxRelease();
    }

    // Declared first, so the global state is set up before the other members are built and torn
    // down after they are gone.
    bh_test::GlobalState globals{bh_test::GlobalState::EMPTY};
    bh::qt::QtPresentHost present;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CTopView> top;
    std::unique_ptr<CFrontView> front;
    std::unique_ptr<CLeftView> left;
    std::unique_ptr<CPerspectiveView> perspective;
    std::unique_ptr<bh::ui::MainFrameWidget> window;
};

// Flattens a toolbar to its command numbers in display order, with 0 for a separator. The button
// tables are compared against this, so a separator entry there must carry command 0.
std::vector<uint32_t> ToolbarCommands(QToolBar* bar)
{
    std::vector<uint32_t> commands;
    for (QAction* a : bar->actions()) commands.push_back(a->isSeparator() ? 0 : a->data().toUInt());
    return commands;
}

TEST_F(MainFrameWidgetTest, ToolbarsCarryTheirButtonsInOrderWithImages)
{
    auto* main_bar = window->findChild<QToolBar*>("Toolbar128");
    auto* brush_bar = window->findChild<QToolBar*>("Toolbar191");
    ASSERT_NE(main_bar, nullptr);
    ASSERT_NE(brush_bar, nullptr);
    std::vector<uint32_t> expected;
    for (const ToolbarButton& b : MAIN_TOOLBAR) expected.push_back(b.command);
    // Whole vectors are compared, so a missing, extra or swapped button fails as well as a wrong
    // command.
    EXPECT_EQ(ToolbarCommands(main_bar), expected);
    expected.clear();
    for (const ToolbarButton& b : BRUSH_TOOLBAR) expected.push_back(b.command);
    EXPECT_EQ(ToolbarCommands(brush_bar), expected);
    for (QToolBar* bar : {main_bar, brush_bar})
        for (QAction* a : bar->actions()) {
            if (a->isSeparator()) continue;
            const QImage image = a->icon().pixmap(16, 16).toImage();
            int drawn = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) drawn += qAlpha(image.pixel(x, y)) > 0;
            // An action without an icon gives an empty image and a count of 0. The threshold also
            // rejects a picture that is almost wholly transparent.
            EXPECT_GT(drawn, 10) << a->text().toStdString();
        }
}

TEST_F(MainFrameWidgetTest, TheStatusBarShowsTheControllersThirteenPanes)
{
    for (int pane = 0; pane < STATUS_PANE_COUNT; ++pane) {
        ASSERT_NE(window->Pane(pane), nullptr);
        EXPECT_GE(window->Pane(pane)->minimumWidth(), CMainFrame::PaneWidth(pane));
    }
    // The grid size is set directly on the controller, so the pane follows only once SetInfoText()
    // writes the text: 32 becomes "G: 32".
    theInterface->grid_size = 32;
    theInterface->SetInfoText();
    EXPECT_EQ(window->Pane(9)->text(), QStringLiteral("G: 32  Z: 1  R: 1"));
    theInterface->SelectionLock();
    EXPECT_EQ(window->Pane(11)->text(), QStringLiteral("LOCK"));
    EXPECT_EQ(window->Pane(7)->text(), QStringLiteral("Brushes: 0   Entities: 0"));
}

TEST_F(MainFrameWidgetTest, FunctionKeysAndWChangeTheSplitterLayout)
{
    bh::ui::ViewWidget* top_widget = window->View(0);
    // Taken before the first key as the reference for the return to four views.
    const QSize quarter = top_widget->size();
    QTest::keyClick(window.get(), Qt::Key_F2);
    QApplication::processEvents();
    EXPECT_TRUE(theInterface->full_view);
    EXPECT_EQ(top_widget->size(), window->Splitter()->size());
    // The hidden view may keep a sliver: the area limit admits 1x1 or 1x3 pixels as well as
    // nothing at all.
    EXPECT_LT(window->View(3)->width() * window->View(3)->height(), 4);
    QTest::keyClick(window.get(), Qt::Key_W);
    QApplication::processEvents();
    EXPECT_FALSE(theInterface->full_view);
    EXPECT_EQ(top_widget->size(), quarter);
    // One pixel of tolerance, since an odd width cannot be split into two equal halves.
    EXPECT_NEAR(window->View(3)->width(), top_widget->width(), 1);
}

TEST_F(MainFrameWidgetTest, EachViewWidgetShowsExactlyItsRectangleOfTheBackBuffer)
{
    // Only requests the redraw; the pixels are drawn and handed to the widgets when the events are
    // processed.
    window->ScheduleRedraw();
    QApplication::processEvents();
    for (unsigned long v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        bh::ui::ViewWidget* widget = window->View(v);
        const RECT r = widget->GetWindowRect();
        // The view's rectangle is in main window coordinates, so the widget's origin is mapped
        // there before the two are compared.
        const QPoint origin = widget->mapTo(window.get(), QPoint(0, 0));
        EXPECT_EQ(r.left, origin.x());
        EXPECT_EQ(r.Width(), widget->width());
        const QImage& shown = widget->Shown();
        ASSERT_EQ(shown.width(), r.Width());
        ASSERT_EQ(shown.height(), r.Height());
        // The back buffer is read only between this lock and the unlock below. Mismatches are
        // counted instead of asserted inside the loops, so no early return can leave the buffer
        // locked.
        ASSERT_EQ(gxLockBuffer(BT_BACK), 0);
        int mismatches = 0;
        // Samples every fifth column of every seventh row: a 490x300 view gives 98 x 43 = 4214
        // comparisons.
        for (int y = 0; y < shown.height(); y += 7)
            for (int x = 0; x < shown.width(); x += 5) {
                unsigned char red, green, blue;
                gxGetBuffer(uint32_t(r.left + x), uint32_t(r.top + y), red, green, blue);
                // The mask drops the image's alpha byte, which the buffer's three channels do not
                // have. Red 200 alone packs to 0xC80000.
                mismatches += (shown.pixel(x, y) & 0xFFFFFF) != ((uint32_t(red) << 16) | (green << 8) | blue);
            }
        ASSERT_EQ(gxUnlockBuffer(), 0);
        EXPECT_EQ(mismatches, 0);
    }
}

TEST_F(MainFrameWidgetTest, MovingTheMouseIntoAViewMakesItActiveAndPanningMovesIt)
{
    bh::ui::ViewWidget* front_widget = window->View(1);
    QTest::mouseMove(front_widget, QPoint(50, 50));
    QApplication::processEvents();
    EXPECT_EQ(theInterface->active_view, 1u);
    // Read after the view became active, so the difference below comes from the drag alone.
    const CPoint before = front->viewinfo.view_position;
    QTest::mousePress(front_widget, Qt::MiddleButton, {}, QPoint(50, 50));
    // Built by hand so that the event reports the middle button as held, while its own button is
    // none, as for any move.
    QMouseEvent move(QEvent::MouseMove, QPointF(70, 40), front_widget->mapToGlobal(QPointF(70, 40)), Qt::NoButton,
                     Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(front_widget, &move);
    QApplication::processEvents();
    QTest::mouseRelease(front_widget, Qt::MiddleButton, {}, QPoint(70, 40));
    // The position moves against the drag on both axes: from (50,50) to (70,40) the mouse goes by
    // (20,-10), so x falls by 20 and y rises by 10.
    EXPECT_EQ(front->viewinfo.view_position.x, before.x - 20);
    EXPECT_EQ(front->viewinfo.view_position.y, before.y + 10);
}

TEST_F(MainFrameWidgetTest, CancelInTheCloseQuestionKeepsTheWindowOpen)
{
    ScriptedDialogHost dialogs;
    dialogs.QueueMessageBoxAnswer(IDCANCEL);
    // An unsaved project is what makes the close ask. The flag is still set after Cancel, so the
    // second close asks again and takes the queued IDNO.
    theInterface->project_file_need_save = 1;
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(dialogs.asked.size(), 1u);
    dialogs.QueueMessageBoxAnswer(IDNO);
    EXPECT_TRUE(window->close());
    // A completed close leaves no controller, so nothing after this point in a test may use
    // theInterface.
    EXPECT_EQ(theInterface, nullptr);
}

TEST_F(MainFrameWidgetTest, TheWindowDoesNotCloseWhileACompileHoldsItStill)
{
    // As a compile runs: its window open, the main window held disabled, the controller marked busy.
    bh::ui::QtProgressHost host;
    CProgressDlg::OpenCompileWindow();
    theInterface->compilation_active = 1;
    // Opening the compile window must have disabled the main window; otherwise the refusals below
    // would not cover the disabled case.
    ASSERT_FALSE(window->isEnabled());
    // The close request of the window system's close button, which reaches a disabled window.
    QCloseEvent request;
    QApplication::sendEvent(window.get(), &request);
    // A new QCloseEvent counts as accepted, so a false here proves that the window's handler saw
    // the event and refused it.
    EXPECT_FALSE(request.isAccepted());
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(theInterface, nullptr);
    // The busy mark is cleared and the compile window destroyed before the last close, which shows
    // that the refusal ends with the compile.
    theInterface->compilation_active = 0;
    CProgressDlg::DestroyCompileWindow();
    ASSERT_TRUE(window->isEnabled());
    EXPECT_TRUE(window->close());
    EXPECT_EQ(theInterface, nullptr);
}

TEST(QtDialogHostTest, TheCopyDialogAsksForANumberOfCopiesFromOneTo30000)
{
    Application();
    bh::qt::QtDialogHost host(nullptr);
    struct Case {
        int typed;
        bool accept;
        int answer;
        const char* count;
    };
    // The last row types 7 and cancels: the count stays at "1", so a typed number reaches the
    // dialog object only through OK.
    const Case cases[] = {{4, true, IDOK, "4"}, {30000, true, IDOK, "30000"}, {7, false, IDCANCEL, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Queued before DoModal(), which does not return until the dialog ends. Capturing c by
        // reference is sound because the lambda runs within that call.
        QTimer::singleShot(0, [&c] {
            auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(input, nullptr);
            EXPECT_EQ(input->intMinimum(), 1);
            EXPECT_EQ(input->intMaximum(), 30000);
            input->setIntValue(c.typed);
            c.accept ? input->accept() : input->reject();
        });
        CCopyDlg dialog;
        EXPECT_EQ(host.DoModal(dialog), c.answer);
        EXPECT_EQ(dialog.m_copy_count, c.count);
    }
}

TEST(QtDialogHostTest, TheObjectIdPromptTakesTheTypedTextAndTheSummaryShowsItsText)
{
    Application();
    bh::qt::QtDialogHost host(nullptr);
    const struct {
        const char* typed;
        bool accept;
        int answer;
        const char* kept;
    } cases[] = {{"42", true, IDOK, "42"}, {" 9 ", true, IDOK, " 9 "}, {"7", false, IDCANCEL, ""}};
    // The row " 9 " keeps both blanks, so the host must not trim. A cancelled prompt passes on
    // nothing of what was typed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QTimer::singleShot(0, [&c] {
            auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(input, nullptr);
            EXPECT_EQ(input->windowTitle(), QStringLiteral("Get object ID"));
            input->setTextValue(QString::fromUtf8(c.typed));
            c.accept ? input->accept() : input->reject();
        });
        DlgObjectID dialog;
        EXPECT_EQ(host.DoModal(dialog), c.answer);
        EXPECT_EQ(dialog.m_obj_id, c.kept) << "the text as typed: the caller reads it";
    }
    // Filled inside the modal loop and checked after it, when the dialog has already been closed.
    QString shown;
    QTimer::singleShot(0, [&shown] {
        QWidget* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Summary info"));
        auto* text = window->findChild<QPlainTextEdit*>();
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->isReadOnly());
        shown = text->toPlainText();
        static_cast<QDialog*>(window)->accept();
    });
    DlgSummary summary("BRUSHES - total: 3\r\n");
    EXPECT_EQ(host.DoModal(summary), IDOK);
    // Only the start is compared, so the check does not depend on how the text box treats the
    // trailing "\r\n".
    EXPECT_TRUE(shown.startsWith(QStringLiteral("BRUSHES - total: 3")));
}

}  // namespace

namespace {

// Help > About shows the splash picture in a modal dialog, which a left click anywhere in it closes.
TEST_F(MainFrameWidgetTest, TheAboutBoxShowsTheSplashPictureAndALeftClickClosesIt)
{
    QAction* about = nullptr;
    // The action is found by its exact menu text, ampersand included, so renaming the menu entry
    // fails the assertion below.
    for (QAction* action : window->findChildren<QAction*>())
        if (action->text() == QStringLiteral("&About Brackenhold 2000...")) about = action;
    ASSERT_NE(about, nullptr);
    bool seen = false, still_open = true;
    // trigger() blocks while the box is open, so the inspection and both clicks are queued first.
    // The flag seen proves that they ran.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName(), QStringLiteral("AboutDlg"));
        const QLabel* picture = box->findChild<QLabel*>(QStringLiteral("AboutPicture"));
        ASSERT_NE(picture, nullptr);
        // Image equality takes the pixel format into account, so both sides are brought to RGB32
        // first.
        EXPECT_EQ(picture->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
                  bh::ui::SplashPicture().convertToFormat(QImage::Format_RGB32));
        seen = true;
        // A right click leaves it; a left click on the picture closes it.
        QTest::mouseClick(box, Qt::RightButton, {}, picture->geometry().center());
        // Sampled between the two clicks: after the left click the box is closed whichever button
        // did it.
        still_open = box->isVisible();
        QTest::mouseClick(box, Qt::LeftButton, {}, picture->geometry().center());
    });
    about->trigger();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(still_open);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
