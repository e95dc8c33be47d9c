#include "windows/TextureDlg.h"

#include <gtest/gtest.h>

namespace {

TEST(TextureMappingTest, RotationWrapsAndSnapsToRightAngles)
{
    struct Case {
        float from, change;
        unsigned char snap;
        float want;
        const char* text;
    };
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
        EXPECT_EQ(page.updating, 0);
    }
}

TEST(TextureMappingTest, FitCountsAccumulateAndEqualStepsFitOnce)
{
    TextureDlg page;
    page.t_uscale = 3.0f;
    page.t_rotation = 30.0f;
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
    page.ChangeShift(-1.5f, 12.0f);
    EXPECT_EQ(page.m_ushift, "-1");
    EXPECT_EQ(page.m_vshift, "12");

    TEX_INFO ti = {};
    ti.shift = {3.75f, -2.5f};
    ti.scale = {0.5f, 2.0f};
    ti.rotation = 45.9f;
    ti.flip_u = 1;
    ti.locked = 1;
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

}  // namespace
