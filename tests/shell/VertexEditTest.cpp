// Vertex mode: picking shared vertices and edges at their pixel limits, box picks, grid-snapped drags in the
// orthographic views with their undo, Escape's three steps, and the axis handles of the perspective view.

#include "renderer/gx.h"
#include "support/MouseFixture.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

namespace shelltest {
namespace {

class VertexEditTest : public MouseTest {
protected:
    void SetUp() override
    {
        MouseTest::SetUp();
        box = AddBrush({0, 0, 0}, {64, 64, 64});
        c->ToggleVertexMode();
        ASSERT_EQ(c->editor_state, ES_VERTEX);
    }
    // A Shift click at a pixel of the top view (a box shorter than one unit picks like a click).
    void ShiftClickAt(CPoint p)
    {
        top->OnMouseMove(0, p);
        top->OnLButtonDown(MK_SHIFT | MK_LBUTTON, p);
        top->OnLButtonUp(MK_SHIFT, p);
    }
    std::vector<int> SelectedVertices() const
    {
        std::vector<int> picked;
        for (int i = 0; i < scene->GetSOVertexCount(); ++i)
            if (scene->so_vertex[i].selected) picked.push_back(i);
        return picked;
    }
    int SelectedEdges() const
    {
        int n = 0;
        for (int i = 0; i < scene->GetSOEdgeCount(); ++i) n += scene->so_edge[i].selected;
        return n;
    }
    // The shared vertices at (x, z) seen from the top view (every height).
    std::vector<int> VerticesAt(float x, float z) const
    {
        std::vector<int> found;
        for (int i = 0; i < scene->GetSOVertexCount(); ++i)
            if (scene->so_vertex[i].v.x == x && scene->so_vertex[i].v.z == z) found.push_back(i);
        return found;
    }
    Brush* box = nullptr;
};

TEST_F(VertexEditTest, AClickPicksEveryVertexStrictlyWithinFivePixels)
{
    struct Case {
        int dx, dy;
        bool picked;
    };
    // The corner (64, z = 0) is at pixel (222, 118); distances 5 (3-4-5 and 5-0) stay unpicked.
    const Case cases[] = {{0, 0, true}, {4, 2, true}, {3, 3, true}, {3, 4, false}, {5, 0, false}, {0, -5, false}};
    const std::vector<int> corner = VerticesAt(64, 0);
    ASSERT_EQ(corner.size(), 6u);  // three faces meet there, at the top and at the bottom
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.dx << ", " << k.dy);
        ShiftClickAt(CPoint(222 + k.dx, 118 + k.dy));
        EXPECT_EQ(SelectedVertices(), k.picked ? corner : std::vector<int>{});
    }
}

TEST_F(VertexEditTest, ANearMissOfEveryVertexPicksAFlatEdgeWithinThreePixels)
{
    ShiftClickAt(CPoint(222, 118));
    ASSERT_FALSE(SelectedVertices().empty());
    // The edge from (0, 0) to (64, 0) runs along pixel row 118.
    ShiftClickAt(CPoint(190, 121));
    EXPECT_GT(SelectedEdges(), 0);
    EXPECT_TRUE(SelectedVertices().empty());
    ShiftClickAt(CPoint(190, 122));
    EXPECT_EQ(SelectedEdges(), 0);
}

TEST_F(VertexEditTest, ABoxPicksTheVerticesInsideItAtEveryDepth)
{
    top->OnMouseMove(0, Pixel(-8, 8));
    top->OnLButtonDown(MK_SHIFT | MK_LBUTTON, Pixel(-8, 8));
    EXPECT_EQ(c->editor_state, ES_VERTEX);  // the state stays; the box picks vertices
    top->OnMouseMove(MK_SHIFT | MK_LBUTTON, Pixel(72, -8));
    top->OnLButtonUp(MK_SHIFT, Pixel(72, -8));
    std::vector<int> expected = VerticesAt(0, 0), more = VerticesAt(64, 0);
    expected.insert(expected.end(), more.begin(), more.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SelectedVertices(), expected);
    EXPECT_FALSE(c->drag_box_active);
}

TEST_F(VertexEditTest, ADragMovesThePickedVerticesOnTheGridAndUndoesAsOneStep)
{
    ShiftClickAt(CPoint(222, 118));
    const std::vector<int> corner = SelectedVertices();
    LeftDown(0, 0, 64, 0);
    EXPECT_EQ(c->editor_state, ES_VERTEX_MOVE);
    Move(0, MK_LBUTTON, 80, 0);
    Move(0, MK_LBUTTON, 88, -8);
    LeftUp(0, 0, 88, -8);
    EXPECT_EQ(c->editor_state, ES_VERTEX);
    for (int i : corner) {
        EXPECT_EQ(scene->so_vertex[i].v.x, 88.0f);
        EXPECT_EQ(scene->so_vertex[i].v.z, -8.0f);
    }
    EXPECT_FLOAT_EQ(box->GetBBox()[1].x, 88.0f);
    EXPECT_FLOAT_EQ(box->GetBBox()[7].z, -8.0f);
    EXPECT_TRUE(c->NeedSave());
    ASSERT_EQ(LastUndo()->GetType(), CUndoAction::UA_MOVE);
    ASSERT_TRUE(scene->Undo());
    for (int i : corner) {
        EXPECT_EQ(scene->so_vertex[i].v.x, 64.0f);
        EXPECT_EQ(scene->so_vertex[i].v.z, 0.0f);
    }
    EXPECT_FLOAT_EQ(box->GetBBox()[1].x, 64.0f);
}

