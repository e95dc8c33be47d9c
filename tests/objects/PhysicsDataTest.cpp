/*
 * Feeds small triangle surfaces to a CPhysicsData mesh and checks the points, edges and faces it
 * welds together, then the centre and inertia computed from them. Vertices become points first and
 * triangles then refer to those points, so edge and face counts depend on which vertices merged.
 * TakeIndexes has to run before the index fields are read. ComputeInertiaMomentum comes last,
 * because it makes the point positions relative to the centre. Each test makes its own mesh and
 * calls Clear on it, since a new mesh starts out tainted.
 */
#include "objects/PhysicsData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

// Corners are narrowed to 16 bits, so arguments must lie in 0..65535; a larger or negative one
// would wrap to another index.
TRIANGLE Tri(int a, int b, int c)
{
    return {{uint16_t(a), uint16_t(b), uint16_t(c)}};
}

// Welds at the distance 0.01 that the gaps in these tests are built around. An empty t passes a
// count of 0, so only the vertices are welded.
void Insert(CPhysicsData& p, int surface, const std::vector<_D3DVECTOR>& v, const std::vector<TRIANGLE>& t)
{
    p.InsertSurface(0.01f, surface, int(v.size()), v.data(), int(t.size()), t.data());
}

// Compares without tolerance, for points that must keep their input position to the last bit.
bool Same(const _D3DVECTOR& a, const _D3DVECTOR& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Three points on a line whose Heron product rounds to a small negative number in single precision.
std::vector<_D3DVECTOR> LineCorners()
{
    // The corners lie at 0, 1 and 3 times t1 along (1, 2, 3), so the longest side is the sum of
    // the other two and rounding alone decides the sign of the product. The closest two are about
    // 0.049 apart, beyond the weld distance, so they stay three points.
    const float t1 = 0.013f, t2 = 0.039f;
    return {{0, 0, 0}, {t1, t1 * 2, t1 * 3}, {t2, t2 * 2, t2 * 3}};
}

}  // namespace

