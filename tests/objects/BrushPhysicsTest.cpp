/*
 * Each test builds a brush, sets its textures, properties and mass, then calls ComputePhysicsData
 * or CheckPhysics and reads the outcome from the CPhysicsData that the brush hands out. An
 * argument of 1 welds the textured surfaces into shared points, edges and faces, while 0 refreshes
 * only mass, friction and the other scalars and scales the inertia. The settings have to be in
 * place before the call, since the build reads them then. Inertia carries over from one call to
 * the next, so the order of calls matters where a test makes several.
 */
#include "objects/Brush.h"

#include <gtest/gtest.h>

#include "objects/BrushTestSetup.h"
#include "objects/PhysicsData.h"

#include <cmath>
#include <vector>

using namespace brush_test;

namespace {

// A non-zero index is what makes a surface count as having a material. Without it the build skips
// the surface, so a mesh test that forgets this call sees no points at all.
void TextureAll(Brush& b)
{
    for (int s = 0; s < b.surface_count; s++) b.surface_texture[s].index = 1;
    for (int s = 0; s < b.curved_surface_count; s++) b.curved_surface_texture[s].index = 1;
}

std::unique_ptr<Brush> TexturedBox(_D3DVECTOR lo, _D3DVECTOR hi)
{
    auto b = MakeBrush(BRUSH_BOX, lo, hi, Centre(lo, hi));
    TextureAll(*b);
    return b;
}

}  // namespace

// The six sides bring four vertices each, and the 24 weld into 8 corners. Two triangles a side
// give 12 faces, and the 12 box edges plus one diagonal a side give 18 edges.
TEST_F(BrushTest, ATexturedBoxWeldsIntoEightPointsEighteenEdgesAndTwelveFaces)
{
    auto b = TexturedBox({2, 4, 6}, {10, 8, 7});
    b->properties = BRUSH_PROP_DYNAMIC;
    b->ComputePhysicsData(1);
    const CPhysicsData& p = *b->GetPhysicsData();
    // This stops the test on a wrong count, because the loop below indexes eight points.
    ASSERT_EQ(p.points.Size(), 8);
    EXPECT_EQ(p.edges.Size(), 18);
    EXPECT_EQ(p.faces.Size(), 12);
    EXPECT_EQ(p.tainted, 0);
    ExpectNear(p.center, {6, 6, 6.5f}, 1e-5f);
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        const CPhyPoint& point = *p.points[i];
        ASSERT_EQ(point.indexes.Size(), 3);  // three sides meet at every corner
        EXPECT_NE(point.indexes[0], point.indexes[1]);
        EXPECT_NE(point.indexes[1], point.indexes[2]);
        EXPECT_EQ(point.my_index, i);
        // Points are relative to the centre: every corner is (+-4, +-2, +-0.5) from it.
        EXPECT_NEAR(std::fabs(point.pos.x), 4.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(point.pos.y), 2.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(point.pos.z), 0.5f, 1e-5f);
    }
    for (int e = 0; e < p.edges.Size(); e++) {
        EXPECT_NE(p.edges[e]->left, nullptr) << e;  // a closed box: every edge has two faces
        EXPECT_NE(p.edges[e]->right, nullptr) << e;
    }
    EXPECT_EQ(b->CheckPhysics(), 1);
}

// A cube of side 1, mass 1: each face is two triangles of area 1/2; the centroids give the sums
// A (y^2 + z^2) = 11/9 over all twelve, k = 1 / (2 * 6), so each diagonal entry is 11/108.
TEST_F(BrushTest, TheUnitCubesInertiaIsElevenOver108OnTheDiagonal)
{
    auto b = TexturedBox({0, 0, 0}, {1, 1, 1});
    b->properties = BRUSH_PROP_DYNAMIC;
    b->mass = 1.0f;
    b->ComputePhysicsData(1);
    const _D3DMATRIX& I = b->GetPhysicsData()->GetInertiaMomentum();
    // For the x axis, the four triangles on the x faces add 1/9 and those on the y and z faces 5/9
    // each, together 11/9. Times 1/12 that is about 0.1019.
    const float diagonal = 11.0f / 108.0f;
    EXPECT_NEAR(I._11, diagonal, 1e-5f);
    EXPECT_NEAR(I._22, diagonal, 1e-5f);
    EXPECT_NEAR(I._33, diagonal, 1e-5f);
    for (float product : {I._12, I._13, I._21, I._23, I._31, I._32}) EXPECT_NEAR(product, 0.0f, 1e-6f);
    // The fourth row and column are exactly zero, _44 included, so this matrix cannot serve as a
    // homogeneous transform.
    for (float outer : {I._14, I._24, I._34, I._41, I._42, I._43, I._44}) EXPECT_EQ(outer, 0.0f);
}

