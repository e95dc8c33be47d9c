// Picking in the demo level from the perspective camera it opens with (inside the hall by its west wall,
// looking east): a Ctrl click selects the surface that the view shows under the mouse, a Shift click the
// brush behind that surface with its group, and the two agree with what is drawn there.

#include "objects/Brush.h"
#include "renderer/gx.h"
#include "support/ShellFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace shelltest {
namespace {

class DemoLevelPickTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        OpenDemoLevel(stored);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(stored.has_views);
        perspective->viewinfo.camera_position = stored.views[3].camera_position;
        perspective->viewinfo.camera_rotation = stored.views[3].camera_rotation;
        theInterface->active_view = 3;
    }

    // The pixel of the perspective view's client area that shows world point p: p through view x projection,
    // the divide by w, then the viewport's size (y grows downwards).
    CPoint PixelOf(const _D3DVECTOR& p)
    {
        theInterface->SetPickViewport(3);
        gxMCurrent(GXM_VIEW);
        const D3DMATRIX v = gxMGet();
        gxMCurrent(GXM_PROJ);
        const D3DMATRIX m = gxMGet();
        const float vx = p.x * v._11 + p.y * v._21 + p.z * v._31 + v._41;
        const float vy = p.x * v._12 + p.y * v._22 + p.z * v._32 + v._42;
        const float vz = p.x * v._13 + p.y * v._23 + p.z * v._33 + v._43;
        const float cx = vx * m._11 + vy * m._21 + vz * m._31 + m._41;
        const float cy = vx * m._12 + vy * m._22 + vz * m._32 + m._42;
        const float cw = vx * m._14 + vy * m._24 + vz * m._34 + m._44;
        const RECT r = windows[3]->GetClientRect();
        EXPECT_GT(cw, 0.0f) << "in front of the camera";
        return CPoint(int(std::lround((cx / cw + 1.0f) * 0.5f * float(r.Width()))),
                      int(std::lround((1.0f - cy / cw) * 0.5f * float(r.Height()))));
    }

    void Click(uint32_t flags, CPoint at)
    {
        theInterface->MouseLeftButtonDown(flags | MK_LBUTTON, at);
        theInterface->MouseLeftButtonUp(flags, at);
    }

    static std::string MaterialOf(const Brush* b, int s)
    {
        const int index = b->surface_texture[size_t(s)].index;
        return index > 0 && index < world->GetMaterialCount() ? world->GetMaterialName(index) : "";
    }

    // The opaque box brushes whose box holds p (the faces of neighbouring walls touch, so p is taken on one).
    static std::vector<int> BoxesAt(const _D3DVECTOR& p)
    {
        std::vector<int> found;
        for (int i = 0; i < world->brush_count; i++) {
            const Brush* b = world->brush[i];
            if (b->type != BRUSH_BOX) continue;
            if (p.x >= b->bbox[7].x && p.x <= b->bbox[1].x && p.y >= b->bbox[7].y && p.y <= b->bbox[1].y &&
                p.z >= b->bbox[7].z && p.z <= b->bbox[1].z)
                found.push_back(i);
        }
        return found;
    }

    ProjectControllerState stored;
};

// Points on the west face (x = 512) of the wall between the hall and the store, seen from the start camera:
// both sides of the doorway and its lintel. The wall the view shows there is brick.
TEST_F(DemoLevelPickTest, ClicksOnTheDoorwayWallPickTheBrickWallTheViewShows)
{
    const _D3DVECTOR points[] = {{512.0f, 96.0f, 150.0f}, {512.0f, 200.0f, 360.0f}, {512.0f, 200.0f, 256.0f}};
    for (const _D3DVECTOR& p : points) {
        SCOPED_TRACE(testing::Message() << "point " << p.x << " " << p.y << " " << p.z);
        const std::vector<int> walls = BoxesAt(p);
        ASSERT_EQ(walls.size(), 1u) << "one wall brush is drawn at the point";
        const Brush* wall = world->brush[walls[0]];
        const CPoint at = PixelOf(p);

        Click(MK_CONTROL, at);
        ASSERT_EQ(world->selected_surface_brush, walls[0]);
        ASSERT_EQ(wall->selected_surface_curved, 0);
        const int s = wall->selected_surface;
        ASSERT_GE(s, 0);
        EXPECT_EQ(MaterialOf(wall, s), "red_bricks");
        EXPECT_LT(wall->surface_normal[size_t(s)][0].x, -0.99f) << "the face towards the camera";
        EXPECT_EQ(theInterface->texture_dlg->sel_surface_material, "red_bricks");

        // Shift: the wall's brush with the rest of its room's group, nothing of the hall.
        theInterface->Cancel();
        Click(MK_SHIFT, at);
        EXPECT_EQ(theInterface->editor_state, uint32_t(ES_SELECTED));
        const int group = world->CheckGroups(walls[0], -1);
        ASSERT_GE(group, 0) << "the wall belongs to its room's group";
        bool has_wall = false;
        for (int k = 0; k < world->brush_selection.GetItemCount(); k++) {
            const int i = int(world->brush_selection.GetItem(k));
            has_wall |= i == walls[0];
            EXPECT_GE(world->brush[i]->bbox[7].x, 512.0f) << "brush " << i << " is the hall's";
        }
        EXPECT_TRUE(has_wall);
        world->ClearSelection();
    }
}

}  // namespace
}  // namespace shelltest