TEST(CPhysicsDataTest, VerticesCloserThanTheWeldDistanceBecomeOnePoint)
{
    struct Case {
        const char* name;
        float gap;
        int points;
    };
    const Case cases[] = {
        {"0.005 apart", 0.005f, 1}, {"0.0099 apart", 0.0099f, 1}, {"0.02 apart", 0.02f, 2}, {"1 apart", 1.0f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPhysicsData p;
        p.Clear();
        // The two vertices arrive in separate calls under different surface numbers, so the weld
        // has to work across surfaces. The point's indexes then list those numbers in order of
        // arrival, 3 before 5.
        Insert(p, 3, {{1, 2, 3}}, {});
        Insert(p, 5, {{1 + c.gap, 2, 3}}, {});
        // Must be an ASSERT: the else branch below reads points[1], which exists only if the count
        // is right.
        ASSERT_EQ(p.points.Size(), c.points);
        EXPECT_EQ(p.points[0]->pos.x, 1.0f);  // the first vertex keeps its position
        if (c.points == 1) {
            ASSERT_EQ(p.points[0]->indexes.Size(), 2);
            EXPECT_EQ(p.points[0]->indexes[0], 3);
            EXPECT_EQ(p.points[0]->indexes[1], 5);
        } else {
            EXPECT_EQ(p.points[1]->indexes[0], 5);
        }
        EXPECT_EQ(p.CheckConsistency(), 1);
    }
}

TEST(CPhysicsDataTest, AVertexJoinsTheNearestPointAndTheEarlierOneOnATie)
{
    CPhysicsData p;
    p.Clear();
    // Two points 0.016 apart, each farther than the weld distance from the other.
    Insert(p, 0, {{0, 0, 0}, {0.016f, 0, 0}}, {});
    ASSERT_EQ(p.points.Size(), 2);
    Insert(p, 1, {{0.012f, 0, 0}}, {});  // 0.012 from the first, 0.004 from the second
    // The tie is exact even in single precision, because 0.016f is precisely twice 0.008f.
    Insert(p, 2, {{0.008f, 0, 0}}, {});  // 0.008 from both: the first wins
    ASSERT_EQ(p.points.Size(), 2);
    ASSERT_EQ(p.points[1]->indexes.Size(), 2);
    EXPECT_EQ(p.points[1]->indexes[1], 1);
    ASSERT_EQ(p.points[0]->indexes.Size(), 2);
    EXPECT_EQ(p.points[0]->indexes[1], 2);
}

// A plain weld written from the rules: nearest earlier point in double precision, else a new point; mesh
// faces are the triangles whose corners stay apart.
TEST(CPhysicsDataTest, WeldedMeshMatchesAPlainReferenceOnARandomMesh)
{
    // A fixed seed keeps the generator's sequence the same from run to run.
    std::mt19937 rng(2718);
    const float offsets[] = {0.0f, 0.003f, 0.03f};  // 0.003 welds, 0.027 and 0.03 do not
    std::vector<_D3DVECTOR> v;
    for (int k = 0; k < 300; k++) {
        // The 40 lattice values spread over a 5 x 4 x 2 grid: 37 gives x = 2, y = 7 % 4 = 3, z =
        // 1. With the offsets above, a grid node yields at most two points, so the 300 vertices
        // weld heavily.
        const int lattice = int(rng() % 40);
        v.push_back({float(lattice % 5) + offsets[rng() % 3], float(lattice / 5 % 4), float(lattice / 20)});
    }
    std::vector<TRIANGLE> t;
    // Corners are drawn independently, so a triangle may repeat a vertex or name two that weld
    // together; those are the ones that collapse.
    for (int k = 0; k < 200; k++) t.push_back(Tri(int(rng() % 300), int(rng() % 300), int(rng() % 300)));

    std::vector<_D3DVECTOR> ref_points;
    std::vector<int> ref_of(v.size());
    for (size_t i = 0; i < v.size(); i++) {
        int best = -1;
        double best_d = 1e300;
        for (size_t j = 0; j < ref_points.size(); j++) {
            const double dx = double(v[i].x) - ref_points[j].x, dy = double(v[i].y) - ref_points[j].y,
                         dz = double(v[i].z) - ref_points[j].z;
            const double d = dx * dx + dy * dy + dz * dz;
            // The strict comparison keeps the earlier point on a tie, the same rule the mesh
            // follows.
            if (d < best_d) best_d = d, best = int(j);
        }
        // best_d is a squared distance, so 1e-4 stands for the weld distance of 0.01. best is
        // still -1 for the first vertex, which therefore starts a point.
        if (best >= 0 && best_d < 1e-4) {
            ref_of[i] = best;
        } else {
            ref_of[i] = int(ref_points.size());
            ref_points.push_back(v[i]);
        }
    }

    CPhysicsData p;
    p.Clear();
    Insert(p, 0, v, t);
    // Fills in the index fields of the faces that are compared with the reference below.
    p.TakeIndexes();
    ASSERT_EQ(p.points.Size(), int(ref_points.size()));
    for (int j = 0; j < p.points.Size(); j++) EXPECT_TRUE(Same(p.points[j]->pos, ref_points[size_t(j)])) << j;

    // The faces: the triangles in order, less those whose corners weld together and those that would give
    // an edge a third face. Every side of a triangle that is not collapsed becomes an edge, placed or not.
    std::map<std::pair<int, int>, int> faces_of_edge;
    std::vector<std::array<int, 3>> ref_faces;
    for (const TRIANGLE& tri : t) {
        const int a = ref_of[tri.i[0]], b = ref_of[tri.i[1]], c = ref_of[tri.i[2]];
        // Skips before faces_of_edge is touched, so a collapsed triangle leaves no edge behind.
        if (a == b || b == c || c == a) continue;
        // minmax sorts the two point numbers, so a side has the same key whichever way a triangle
        // runs along it.
        const std::pair<int, int> sides[3] = {std::minmax(b, c), std::minmax(c, a), std::minmax(a, b)};
        bool full = false;
        // The lookup with [] also creates a missing side with a count of 0, which is how edges of
        // a refused triangle get counted. Leaving the loop at the first full side would lose some
        // of them.
        for (const auto& side : sides)
            if (faces_of_edge[side] == 2) full = true;
        if (full) continue;
        for (const auto& side : sides) faces_of_edge[side]++;
        ref_faces.push_back({a, b, c});
    }
    ASSERT_GT(ref_faces.size(), 150u) << "the random mesh must place most of its triangles";
    ASSERT_LT(ref_faces.size(), t.size()) << "and refuse or collapse some";
    ASSERT_EQ(p.faces.Size(), int(ref_faces.size()));
    for (int f = 0; f < p.faces.Size(); f++) {
        const CPhyFace& face = *p.faces[f];
        // Compares the corners in order, so a face that changed its winding would fail too.
        EXPECT_EQ((std::array<int, 3>{face.p0_index, face.p1_index, face.p2_index}), ref_faces[size_t(f)]) << f;
    }
    EXPECT_EQ(p.edges.Size(), int(faces_of_edge.size()));
    // And the mesh keeps its invariants: at most two faces an edge, edges joining their faces' corners.
    for (int e = 0; e < p.edges.Size(); e++) EXPECT_NE(p.edges[e]->beg, p.edges[e]->end);
    for (int f = 0; f < p.faces.Size(); f++) {
        const CPhyFace& face = *p.faces[f];
        // An edge lies opposite the corner of the same number: e0 joins p1 and p2, and so on round
        // the face.
        EXPECT_TRUE(face.e0->Joins(face.p1, face.p2));
        EXPECT_TRUE(face.e1->Joins(face.p2, face.p0));
        EXPECT_TRUE(face.e2->Joins(face.p0, face.p1));
    }
}

TEST(CPhysicsDataTest, RejectedTrianglesAreLeftOutAndOnlyBadOnesTaintTheMesh)
{
    // Vertices 2, 3 and 4 each span a triangle with the edge (0, 1), enough for a third face on
    // it. Vertex 5 is 0.004 from vertex 0 and welds to it.
    const std::vector<_D3DVECTOR> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}, {0.004f, 0, 0}};
    struct Case {
        const char* name;
        std::vector<TRIANGLE> tris;
        int faces;
        int edges;
        unsigned char tainted;
    };
    // Two triangles sharing a side have 3 + 3 - 1 = 5 edges. The refused third one still adds (1,
    // 4) and (4, 0), making 7. An index of 6 with six vertices is refused before any edge is made,
    // and a welded corner drops the triangle without tainting the mesh.
    const Case cases[] = {
        {"two faces on one edge", {Tri(0, 1, 2), Tri(1, 0, 3)}, 2, 5, 0},
        {"a third face on an edge", {Tri(0, 1, 2), Tri(1, 0, 3), Tri(0, 1, 4)}, 2, 7, 1},
        {"index equal to the vertex count", {Tri(0, 1, 6), Tri(0, 1, 2)}, 1, 3, 1},
        {"corners welded together", {Tri(0, 5, 2), Tri(0, 1, 2)}, 1, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPhysicsData p;
        p.Clear();
        Insert(p, 0, v, c.tris);
        EXPECT_EQ(p.faces.Size(), c.faces);
        EXPECT_EQ(p.edges.Size(), c.edges);  // edges made for a rejected face stay
        EXPECT_EQ(p.tainted, c.tainted);
        EXPECT_EQ(p.CheckConsistency(), c.tainted ? 0 : 1);
    }
}