TEST_F(VertexEditTest, EscapeClearsVerticesThenEdgesThenLeavesVertexMode)
{
    ShiftClickAt(CPoint(222, 118));
    for (int i = 0; i < scene->GetSOEdgeCount(); ++i) scene->so_edge[i].selected = 1;
    c->Cancel();
    EXPECT_TRUE(SelectedVertices().empty());
    EXPECT_GT(SelectedEdges(), 0);
    EXPECT_EQ(c->editor_state, ES_VERTEX);
    c->Cancel();
    EXPECT_EQ(SelectedEdges(), 0);
    EXPECT_EQ(c->editor_state, ES_VERTEX);
    c->Cancel();
    EXPECT_EQ(c->editor_state, ES_SELECTED);
    EXPECT_TRUE(c->selection_box_active);
    EXPECT_EQ(scene->GetSOVertexCount(), 0);
}

TEST_F(VertexEditTest, DrawingShowsPickedVerticesRedInABlackBorderAndOthersGreen)
{
    ShiftClickAt(CPoint(222, 118));
    c->RedrawView(0);
    const int x0 = 320, y0 = 4;  // the top view's place on the screen
    EXPECT_EQ(BackPixel(x0 + 222, y0 + 118), 0xFF0000u);
    EXPECT_EQ(BackPixel(x0 + 222 + 2, y0 + 118), 0x000000u);
    EXPECT_EQ(BackPixel(x0 + 158, y0 + 118), 0x00FF00u);
}

// ----- axis handles of the perspective view -----------------------------------------------------------------

class VertexHandleTest : public VertexEditTest {
protected:
    // The pixel of a world point in the perspective view, by glm from the view's matrices.
    CPoint PerspectivePixel(const _D3DVECTOR& p)
    {
        c->SetMatrices(3);
        glm::mat4 view, proj;
        std::memcpy(glm::value_ptr(view), &gxvMatrices[GXM_VIEW], sizeof view);
        std::memcpy(glm::value_ptr(proj), &gxvMatrices[GXM_PROJ], sizeof proj);
        const glm::vec4 q = proj * view * glm::vec4(p.x, p.y, p.z, 1.0f);
        const float w = float(gxvViewportW), h = float(gxvViewportH);
        return CPoint(int(std::lround((q.x / q.w + 1.0f) * w / 2.0f)), int(std::lround((1.0f - q.y / q.w) * h / 2.0f)));
    }
};

TEST_F(VertexHandleTest, HoveringAHandleHighlightsItAndDraggingMovesAlongItsAxisOnly)
{
    ShiftClickAt(CPoint(222, 118));  // the vertices at x 64, z 0
    const std::vector<int> corner = SelectedVertices();
    perspective->viewinfo.camera_position = _D3DVECTOR(0, 0, -500);
    perspective->viewinfo.camera_rotation = _D3DVECTOR(0, 0, 0);
    const CPoint at = PerspectivePixel({64, 0, 0});
    perspective->OnMouseMove(0, CPoint(at.x, at.y - 6));
    EXPECT_NE(c->selected_cross_vertex, -1);
    EXPECT_EQ(c->selected_cross_edge, 1);  // the y handle
    perspective->OnLButtonDown(MK_LBUTTON, CPoint(at.x, at.y - 6));
    EXPECT_EQ(c->editor_state, ES_VERTEX_MOVE);
    perspective->OnMouseMove(MK_LBUTTON, CPoint(at.x + 9, at.y - 40));
    perspective->OnLButtonUp(0, CPoint(at.x + 9, at.y - 40));
    EXPECT_EQ(c->editor_state, ES_VERTEX);
    const _D3DVECTOR& moved = scene->so_vertex[corner[0]].v;
    EXPECT_EQ(moved.x, 64.0f);
    EXPECT_EQ(moved.z, 0.0f);
    EXPECT_GT(moved.y, 0.0f);
    EXPECT_EQ(std::fmod(moved.y, 8.0f), 0.0f);

    perspective->OnMouseMove(0, CPoint(5, 5));  // away from every handle
    EXPECT_EQ(c->selected_cross_vertex, -1);
}

TEST_F(VertexHandleTest, ARayParallelToTheHandlePlaneMeetsItAtTheOrigin)
{
    perspective->viewinfo.camera_position = _D3DVECTOR(0, 0, -500);
    perspective->viewinfo.camera_rotation = _D3DVECTOR(0, 0, 0);
    ShiftClickAt(CPoint(222, 118));
    c->selected_cross_vertex = SelectedVertices()[0];
    c->selected_cross_edge = 0;  // the x handle: the plane y = 0 of the vertex, the ray straight ahead
    const _D3DVECTOR hit = c->GetCrossPlaneIntersection(CPoint(158, 118));
    EXPECT_EQ(hit.x, 0.0f);
    EXPECT_EQ(hit.y, 0.0f);
    EXPECT_EQ(hit.z, 0.0f);
}

}  // namespace
}  // namespace shelltest
