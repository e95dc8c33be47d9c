// The compile's windows on Qt's offscreen platform: the "Map Compilation" window's Stop and Close and how it
// holds the other windows still while the compile runs, and the "Problem solver" window's double-click.

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "compiler/ProblemSolver.h"
#include "compiler/ProgressDlg.h"
#include "compiler/ui/ProblemsDlgWidget.h"
#include "compiler/ui/ProgressDlgWidget.h"
#include "objects/Brush.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "support/GlobalState.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the compile's progress window and the problem window through real Qt events, with no
// display needed. The fixture shows a plain label as the main window, and a test makes its host
// before the dialog opens, so that the host can hand out the widget to click. Input goes in
// through the widget, and the result is read from both the widget and the objects behind it: the
// dialog, the scene and the controller. The dialogs are reached through globals, so TearDown
// destroys the compile window after each test.
QApplication& Application()
{
    // QApplication keeps references to argc and argv for its whole life, so they must be static
    // and not locals.
    static int argc = 1;
    static char name[] = "bh_tests_gui";
    static char* argv[] = {name, nullptr};
    // The platform plugin is chosen in the QApplication constructor; set any later, the variable
    // has no effect.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // One instance serves every test of the process. It is never deleted, so nothing of Qt is torn
    // down by static destruction.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

class CompileWindowsTest : public bh_test::GlobalStateTest {
protected:
    void SetUp() override
    {
        // Qt ends the program when a widget is made before the application exists.
        Application();
        main_window = std::make_unique<QLabel>(QStringLiteral("main window"));
        main_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main_window.get()));
    }
    // Also runs when an ASSERT left the test early. After a test that passed, no compile window is
    // open here, so the call must accept that.
    void TearDown() override { CProgressDlg::DestroyCompileWindow(); }

    std::unique_ptr<QLabel> main_window;
};

TEST_F(CompileWindowsTest, StopIsPressedOnceAndCloseHidesTheWindowOnlyAfterTheCompile)
{
    bh::ui::QtProgressHost host;
    CProgressDlg* dlg = CProgressDlg::OpenCompileWindow();
    bh::ui::ProgressDlgWidget* window = host.WidgetOf(dlg);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Map Compilation"));
    EXPECT_FALSE(main_window->isEnabled());  // nothing but the progress window takes commands now

    dlg->AddText("Building Octal Tree...\r\n");
    dlg->InitProgress(4);
    dlg->IncrementProgress(3);
    // The "\r\n" passed in must come out as one line break, not as two or as a stray "\r".
    EXPECT_EQ(window->TextControl()->toPlainText(), QStringLiteral("Building Octal Tree...\n"));
    EXPECT_EQ(window->ProgressBar()->maximum(), 4);
    EXPECT_EQ(window->ProgressBar()->value(), 3);

    // While the compile runs, the Close button, Esc and the window system's close are all tried,
    // and none may hide the window.
    EXPECT_FALSE(window->CloseButton()->isEnabled());
    QTest::keyClick(window, Qt::Key_Escape);  // Esc while running: the window stays
    window->close();                          // and so does the window system's close button
    EXPECT_TRUE(window->isVisible());

    QTest::mouseClick(window->StopButton(), Qt::LeftButton);
    EXPECT_EQ(dlg->CompilationCancelled(), 1);
    EXPECT_FALSE(window->StopButton()->isEnabled());
    QTest::mouseClick(window->StopButton(), Qt::LeftButton);  // disabled: no second press
    EXPECT_EQ(dlg->CompilationCancelled(), 1);

    // Finish() alone gives the main window back, before Close is pressed.
    dlg->Finish();
    EXPECT_TRUE(main_window->isEnabled());
    EXPECT_TRUE(window->CloseButton()->isEnabled());
    QTest::mouseClick(window->CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    // Close only hides: the dialog object still answers here and lives until
    // DestroyCompileWindow().
    EXPECT_FALSE(dlg->IsVisible());

    CProgressDlg::DestroyCompileWindow();  // a failed compile's window goes at once, with its widget
    // dlg is now just a key for the lookup and must not be dereferenced any more.
    EXPECT_EQ(host.WidgetOf(dlg), nullptr);
    EXPECT_EQ(progress_dlg, nullptr);
}

// The path without Finish(): destroying the window must itself enable the main window again.
TEST_F(CompileWindowsTest, TheMainWindowComesBackWhenAFailedCompileDestroysItsWindow)
{
    bh::ui::QtProgressHost host;
    CProgressDlg::OpenCompileWindow();
    EXPECT_FALSE(main_window->isEnabled());
    CProgressDlg::DestroyCompileWindow();
    EXPECT_TRUE(main_window->isEnabled());
}

TEST_F(CompileWindowsTest, DoubleClickingAProblemSelectsItsObjectInTheScene)
{
    World& scene = globals.Scene();
    // A cube of side 16: the first four corners have y = 16, the last four y = 0 in the same
    // order, and the pivot is its centre.
    _D3DVECTOR box[8] = {{0, 16, 16}, {16, 16, 16}, {16, 16, 0}, {0, 16, 0},
                         {0, 0, 16},  {16, 0, 16},  {16, 0, 0},  {0, 0, 0}};
    _D3DVECTOR pivot = {8, 8, 8};
    _D3DCOLORVALUE color = {1, 1, 1, 1};
    uint32_t segments = 4;
    Brush* portal =
        new Brush(BRUSH_PORTAL, box, pivot, color, segments, 0, nullptr, nullptr, nullptr, 0, 1.0f, nullptr);
    // Cleared so that the 1 read at the end can only come from the double-click.
    portal->is_selected = 0;
    ASSERT_TRUE(scene.AddBrush(portal));
    // The problem entry names the portal by its object ID, so the ID must be generated before
    // AddPortalInfo() is called.
    portal->GenerateNewObjectID();
    problem_solver->AddPortalInfo(static_cast<int>(portal->GetObjectID()), 0, 3, 77);

    bh::ui::QtProblemsHost host;
    ASSERT_EQ(problem_solver->ShowProblems(), 1);
    bh::ui::ProblemsDlgWidget* window = host.LastWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Problem solver"));
    QTreeWidget* tree = window->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Portal #%1 - [N]").arg(portal->GetObjectID()));

    auto double_click = [tree](QTreeWidgetItem* item) {
        // visualItemRect() answers in viewport coordinates, so the events go to tree->viewport()
        // and not to the tree.
        const QPoint at = tree->visualItemRect(item).center();
        // A press first, as a person's double-click starts with one: the view acts on the item pressed.
        QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    // Tried first, while nothing is selected, so that a count of 0 proves this row selects
    // nothing.
    double_click(window->ItemOf(2));  // "Cell #3": nothing happens
    EXPECT_EQ(scene.GetBrushSelectionCount(), 0);
    double_click(window->ItemOf(0));
    ASSERT_EQ(scene.GetBrushSelectionCount(), 1);
    EXPECT_EQ(scene.GetBrushSelection()->GetItem(0), 0);
    EXPECT_EQ(portal->is_selected, 1);
    EXPECT_EQ(globals.Controller().GetEditorState(), 3u);

    QTest::mouseClick(window->findChild<QPushButton*>(), Qt::LeftButton);  // "OK" closes (and deletes) it
    // No event loop runs here to carry out the deferred delete, so it is forced; until then the
    // window object would still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host.LastWindow(), nullptr);
}

}  // namespace
