// Painting the terrain with the mouse in the perspective view: Shift with the left button raises, with the
// right button lowers, and a drag with a button held goes on painting.

#include "renderer/GxTextureSupport.h"
#include "support/MouseFixture.h"
#include "windows/TerrainDlg.h"

#include <vector>

namespace shelltest {
namespace {

class TerrainPaintingTest : public MouseTest {
protected:
    void SetUp() override
    {
        MouseTest::SetUp();
        gxtest::WriteTga("map.tga", 16, 16, 8, std::vector<uint8_t>(16 * 16, 0));
        ASSERT_TRUE(scene->GenerateTerrain("map.tga", 512.0f, 64.0f, 512.0f, 2, 2, 32));
        scene->ClearSelection();
        // High above the terrain, looking steeply down at a point inside one segment.
        perspective->viewinfo.camera_position = _D3DVECTOR(37, 400, -100);
        perspective->viewinfo.camera_rotation = _D3DVECTOR(-1.2f, 0, 0);
        c->editor_state = ES_TERRAIN;
        c->terrain_modifier = TERRAIN_MODIFIER{TERRAIN_MODIFIER_RAISE, 200.0f, 1.0f, 0, 0};
        perspective->OnMouseMove(0, centre);
        c->SetNeedSave(false);
    }
    float HeightSum() const
    {
        float sum = 0.0f;
        for (int b = 0; b < scene->brush_count; ++b)
            for (const _D3DVECTOR& p : scene->brush[b]->surface_vertices[0]) sum += p.y;
        return sum;
    }
    const CPoint centre{158, 118};
};

TEST_F(TerrainPaintingTest, ShiftLeftRaisesShiftRightLowersAndADragPaints)
{
    const float flat = HeightSum();
    perspective->OnLButtonDown(MK_SHIFT | MK_LBUTTON, centre);
    const float once = HeightSum();
    EXPECT_GT(once, flat);
    EXPECT_TRUE(c->NeedSave());
    perspective->OnMouseMove(MK_LBUTTON, centre);
    const float twice = HeightSum();
    EXPECT_GT(twice, once);
    perspective->OnLButtonUp(0, centre);
    perspective->OnMouseMove(0, centre);  // no button: only the outline follows
    EXPECT_EQ(HeightSum(), twice);

    perspective->OnRButtonDown(MK_SHIFT | MK_RBUTTON, centre);
    EXPECT_LT(HeightSum(), twice);
    perspective->OnRButtonUp(0, centre);
    EXPECT_EQ(c->editor_state, ES_TERRAIN);
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// Alt+wheel in terrain editing sizes the modifier: the radius by 8 a notch (Ctrl: the intensity by 1), never
// below 8 (1), and the terrain modifier window shows the new values; the camera does not fly.
TEST_F(TerrainPaintingTest, AltWheelSizesTheModifierWithinItsLowerBoundsAndTheWindowShowsIt)
{
    TerrainModifierDlg window;
    c->terrain_modifier_dlg = &window;
    c->terrain_modifier.radius = 20.0f;
    c->terrain_modifier.intensity = 2.5f;
    const _D3DVECTOR camera = perspective->viewinfo.camera_position;
    bh::SetKeyDown(VK_MENU, true);
    perspective->OnMouseWheel(0, 1, centre);
    EXPECT_EQ(c->terrain_modifier.radius, 28.0f);
    EXPECT_EQ(window.tm.radius, 28.0f);
    for (int i = 0; i < 4; ++i) perspective->OnMouseWheel(0, -1, centre);
    EXPECT_EQ(c->terrain_modifier.radius, 8.0f);
    perspective->OnMouseWheel(MK_CONTROL, 1, centre);
    EXPECT_EQ(c->terrain_modifier.intensity, 3.5f);
    for (int i = 0; i < 4; ++i) perspective->OnMouseWheel(MK_CONTROL, -1, centre);
    EXPECT_EQ(c->terrain_modifier.intensity, 1.0f);
    EXPECT_EQ(window.tm.intensity, 1.0f);
    EXPECT_EQ(window.tm.radius, 8.0f);
    bh::SetKeyDown(VK_MENU, false);
    c->terrain_modifier_dlg = nullptr;
    EXPECT_EQ(perspective->viewinfo.camera_position.y, camera.y);
    EXPECT_EQ(perspective->viewinfo.camera_position.z, camera.z);
}

}  // namespace
}  // namespace shelltest
