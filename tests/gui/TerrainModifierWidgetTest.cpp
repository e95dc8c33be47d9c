// The terrain modifier window on Qt's offscreen platform: opened by the controller's tool switch, it shows
// the controller's settings, stores what is typed, chosen or ticked at once, refuses out-of-range numbers
// with the range message, follows a refill, hides on Enter and Escape and goes when the tool is switched off.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "gui/OffscreenApplication.h"
#include "platform/DialogHost.h"
#include "shell/Interface.h"
#include "support/GlobalState.h"
#include "windows/TerrainDlg.h"
#include "windows/ui/TerrainModifierWidget.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TerrainModifierWidgetTest : public bh_test::GlobalStateTest {
protected:
    void SetUp() override
    {
        bh_test::OffscreenApplication();
        main_window = std::make_unique<QWidget>();
        bh::ui::RegisterTerrainModifierWindow(main_window.get());
    }
    void TearDown() override { terrain_modifier_window_opener = nullptr; }
    // Replaces an edit's text by typing `text` into it, as a person does.
    static void Retype(QLineEdit* edit, const char* text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    CInterface& c = globals.Controller();
    ScriptedDialogHost host;
    std::unique_ptr<QWidget> main_window;
};

TEST_F(TerrainModifierWidgetTest, TheWindowShowsAndStoresTheSettingsAndGoesWithTheTool)
{
    c.terrain_modifier = TERRAIN_MODIFIER{TERRAIN_MODIFIER_NOISE, 100.5f, 3.0f, 12, 0};
    c.EnableTerrainModifier(true);
    ASSERT_NE(c.terrain_modifier_dlg, nullptr);
    auto* w = main_window->findChild<bh::ui::TerrainModifierWidget*>();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Terrain Modifier"));
    ASSERT_EQ(w->TypeList()->count(), 5);
    EXPECT_EQ(w->TypeList()->itemText(4), QStringLiteral("DECORATE"));
    EXPECT_EQ(w->TypeList()->currentText(), QStringLiteral("NOISE"));
    EXPECT_EQ(w->RadiusEdit()->text(), QStringLiteral("100.5"));
    EXPECT_EQ(w->IntensityEdit()->text(), QStringLiteral("3"));
    EXPECT_EQ(w->DensityEdit()->text(), QStringLiteral("12"));
    EXPECT_FALSE(w->CollapseBox()->isChecked());

    // Typed numbers are stored with every key; 9000 is refused and the last good radius stays.
    Retype(w->RadiusEdit(), "300");
    EXPECT_EQ(c.terrain_modifier.radius, 300.0f);
    EXPECT_TRUE(host.asked.empty()) << "an emptied edit asks nothing";
    Retype(w->RadiusEdit(), "9000");
    EXPECT_EQ(c.terrain_modifier.radius, 900.0f);
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].text, "Please enter a number between 0 and 8192.");
    Retype(w->IntensityEdit(), "7.25");
    EXPECT_EQ(c.terrain_modifier.intensity, 7.25f);
    Retype(w->DensityEdit(), "12.7");
    EXPECT_EQ(c.terrain_modifier.density, 12);
    // The type by the keyboard, the box by a click.
    w->TypeList()->setFocus();
    QTest::keyClick(w->TypeList(), Qt::Key_Down);
    EXPECT_EQ(c.terrain_modifier.type, TERRAIN_MODIFIER_SMOOTH);
    QTest::mouseClick(w->CollapseBox(), Qt::LeftButton);
    EXPECT_EQ(c.terrain_modifier.collapse, 1);
    EXPECT_EQ(c.terrain_modifier.radius, 900.0f) << "each change stores the whole record";

    // The mouse wheel changed the settings: the refill shows them.
    c.terrain_modifier.radius = 40.0f;
    c.terrain_modifier.type = TERRAIN_MODIFIER_FLATTEN;
    c.terrain_modifier_dlg->SetCurrentParameters();
    EXPECT_EQ(w->RadiusEdit()->text(), QStringLiteral("40"));
    EXPECT_EQ(w->TypeList()->currentText(), QStringLiteral("FLATTEN"));
    EXPECT_EQ(c.terrain_modifier.type, TERRAIN_MODIFIER_FLATTEN) << "a refill stores nothing back";

    // Enter and Escape hide the window; the tool stays on.
    QTest::keyClick(w->RadiusEdit(), Qt::Key_Return);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(c.editor_state, ES_TERRAIN);
    w->show();
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_NE(c.terrain_modifier_dlg, nullptr);

    QPointer<bh::ui::TerrainModifierWidget> watched(w);
    c.Cancel();
    EXPECT_EQ(c.terrain_modifier_dlg, nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull()) << "the window goes with its model";
    EXPECT_EQ(c.terrain_modifier.radius, 40.0f);
}

}  // namespace
