// Vertex mode: moving shared vertices and edges writes them back into the brushes, coinciding corners follow
// a moved edge, and the brushes are rebuilt.
#include "SceneTestSetup.h"

#include <cmath>

namespace {

class SharedVerticesTest : public SceneTest {
protected:
    static bool Near(const _D3DVECTOR& a, const _D3DVECTOR& b)
    {
        return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
    }
    // Every flat vertex of the brush at `at`.
    static int CountAt(const Brush* b, const _D3DVECTOR& at)
    {
        int n = 0;
        for (const auto& surface : b->surface_vertices)
            for (const _D3DVECTOR& v : surface) n += Near(v, at);
        return n;
    }
};

TEST_F(SharedVerticesTest, AMovedEdgeTakesTheCoincidingCornersOfTheOtherFacesAlong)
{
    Brush* b = AddBox(0, 0, 0, 16);  // 0..16 on every axis
    Select({0});
    scene->InitSOVertices();
    ASSERT_GT(scene->GetSOEdgeCount(), 0);
    // Each corner is listed once per face that has it: three faces meet at a box corner.
    const _D3DVECTOR corner(16, 16, 16), other(0, 16, 16);
    ASSERT_EQ(CountAt(b, corner), 3);
    // An edge from (16,16,16) to (0,16,16).
    int picked = -1;
    for (int e = 0; e < scene->GetSOEdgeCount() && picked < 0; e++) {
        const SO_EDGE& edge = scene->GetSoEdgePtr()[e];
        const _D3DVECTOR& a = scene->GetSoVertexPtr()[edge.e.i[0]].v;
        const _D3DVECTOR& c = scene->GetSoVertexPtr()[edge.e.i[1]].v;
        if ((Near(a, corner) && Near(c, other)) || (Near(a, other) && Near(c, corner))) picked = e;
    }
    ASSERT_GE(picked, 0);
    scene->GetSoEdgePtr()[picked].selected = 1;
    scene->SOVertexMove({0, 8, 0});
    // Every face's copy of both ends moved: the box is 24 high at that edge.
    EXPECT_EQ(CountAt(b, corner), 0);
    EXPECT_EQ(CountAt(b, other), 0);
    EXPECT_EQ(CountAt(b, {16, 24, 16}), 3);
    EXPECT_EQ(CountAt(b, {0, 24, 16}), 3);
    EXPECT_EQ(CountAt(b, {16, 16, 0}), 3);  // the far top edge stays
    // The brush was rebuilt: its box reaches the new height.
    float top = -1e9f;
    for (const _D3DVECTOR& c : b->bbox) top = std::max(top, c.y);
    EXPECT_EQ(top, 24.0f);
    scene->DestroySOVertices();
}

TEST_F(SharedVerticesTest, ASelectedVertexMovesAloneAndAlignSnapsToWholeUnits)
{
    Brush* b = AddBox(0, 0, 0, 16);
    Select({0});
    scene->InitSOVertices();
    int k = 0;
    while (k < scene->GetSOVertexCount() && !Near(scene->GetSoVertexPtr()[k].v, {16, 16, 16})) k++;
    ASSERT_LT(k, scene->GetSOVertexCount());
    scene->GetSoVertexPtr()[k].selected = 1;
    scene->SOVertexMove({0.7f, -0.2f, 0.5f});
    EXPECT_EQ(CountAt(b, {16.7f, 15.8f, 16.5f}), 1);
    EXPECT_EQ(CountAt(b, {16, 16, 16}), 2);
    scene->DestroySOVertices();
    scene->AlignVertices();
    EXPECT_EQ(CountAt(b, {16, 15, 16}), 1);
}

}  // namespace