TEST(CPhysicsDataTest, EdgesAndFacesLinkUpAndTakeTheirNeighboursNumbers)
{
    CPhysicsData p;
    p.Clear();
    // A unit square cut along the diagonal (1, 2). The second triangle runs along it as 2 to 1,
    // and must find the existing edge rather than make a sixth.
    Insert(p, 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {Tri(0, 1, 2), Tri(2, 1, 3)});
    p.TakeIndexes();
    ASSERT_EQ(p.points.Size(), 4);
    ASSERT_EQ(p.edges.Size(), 5);
    ASSERT_EQ(p.faces.Size(), 2);
    // Face 0 makes (1,2), (2,0), (0,1); face 1 finds (2,1) and makes (1,3), (3,2).
    const int beg[] = {1, 2, 0, 1, 3}, end[] = {2, 0, 1, 3, 2};
    for (int e = 0; e < 5; e++) {
        SCOPED_TRACE(e);
        EXPECT_EQ(p.edges[e]->my_index, e);
        EXPECT_EQ(p.edges[e]->beg_index, beg[e]);
        EXPECT_EQ(p.edges[e]->end_index, end[e]);
        // left_index is -1 even after TakeIndexes, although edge 0 has a left face, as checked
        // below; the pointer tells which face it is.
        EXPECT_EQ(p.edges[e]->left_index, -1);
    }
    const CPhyFace& f1 = *p.faces[1];
    EXPECT_EQ(f1.my_index, 1);
    EXPECT_EQ(f1.p0_index, 2);
    EXPECT_EQ(f1.p1_index, 1);
    EXPECT_EQ(f1.p2_index, 3);
    // Face 1 has corners 2, 1, 3, so e0 is (1, 3), e1 is (3, 2) and e2 is the shared diagonal,
    // edge 0.
    EXPECT_EQ(f1.e0_index, 3);
    EXPECT_EQ(f1.e1_index, 4);
    EXPECT_EQ(f1.e2_index, 0);
    // The first face on an edge takes the left side and the second the right; an edge with a
    // single face has a null right.
    EXPECT_EQ(p.edges[0]->left, p.faces[0]);
    EXPECT_EQ(p.edges[0]->right, p.faces[1]);
    EXPECT_EQ(p.edges[3]->right, nullptr);
    EXPECT_EQ(p.points[1]->edges.Size(), 3);
    EXPECT_EQ(p.points[1]->faces.Size(), 2);
    EXPECT_EQ(p.points[3]->faces.Size(), 1);
}

