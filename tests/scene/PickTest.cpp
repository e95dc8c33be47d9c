// Point picking in the views as the renderer drew them: the orthographic front view (wire outline, the
// highest index wins) and the perspective view (the nearest hit along the ray through the pixel).
#include "scene/World.h"

#include "objects/BrushRenderSetup.h"
#include "scene/UndoAction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace brush_render;

namespace {

using ::testing::ElementsAre;

class ScenePickTest : public BrushRenderTest {
protected:
    Brush* Add(_D3DVECTOR lo, _D3DVECTOR hi, uint32_t type = BRUSH_BOX)
    {
        auto b = brush_test::MakeBrush(type, lo, hi, (lo + hi) * 0.5f);
        Brush* raw = b.release();
        raw->is_selected = 0;  // a new brush comes marked; these join no selection
        EXPECT_TRUE(scene.AddBrush(raw));
        raw->GenerateNewObjectID();
        return raw;
    }
    std::vector<int> Selected()
    {
        std::vector<int> v;
        for (int k = 0; k < scene.brush_selection.GetItemCount(); k++) v.push_back(scene.brush_selection.GetItem(k));
        return v;
    }
};

TEST_F(ScenePickTest, OrthographicClicksPickTheHighestIndexAndToggleGroups)
{
    SetFrontCamera();
    // Both outlines pass under pixel (80, 130) (x -50..50, y -30..30 is pixels 78..178 x 98..158).
    Add({-50, -30, 10}, {50, 30, 60});
    Add({-50, -30, 100}, {50, 30, 160});
    Add({200, 200, 0}, {210, 210, 10});
    Selection* g0 = new Selection;
    g0->AddItem(1);
    g0->AddItem(2);
    ASSERT_TRUE(scene.AddGroup(g0, new Selection));

    EXPECT_TRUE(scene.PointSelection(CPoint(80, 130), VIEW_FRONT, 0, 1));
    EXPECT_THAT(Selected(), ElementsAre(1));
    EXPECT_EQ(scene.first_selected_id, scene.GetBrush(1)->GetObjectID());
    // The same click with groups pulls in the group; an additive one on a selected member drops it all.
    EXPECT_TRUE(scene.PointSelection(CPoint(80, 130), VIEW_FRONT, 0, 0));
    EXPECT_THAT(Selected(), ElementsAre(1, 2));
    EXPECT_FALSE(scene.PointSelection(CPoint(80, 130), VIEW_FRONT, 1, 0));
    EXPECT_THAT(Selected(), ElementsAre());
    EXPECT_FALSE(scene.GetBrush(2)->is_selected);

    // An additive click on nothing records nothing; a plain one records the deselection of everything.
    scene.PointSelection(CPoint(80, 130), VIEW_FRONT, 0, 1);
    const int recorded = scene.undo_buffer.GetActionCount();
    EXPECT_TRUE(scene.PointSelection(CPoint(5, 5), VIEW_FRONT, 1, 0));
    EXPECT_EQ(scene.undo_buffer.GetActionCount(), recorded);
    EXPECT_FALSE(scene.PointSelection(CPoint(5, 5), VIEW_FRONT, 0, 0));
    ASSERT_EQ(scene.undo_buffer.GetActionCount(), recorded + 1);
    EXPECT_STREQ(scene.undo_buffer.GetActionDescription(recorded), "Deselect 1 object(s).");
    EXPECT_EQ(scene.first_selected_id, BH_NONE);
}

TEST_F(ScenePickTest, PerspectiveClicksPickTheNearestShownBrush)
{
    gxtest::SetCameraAlongZ();
    scene.camera_position = {0, 0, 0};
    Add({-40, -40, 60}, {40, 40, 70});  // farther, lower index
    Brush* near = Add({-10, -10, 20}, {10, 10, 30});
    EXPECT_TRUE(scene.PointSelection(CPoint(128, 128), VIEW_PERSPECTIVE, 0, 0));
    EXPECT_THAT(Selected(), ElementsAre(1));
    near->is_hidden = 1;
    EXPECT_TRUE(scene.PointSelection(CPoint(128, 128), VIEW_PERSPECTIVE, 0, 0));
    EXPECT_THAT(Selected(), ElementsAre(0));
    // Brushes not shown are passed over, portals stay pickable.
    near->is_hidden = 0;
    near->type = BRUSH_PORTAL;
    controller.show_brushes = 0;
    EXPECT_TRUE(scene.PointSelection(CPoint(128, 128), VIEW_PERSPECTIVE, 0, 0));
    EXPECT_THAT(Selected(), ElementsAre(1));
    controller.show_portals = 0;
    EXPECT_FALSE(scene.PointSelection(CPoint(128, 128), VIEW_PERSPECTIVE, 0, 0));
}

}  // namespace
