// The script editor on Qt's offscreen platform: Ctrl+Tab completes the word at the caret at the next tick and
// inserts no tab; plain Tab leaves the box; OK hands the script back with "\r\n" line ends.

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

#include "entities/ScriptDialog.h"
#include "entities/ScriptSyntax.h"
#include "entities/ui/ScriptDialogWidget.h"
#include "gui/OffscreenApplication.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

class ScriptDialogWidgetTest : public bh_test::GlobalStateTest {
protected:
    void SetUp() override
    {
        bh_test::OffscreenApplication();
        std::ofstream("syntax.def")
            << "#OpenDoor\n{\n\tdoor = Object, d, \"Door\";\n}\n#Wait\n{\n\ts = Float, 1, \"S\";\n}\n";
        syntax = std::make_unique<CScriptSyntax>("syntax.def");
        model.SetScriptSyntax(syntax.get());
        model.SetScript("Wait 1\r\nOpe");
        window = std::make_unique<bh::ui::ScriptDialogWidget>(model, nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        box = window->ScriptBox();
        box->setFocus();
        QTextCursor end = box->textCursor();
        end.movePosition(QTextCursor::End);
        box->setTextCursor(end);
    }
    void TearDown() override { window.reset(); }

    bh_test::TempDir dir;
    std::unique_ptr<CScriptSyntax> syntax;
    CScriptDialog model;
    std::unique_ptr<bh::ui::ScriptDialogWidget> window;
    QPlainTextEdit* box = nullptr;
};

TEST_F(ScriptDialogWidgetTest, CtrlTabCompletesTheCommandWordAtTheNextTick)
{
    ASSERT_TRUE(box->hasFocus());
    QTest::keyClick(box, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("Wait 1\nOpe"));  // nothing before the tick, and no tab
    window->Tick();
    EXPECT_EQ(box->toPlainText(), QStringLiteral("Wait 1\nOpenDoor "));
    EXPECT_TRUE(box->hasFocus());
}

TEST_F(ScriptDialogWidgetTest, PlainTabMovesTheFocusAndOkGivesTheScriptBack)
{
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_FALSE(box->hasFocus());
    EXPECT_FALSE(box->toPlainText().contains('\t'));
    box->setPlainText(QStringLiteral("Wait 2\nWait 3"));
    window->accept();
    EXPECT_EQ(model.GetScript(), "Wait 2\r\nWait 3");
}

}  // namespace