TEST_F(BrushTest, PhysicsMassIsTheBrushsOwnOnlyWhenDynamic)
{
    struct Case {
        const char* name;
        uint32_t properties;
        float mass;
    };
    // Without the dynamic bit the mass is 1e9 whatever the brush's own 25 says. The bit is looked
    // for among the flags, so a ladder flag beside it changes nothing.
    const Case cases[] = {{"static", 0, 1e9f},
                          {"dynamic", BRUSH_PROP_DYNAMIC, 25.0f},
                          {"dynamic among others", BRUSH_PROP_DYNAMIC | BRUSH_PROP_LADDER, 25.0f},
                          {"other flags only", BRUSH_PROP_LADDER, 1e9f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = TexturedBox({0, 0, 0}, {2, 2, 2});
        b->properties = c.properties;
        b->mass = 25.0f;
        // The five values all differ, so a getter that returned a neighbouring field would show
        // up.
        b->static_friction = 0.3f, b->dynamic_friction = 0.4f, b->elasticity = 0.6f;
        b->time_scale = 2.0f, b->rotation_factor = 0.5f;
        b->ComputePhysicsData(0);
        const CPhysicsData& p = *b->GetPhysicsData();
        EXPECT_EQ(p.GetMass(), c.mass);
        EXPECT_EQ(p.GetStaticFriction(), 0.3f);
        EXPECT_EQ(p.GetDynamicFriction(), 0.4f);
        EXPECT_EQ(p.GetElasticity(), 0.6f);
        EXPECT_EQ(p.GetTimeScale(), 2.0f);
        EXPECT_EQ(p.GetRotationFactor(), 0.5f);
        EXPECT_EQ(p.GetInertiaMomentum()._11, c.mass);  // the unit diagonal scaled from mass 1
        EXPECT_EQ(p.points.Size(), 0);                  // no mesh without `compute`
        EXPECT_EQ(p.tainted, 0);
    }
}

// The inertia follows the mass by the ratio new / previous; after a mass of 0 there is no ratio, and the
// inertia must not become NaN.
TEST_F(BrushTest, InertiaFollowsTheMassAndStaysFiniteAfterAMassOfZero)
{
    auto b = TexturedBox({0, 0, 0}, {2, 2, 2});
    b->properties = BRUSH_PROP_DYNAMIC;
    // The reference is taken before the first computation and read after each one, so the object
    // has to be updated in place, not replaced.
    const CPhysicsData& p = *b->GetPhysicsData();
    b->mass = 4.0f;
    b->ComputePhysicsData(0);
    // The inertia starts as the unit diagonal for mass 1: 1 * 4/1 = 4, then 4 * 2/4 = 2, then 2 *
    // 0/2 = 0.
    EXPECT_EQ(p.I._22, 4.0f);
    b->mass = 2.0f;
    b->ComputePhysicsData(0);
    EXPECT_EQ(p.I._22, 2.0f);
    b->mass = 0.0f;
    b->ComputePhysicsData(0);
    EXPECT_EQ(p.I._22, 0.0f);
    // Here the ratio would be 5/0, and 0 times infinity is NaN. The mass is taken over, but the
    // inertia stays zero until a mesh is built.
    b->mass = 5.0f;
    b->ComputePhysicsData(0);
    EXPECT_EQ(p.GetMass(), 5.0f);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) EXPECT_EQ(p.I(r, c), 0.0f) << r << c;
    b->ComputePhysicsData(1);  // a built mesh gives the inertia anew
    EXPECT_GT(p.I._22, 0.0f);
}