// Two triangles of area 4.5 with centroids (1, 1, 0) and (-1, -1, 0), moved by (10, 0, 0): centre
// (10, 0, 0); sums A x x = A y y = 9 and A x y = 9 about it; k = rotation factor * mass / (2 * 9).
TEST(CPhysicsDataTest, InertiaIsTheThinShellAboutTheAreaWeightedCentre)
{
    struct Case {
        const char* name;
        float mass, rotation_factor;
    };
    const Case cases[] = {{"unit", 1.0f, 1.0f}, {"mass 3, factor 2", 3.0f, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPhysicsData p;
        p.Clear();
        p.mass = c.mass;
        p.rotation_factor = c.rotation_factor;
        // The triangles share only point 0. Their centroids (11, 1, 0) and (9, -1, 0) have equal
        // weight and average to (10, 0, 0).
        Insert(p, 0, {{10, 0, 0}, {13, 0, 0}, {10, 3, 0}, {7, 0, 0}, {10, -3, 0}}, {Tri(0, 1, 2), Tri(0, 3, 4)});
        p.ComputeInertiaMomentum();
        // The unit case gives k = 1/18, so _11 is 0.5 and _33 is 1; mass 3 with factor 2 gives k =
        // 1/3, so they are 3 and 6.
        const float k = c.mass * c.rotation_factor / 18.0f;
        EXPECT_NEAR(p.center.x, 10.0f, 1e-5f);
        EXPECT_NEAR(p.center.y, 0.0f, 1e-5f);
        EXPECT_NEAR(p.center.z, 0.0f, 1e-5f);
        EXPECT_NEAR(p.points[1]->pos.x, 3.0f, 1e-5f);  // points are relative to the centre
        const _D3DMATRIX& I = p.GetInertiaMomentum();
        EXPECT_NEAR(I._11, k * 9.0f, 1e-4f);
        EXPECT_NEAR(I._22, k * 9.0f, 1e-4f);
        EXPECT_NEAR(I._33, k * 18.0f, 1e-4f);
        EXPECT_NEAR(I._12, -k * 9.0f, 1e-4f);
        EXPECT_NEAR(I._21, -k * 9.0f, 1e-4f);
        // Every point has z = 0, so these products vanish exactly and need no tolerance.
        EXPECT_EQ(I._13, 0.0f);
        EXPECT_EQ(I._23, 0.0f);
        EXPECT_EQ(I._44, 0.0f);
        EXPECT_EQ(I._41, 0.0f);
    }
}

TEST(CPhysicsDataTest, AMeshWithoutAreaKeepsItsInertiaAndGetsTheOriginAsCentre)
{
    struct Case {
        const char* name;
        std::vector<_D3DVECTOR> v;
        std::vector<TRIANGLE> t;
    };
    const Case cases[] = {
        {"no faces", {{5, 5, 5}}, {}},
        {"corners in a line", {{0.1f, 0.1f, 0.1f}, {0.3f, 0.3f, 0.3f}, {0.7f, 0.7f, 0.7f}}, {Tri(0, 1, 2)}},
        {"corners in a line, rounded below zero", LineCorners(), {Tri(0, 1, 2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPhysicsData p;
        p.Clear();
        // A marker value, set after Clear: if the computation wrote the matrix despite the zero
        // area, the 4 would be gone.
        p.I._11 = 4.0f;
        Insert(p, 0, c.v, c.t);
        p.ComputeInertiaMomentum();
        EXPECT_EQ(p.center.x, 0.0f);
        EXPECT_EQ(p.center.y, 0.0f);
        EXPECT_EQ(p.center.z, 0.0f);
        EXPECT_EQ(p.I._11, 4.0f);
        EXPECT_EQ(p.I._22, 1.0f);
        // With the origin as centre, making the points relative to it leaves them where they were.
        EXPECT_TRUE(Same(p.points[0]->pos, c.v[0]));
    }
}

TEST(CPhysicsDataTest, ANewMeshIsTaintedUntilClearedAndClearEmptiesEverything)
{
    CPhysicsData p;
    EXPECT_EQ(p.tainted, 1);
    EXPECT_EQ(p.CheckConsistency(), 0);
    EXPECT_EQ(p.points.Size(), 0);
    // Inserting into a mesh that is still tainted works all the same: the mark does not block the
    // face.
    Insert(p, 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {Tri(0, 1, 2)});
    EXPECT_EQ(p.faces.Size(), 1);
    p.Clear();
    EXPECT_EQ(p.tainted, 0);
    EXPECT_EQ(p.points.Size(), 0);
    EXPECT_EQ(p.edges.Size(), 0);
    EXPECT_EQ(p.faces.Size(), 0);
}

TEST(CPhysicsDataTest, NullArraysAndNegativeCountsWeldNothing)
{
    CPhysicsData p;
    p.Clear();
    const _D3DVECTOR v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const TRIANGLE t[1] = {Tri(0, 1, 2)};
    // Three vertices are announced but the array is null, so they count as none and the triangle's
    // indices are out of range.
    p.InsertSurface(0.01f, 0, 3, nullptr, 1, t);
    p.InsertSurface(0.01f, 0, -3, v, 1, t);
    EXPECT_EQ(p.points.Size(), 0);
    EXPECT_EQ(p.faces.Size(), 0);
    EXPECT_EQ(p.tainted, 1);  // the triangles name vertices the surface did not give
    // Resets the mark, so that the last check shows a null triangle array does not taint the mesh.
    p.Clear();
    p.InsertSurface(0.01f, 0, 3, v, 5, nullptr);
    EXPECT_EQ(p.points.Size(), 3);
    EXPECT_EQ(p.faces.Size(), 0);
    EXPECT_EQ(p.tainted, 0);
}

TEST(CPhysicsDataTest, ATriangleWithCornersInALineAddsNoAreaRatherThanANaN)
{
    CPhysicsData p;
    p.Clear();
    std::vector<_D3DVECTOR> v = LineCorners();
    v.insert(v.end(), {{10, 0, 0}, {13, 0, 0}, {10, 3, 0}});
    Insert(p, 0, v, {Tri(0, 1, 2), Tri(3, 4, 5)});
    // The flat triangle still becomes a face, since its corners are distinct points; it drops out
    // only when areas are summed. A NaN area there would spread through the total into the centre
    // and the matrix.
    ASSERT_EQ(p.faces.Size(), 2);
    p.ComputeInertiaMomentum();
    EXPECT_NEAR(p.center.x, 11.0f, 1e-5f);  // the one real triangle's centroid
    EXPECT_NEAR(p.center.y, 1.0f, 1e-5f);
    EXPECT_EQ(p.center.z, 0.0f);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) EXPECT_TRUE(std::isfinite(p.I(r, c))) << r << c;
}
