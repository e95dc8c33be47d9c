/*
 * Drives a TextureDlg directly, with no surface picked: each test calls the page's handlers and
 * then reads its public fields. A mapping value can be held as a number (t_), a shown text (m_)
 * and a spin position (spin_), and the tests pin down where these agree and where they differ on
 * purpose, as when a text drops the fraction its number keeps. The updating flag is shared by the
 * spin, edit and check handlers, which leave the mapping alone while it is set. The last test
 * needs a console registered in the global controller before it sends keys.
 */
#include "windows/TextureDlg.h"

#include "platform/WindowMessages.h"
#include "shell/Interface.h"
#include "support/GlobalState.h"
#include "windows/Console.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextureMappingTest, RotationWrapsAndSnapsToRightAngles)
{
    struct Case {
        float from, change;
        unsigned char snap;
        float want;
        const char* text;
    };
    // The result stays from 0 up to but not including 360: 359 + 1 gives 0 and 0 - 1 gives 359.
    // With snap set it ends on the lower right angle: 45 + 90 is 135 and gives 90, 10 - 90 wraps
    // to 280 and gives 270. A change of 0 still snaps, so 200 becomes 180. The text drops the
    // fraction, so 0.75 shows as 0.
    const Case cases[] = {
        {359.0f, 1.0f, 0, 0.0f, "0"},      {0.0f, -1.0f, 0, 359.0f, "359"}, {45.0f, 90.0f, 1, 90.0f, "90"},
        {10.0f, -90.0f, 1, 270.0f, "270"}, {0.5f, 720.25f, 0, 0.75f, "0"},  {200.0f, 0.0f, 1, 180.0f, "180"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        TextureDlg page;
        page.t_rotation = c.from;
        page.ChangeRotation(c.change, c.snap);
        EXPECT_FLOAT_EQ(page.t_rotation, c.want);
        EXPECT_EQ(page.m_rotation, c.text);
        // Were the flag left at 1, later spin steps and typed texts would be ignored.
        EXPECT_EQ(page.updating, 0);
    }
}

TEST(TextureMappingTest, FitCountsAccumulateAndEqualStepsFitOnce)
{
    TextureDlg page;
    page.t_uscale = 3.0f;
    page.t_rotation = 30.0f;
    // Both counts start at 1, so unequal steps of 1 and 0 take u to 2, 3 and 4 while v stays at 1.
    for (float want : {2.0f, 3.0f, 4.0f}) {
        page.ChangeFit(1.0f, 0.0f);
        EXPECT_EQ(page.t_ufit, want);
        EXPECT_EQ(page.t_vfit, 1.0f);
        EXPECT_EQ(page.m_ufit, "1") << "the boxes show 1 whatever the counts";
    }
    EXPECT_EQ(page.t_uscale, 1.0f);
    EXPECT_EQ(page.t_rotation, 0.0f);
    EXPECT_EQ(page.m_uscale, "1.00");
    EXPECT_EQ(page.t_uvlock, 1);
    // Equal steps do not add up: u falls from 4 back to 1 instead of rising to 5.
    page.ChangeFit(1.0f, 1.0f);
    EXPECT_EQ(page.t_ufit, 1.0f);
    EXPECT_EQ(page.t_vfit, 1.0f);
    page.ChangeFit(0.0f, -1.0f);
    EXPECT_EQ(page.t_vfit, 1.0f) << "a count at or below 0 becomes 1";
}

TEST(TextureMappingTest, FitWithACountOfZeroFitsOnce)
{
    for (bool inverse : {false, true}) {
        TextureDlg page;
        page.t_ufit = 0.0f;
        // The text starts out wrong too, so the check below proves that the fit rewrites it along
        // with the number.
        page.m_ufit = "0";
        page.t_vfit = -3.0f;
        page.OnFit(inverse);
        EXPECT_EQ(page.t_ufit, 1.0f);
        EXPECT_EQ(page.m_ufit, "1");
        EXPECT_EQ(page.t_vfit, 1.0f);
        EXPECT_EQ(page.t_uvlock, 1);
    }
}

TEST(TextureMappingTest, ShiftScaleAndShownMappingWriteTheirTexts)
{
    TextureDlg page;
    page.ChangeScale(0.05f, -0.05f);
    EXPECT_EQ(page.m_uscale, "1.05");
    EXPECT_EQ(page.m_vscale, "0.95");
    EXPECT_EQ(page.spin_uscale, 104) << "1.05f x 100 is 104.99999, truncated";
    // Shift texts are cut toward zero, so -1.5 shows as -1 and not -2.
    page.ChangeShift(-1.5f, 12.0f);
    EXPECT_EQ(page.m_ushift, "-1");
    EXPECT_EQ(page.m_vshift, "12");

    TEX_INFO ti = {};
    ti.shift = {3.75f, -2.5f};
    ti.scale = {0.5f, 2.0f};
    ti.rotation = 45.9f;
    ti.flip_u = 1;
    ti.locked = 1;
    // A count left over from earlier fits must not survive when another mapping is shown;
    // UpdateControls puts it back to 1.
    page.t_ufit = 4.0f;
    page.UpdateControls(ti);
    EXPECT_EQ(page.m_ushift, "3");
    EXPECT_EQ(page.m_vshift, "-2");
    EXPECT_EQ(page.m_uscale, "0.50");
    EXPECT_EQ(page.m_rotation, "45");
    EXPECT_EQ(page.spin_vscale, 200);
    EXPECT_EQ(page.t_uflip, 1);
    EXPECT_EQ(page.t_uvlock, 1);
    EXPECT_EQ(page.t_ufit, 1.0f);
    // The record is built from the numbers, not from the shortened texts, so 3.75 and 45.9 come
    // back whole although the page shows 3 and 45.
    const TEX_INFO back = page.GetTexInfo();
    EXPECT_EQ(back.shift.u, 3.75f);
    EXPECT_EQ(back.rotation, 45.9f);
    EXPECT_EQ(back.index, 0);

    page.OnResetMapping();
    EXPECT_EQ(page.m_uscale, "1.00");
    EXPECT_EQ(page.m_rotation, "0");
    EXPECT_EQ(page.t_uflip, 0);
}

TEST(TextureMappingTest, MaskToggles)
{
    TextureDlg page;
    EXPECT_EQ(page.mask_enabled, 1);
    page.ToggleMask();
    EXPECT_EQ(page.mask_enabled, 0);
}

TEST(TextureMappingTest, SpinsStepTheirFieldsWithinTheirRanges)
{
    struct Case {
        const char* name;
        MappingField field;
        int start;  // spin position before the step
        int delta;
        int spin;          // after
        const char* text;  // the field's text after
    };
    // clang-format off
    const Case cases[] = {
        {"scale up from 1.00", MAPPING_USCALE, 100, 1, 101, "1.01"},
        {"scale down", MAPPING_VSCALE, 100, -1, 99, "0.99"},
        {"scale at its end", MAPPING_USCALE, 30000, 1, 30000, "300.00"},
        {"scale below its end", MAPPING_VSCALE, -30000, -5, -30000, "-300.00"},
        {"shift", MAPPING_USHIFT, 0, 1, 1, "1"},
        {"shift at its end", MAPPING_VSHIFT, -1024, -1, -1024, "-1024"},
        {"rotation at its end", MAPPING_ROTATION, 360, 1, 360, "360"},
        {"fit never below 1", MAPPING_UFIT, 1, -1, 1, "1"},
        {"fit up", MAPPING_VFIT, 1, 1, 2, "2"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextureDlg page;
        // The field's value is the index here, so this order has to match the MappingField
        // enumerators. If they drift apart, a case sets one spin and steps another.
        int* spins[] = {&page.spin_uscale,   &page.spin_vscale, &page.spin_ushift, &page.spin_vshift,
                        &page.spin_rotation, &page.spin_ufit,   &page.spin_vfit};
        *spins[c.field] = c.start;
        page.OnSpin(c.field, c.delta);
        EXPECT_EQ(*spins[c.field], c.spin);
        EXPECT_EQ(page.FieldText(c.field), c.text);
    }
    TextureDlg page;
    // Scale spins count hundredths: the default 100 steps to 101, which gives 1.01.
    page.OnSpin(MAPPING_USCALE, 1);
    EXPECT_FLOAT_EQ(page.t_uscale, 1.01f);
    // Unlike ChangeRotation, which turns -1 into 359, a spin step does not wrap.
    page.OnSpin(MAPPING_ROTATION, -1);
    EXPECT_EQ(page.t_rotation, -1.0f) << "the spin's number is read as typed";
    page.OnSpin(MAPPING_UFIT, 2);
    EXPECT_EQ(page.t_ufit, 3.0f);
}

TEST(TextureMappingTest, TypedTextsSetTheirValuesAndTheFieldsKeepWhatWasTyped)
{
    TextureDlg page;
    page.OnEditChange(MAPPING_USCALE, "0.5");
    EXPECT_FLOAT_EQ(page.t_uscale, 0.5f);
    EXPECT_EQ(page.spin_uscale, 50);
    // The text stays as typed and is not rewritten as 0.50, which would disturb someone still
    // typing.
    EXPECT_EQ(page.m_uscale, "0.5");
    page.OnEditChange(MAPPING_VSCALE, "abc");
    EXPECT_EQ(page.t_vscale, 0.0f) << "no number reads as 0";
    page.OnEditChange(MAPPING_USHIFT, "-7x");
    EXPECT_EQ(page.t_ushift, -7.0f);
    EXPECT_EQ(page.m_ushift, "-7x");
    // The value comes from the shortened text, so the ninth digit is lost from the number as well.
    page.OnEditChange(MAPPING_VSHIFT, "123456789");
    EXPECT_EQ(page.m_vshift, "12345678") << "a field holds eight characters";
    EXPECT_EQ(page.t_vshift, 12345678.0f);
    page.OnEditChange(MAPPING_ROTATION, "45.9");
    EXPECT_EQ(page.t_rotation, 45.0f) << "whole degrees";
    page.OnEditChange(MAPPING_UFIT, "3");
    // A null text counts as an empty one and reads as 0. Typing may therefore leave a fit count at
    // 0, which the spin does not allow; OnFit corrects it before use.
    page.OnEditChange(MAPPING_VFIT, nullptr);
    EXPECT_EQ(page.t_ufit, 3.0f);
    EXPECT_EQ(page.t_vfit, 0.0f);
    EXPECT_EQ(page.FieldText(MAPPING_VFIT), "");
    page.OnFit(false);
    EXPECT_EQ(page.t_vfit, 1.0f) << "and the fit makes it 1";
    // A field outside the enumeration gives an empty text.
    EXPECT_EQ(page.FieldText(MappingField(-1)), "");
}

TEST(TextureMappingTest, WhileThePageWritesItsControlsTheirNotificationsChangeNothing)
{
    TextureDlg page;
    // Stands for the moment when the page fills its own controls. Windows edit controls also
    // report changes made by the program, and acting on those would feed shortened texts back into
    // the values.
    page.updating = 1;
    page.OnSpin(MAPPING_USCALE, 1);
    page.OnEditChange(MAPPING_USHIFT, "9");
    page.OnCheck(MAPPING_FLIP_U, true);
    page.OnCheck(MAPPING_LOCK_UV, true);
    EXPECT_EQ(page.t_uscale, 1.0f);
    EXPECT_EQ(page.spin_uscale, 100);
    EXPECT_EQ(page.t_ushift, 0.0f);
    EXPECT_EQ(page.t_uflip, 0);
    EXPECT_EQ(page.t_uvlock, 0);
    page.OnCheck(MAPPING_AUTO_APPLY, true);
    EXPECT_EQ(page.auto_apply, 1) << "auto apply is not guarded";
    EXPECT_TRUE(page.BoxChecked(MAPPING_AUTO_APPLY));
}

TEST(TextureMappingTest, BoxesShowTheValuesButAFitLocksWhileShowingThemCleared)
{
    TextureDlg page;
    TEX_INFO ti = {};
    // The empty initializer leaves both scales at 0, so they are set to a normal mapping here.
    ti.scale = {1.0f, 1.0f};
    ti.flip_v = 1;
    ti.locked = 1;
    page.UpdateControls(ti);
    EXPECT_FALSE(page.BoxChecked(MAPPING_FLIP_U));
    EXPECT_TRUE(page.BoxChecked(MAPPING_FLIP_V));
    EXPECT_TRUE(page.BoxChecked(MAPPING_LOCK_UV));
    page.ChangeUFlip();
    EXPECT_TRUE(page.BoxChecked(MAPPING_FLIP_U));
    EXPECT_EQ(page.t_uflip, 1);
    page.OnCheck(MAPPING_FLIP_V, false);
    EXPECT_EQ(page.t_vflip, 0);
    // The boxes have a state of their own: after this call t_uvlock is 1 while its box shows
    // cleared, so BoxChecked cannot stand in for the value.
    page.ChangeFit(1.0f, 0.0f);
    EXPECT_EQ(page.t_uvlock, 1);
    for (MappingBox box : {MAPPING_FLIP_U, MAPPING_FLIP_V, MAPPING_LOCK_UV}) EXPECT_FALSE(page.BoxChecked(box)) << box;
    page.OnFit(true);
    EXPECT_TRUE(page.BoxChecked(MAPPING_LOCK_UV)) << "the fit button shows the lock";
    page.OnResetMapping();
    EXPECT_FALSE(page.BoxChecked(MAPPING_LOCK_UV));
    EXPECT_EQ(page.t_uvlock, 0);
}

TEST(TextureDlgKeysTest, TheGraveAccentKeyAndEscapeToggleTheToolWindowAndEnterDoesNothing)
{
    bh_test::GlobalState globals;
    CConsole console;
    console.OnInitDialog();
    globals.Controller().console = &console;
    TextureDlg page;
    // False follows the MFC convention for a message that was not consumed, even though the key
    // has just shown the tool window.
    EXPECT_FALSE(page.PreTranslateMessage(WM_KEYDOWN, 0xC0));
    EXPECT_TRUE(console.IsWindowVisible());
    EXPECT_TRUE(console.IsPageVisible(CONSOLE_PAGE_TEXTURE));
    page.PreTranslateMessage(WM_KEYDOWN, 'T');
    page.PreTranslateMessage(WM_KEYUP, 0xC0);
    page.OnOK();
    EXPECT_TRUE(console.IsWindowVisible()) << "only a key-down of the grave-accent key, and Escape";
    page.OnCancel();
    EXPECT_FALSE(console.IsWindowVisible());
    // The console is a local destroyed before globals, so the controller must let go of its
    // pointer first.
    globals.Controller().console = nullptr;
}

}  // namespace