TEST_F(BrushTest, PortalsOccludersAndUntexturedBrushesGetNoMesh)
{
    struct Case {
        const char* name;
        uint32_t type;
        bool textured;
    };
    // The type rules out the first two even with textures, and the missing texture rules out the
    // third.
    const Case cases[] = {
        {"portal", BRUSH_PORTAL, true}, {"occluder", BRUSH_OCCLUDER, true}, {"untextured box", BRUSH_BOX, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = MakeBrush(c.type, {0, 0, 0}, {2, 2, 2}, {1, 1, 1});
        if (c.textured) TextureAll(*b);
        b->ComputePhysicsData(1);
        const CPhysicsData& p = *b->GetPhysicsData();
        EXPECT_EQ(p.points.Size(), 0);
        EXPECT_EQ(p.faces.Size(), 0);
        EXPECT_EQ(p.tainted, 0);
        EXPECT_EQ(p.GetMass(), 1e9f);
        // Having nothing to weld is not a failure.
        EXPECT_EQ(b->CheckPhysics(), 1);
    }
}

TEST_F(BrushTest, CheckPhysicsFailsOnABadIndexAndLeavesTheMeshEmptyAndTheMassAlone)
{
    auto b = TexturedBox({0, 0, 0}, {2, 2, 2});
    // A box side has vertices 0 to 3, so 4 is the first index out of range.
    b->surface_tri_indices[2][1].i[2] = 4;  // equal to the surface's vertex count
    b->mass = 3.0f;
    EXPECT_EQ(b->CheckPhysics(), 0);
    const CPhysicsData& p = *b->GetPhysicsData();
    EXPECT_EQ(p.points.Size(), 0);
    EXPECT_EQ(p.edges.Size(), 0);
    EXPECT_EQ(p.faces.Size(), 0);
    // The check has not copied the brush's mass of 3: mass and inertia still hold their starting
    // values.
    EXPECT_EQ(p.GetMass(), 1.0f);
    EXPECT_EQ(p.I._11, 1.0f);
    b->ComputePhysicsData(1);  // the build leaves the bad triangle out and says so
    EXPECT_EQ(p.faces.Size(), 11);
    EXPECT_EQ(p.CheckConsistency(), 0);
}

TEST_F(BrushTest, OnlySurfacesWithAMaterialAreWelded)
{
    auto b = MakeBrush(BRUSH_BOX, {0, 0, 0}, {2, 2, 2}, {1, 1, 1});
    b->surface_texture[0].index = 7;  // the top only
    b->ComputePhysicsData(1);
    const CPhysicsData& p = *b->GetPhysicsData();
    // One side alone has 4 corners, 2 triangles and 4 + 1 edges, and the centre moves to the
    // middle of that side.
    EXPECT_EQ(p.points.Size(), 4);
    EXPECT_EQ(p.faces.Size(), 2);
    EXPECT_EQ(p.edges.Size(), 5);
    ExpectNear(p.center, {1, 2, 1}, 1e-5f);
}

// A cylinder's tessellated vertices are welded as they stand at the brush's detail: as many points as
// distinct vertices (a plain count here), and the triangles of the mesh.
TEST_F(BrushTest, CurvedSurfacesWeldTheirTessellationAtTheCurrentDetail)
{
    for (int detail : {3, 2}) {
        SCOPED_TRACE(detail);
        auto b = MakeBrush(BRUSH_CYLINDER, {0, 0, 0}, {40, 40, 40}, {20, 20, 20}, 4);
        // The detail is changed before the vertices are counted, so that the count and the build
        // see the same tessellation.
        b->ChangeCurveDetail(detail);
        TextureAll(*b);
        std::vector<_D3DVECTOR> distinct;
        int triangles = 0;
        for (int s = 0; s < b->curved_surface_count; s++) {
            triangles += b->curved_surface_tri_count[s];
            for (int k = 0; k < b->curved_surface_vertex_count[s]; k++) {
                const _D3DVECTOR& v = b->curved_surface_vertices[s][size_t(k)];
                bool seen = false;
                // A squared distance below 1e-4 means that points closer than 0.01 count as one.
                for (const _D3DVECTOR& d : distinct) seen = seen || SquareMagnitude(d - v) < 1e-4f;
                if (!seen) distinct.push_back(v);
            }
        }
        // Flat surfaces lose their material, because only curved vertices were counted above.
        for (int s = 0; s < b->surface_count; s++) b->surface_texture[s].index = 0;
        b->ComputePhysicsData(1);
        const CPhysicsData& p = *b->GetPhysicsData();
        EXPECT_EQ(p.points.Size(), int(distinct.size()));
        EXPECT_GT(p.faces.Size(), 0);
        // The build may leave triangles out but must not add any.
        EXPECT_LE(p.faces.Size(), triangles);
    }
}

TEST_F(BrushTest, ACountBeyondItsArrayWeldsOnlyWhatTheArrayHolds)
{
    auto b = TexturedBox({0, 0, 0}, {2, 2, 2});
    // The counts are raised without resizing the arrays, which still hold 4 vertices and 2
    // triangles. The result has to equal that of an undamaged box.
    b->surface_vertex_count[0] = 1000;
    b->surface_tri_count[0] = 1000;
    b->ComputePhysicsData(1);
    EXPECT_EQ(b->GetPhysicsData()->points.Size(), 8);
    EXPECT_EQ(b->GetPhysicsData()->faces.Size(), 12);
}
