/*
 * Turns a brush's surfaces into one shared triangle mesh and derives its mass distribution.
 * InsertSurface sends each vertex through WeldVertex, then builds triangles on the resulting
 * points, with FindOrAddEdge letting neighbouring triangles share an edge. ComputeInertiaMomentum
 * reads the finished faces and shifts the points, so it belongs after the last surface: later
 * vertices would be welded against shifted positions. TakeIndexes also needs the complete mesh,
 * because it turns the pointers between records into list positions.
 */
#include "objects/PhysicsData.h"

#include <cmath>
#include <vector>

namespace {

// The nearest-point search starts from the single-precision 1e19.
constexpr float FAR_DISTANCE_SQUARED = 1e19f;
constexpr float ONE_THIRD = 0.33333334f;

// Heron's formula. Rounding can make the product slightly negative for a triangle whose corners are (nearly)
// in a line; such a triangle has no area rather than a NaN one.
float TriangleArea(const _D3DVECTOR& p0, const _D3DVECTOR& p1, const _D3DVECTOR& p2)
{
    // Each side is named for the corner opposite it. Sides 3, 4 and 5 give s = 6 and product 6 * 3
    // * 2 * 1 = 36, so the area is 6.
    const float a = Magnitude(p1 - p2);
    const float b = Magnitude(p2 - p0);
    const float c = Magnitude(p0 - p1);
    const float s = (a + b + c) * 0.5f;
    const float product = s * (s - a) * (s - b) * (s - c);
    return product > 0.0f ? std::sqrt(product) : 0.0f;
}

_D3DVECTOR Centroid(const CPhyFace& f)
{
    return (f.p0->pos + f.p1->pos + f.p2->pos) * ONE_THIRD;
}

}  // namespace

CPhyPoint::CPhyPoint(const _D3DVECTOR& p, int index) : pos(p)
{
    indexes.Insert(index);
}

CPhyEdge::CPhyEdge(CPhyPoint* b, CPhyPoint* e) : beg(b), end(e)
{
    // FindOrAddEdge searches only these lists, so an edge missing from them would be created a
    // second time.
    beg->edges.Insert(this);
    end->edges.Insert(this);
}

void CPhyEdge::TakeIndexes()
{
    beg_index = beg->my_index;
    end_index = end->my_index;
}

CPhyFace::CPhyFace(CPhyPoint* a, CPhyPoint* b, CPhyPoint* c, CPhyEdge* ea, CPhyEdge* eb, CPhyEdge* ec)
    : p0(a), p1(b), p2(c), e0(ea), e1(eb), e2(ec)
{
    // The first face on an edge takes left, the second right. A third would overwrite right, which
    // is why InsertTriangle checks before constructing.
    for (CPhyEdge* e : {e0, e1, e2}) {
        if (!e->left)
            e->left = this;
        else
            e->right = this;
    }
    p0->faces.Insert(this);
    p1->faces.Insert(this);
    p2->faces.Insert(this);
}

void CPhyFace::TakeIndexes()
{
    p0_index = p0->my_index, p1_index = p1->my_index, p2_index = p2->my_index;
    e0_index = e0->my_index, e1_index = e1->my_index, e2_index = e2->my_index;
}

CPhysicsData::~CPhysicsData()
{
    Clear();
}

void CPhysicsData::Clear()
{
    // The lists hold plain pointers, so the records must be deleted before the lists are emptied.
    for (int i = 0; i < faces.Size(); i++) delete faces[i];
    for (int i = 0; i < edges.Size(); i++) delete edges[i];
    for (int i = 0; i < points.Size(); i++) delete points[i];
    faces.Clear();
    edges.Clear();
    points.Clear();
    tainted = 0;
}

void CPhysicsData::InsertSurface(float epsilon, int index, int point_count, const _D3DVECTOR* vertices, int face_count,
                                 const TRIANGLE* triangles)
{
    // Zeroing the counts here also keeps a negative one from becoming a huge size in the cast
    // below.
    if (!vertices || point_count <= 0) point_count = 0;
    if (!triangles || face_count <= 0) face_count = 0;
    const float epsilon_squared = epsilon * epsilon;
    // Maps the surface's own vertex numbers to mesh points; two vertices of the same surface may
    // share one.
    std::vector<CPhyPoint*> welded(static_cast<size_t>(point_count));
    for (int v = 0; v < point_count; v++) welded[size_t(v)] = WeldVertex(epsilon_squared, index, vertices[v]);

    for (int t = 0; t < face_count; t++) {
        const TRIANGLE& tri = triangles[t];
        if (tri.i[0] >= point_count || tri.i[1] >= point_count || tri.i[2] >= point_count) {
            tainted = 1;
            continue;
        }
        CPhyPoint* p0 = welded[tri.i[0]];
        CPhyPoint* p1 = welded[tri.i[1]];
        CPhyPoint* p2 = welded[tri.i[2]];
        if (p0 == p1 || p1 == p2 || p2 == p0) continue;  // collapsed in welding
        InsertTriangle(p0, p1, p2);
    }
}

// A point keeps the position of the vertex that created it; later vertices join it without moving
// it.
CPhyPoint* CPhysicsData::WeldVertex(float epsilon_squared, int index, const _D3DVECTOR& vertex)
{
    CPhyPoint* nearest = nullptr;
    float nearest_distance = FAR_DISTANCE_SQUARED;
    for (int i = 0; i < points.Size(); i++) {
        const float distance = SquareMagnitude(points[i]->pos - vertex);
        if (distance < nearest_distance) nearest_distance = distance, nearest = points[i];
    }
    // The comparison is strict and on squares: with epsilon 0.5 the limit is 0.25, so a vertex
    // 0.25 away (0.0625) welds and one exactly 0.5 away does not. An epsilon of 0 welds nothing,
    // not even equal positions.
    if (nearest && nearest_distance < epsilon_squared) {
        nearest->indexes.Insert(index);
        return nearest;
    }
    CPhyPoint* point = new CPhyPoint(vertex, index);
    points.Insert(point);
    return point;
}

// At most one edge joins two points (an edge is only made when none exists), so the edges ending at `a`
// hold it if the whole list does.
CPhyEdge* CPhysicsData::FindOrAddEdge(CPhyPoint* a, CPhyPoint* b)
{
    // Joins accepts either direction, since neighbouring triangles may run along their shared edge
    // in opposite ways. The edge keeps the direction of the triangle that made it.
    for (int i = 0; i < a->edges.Size(); i++)
        if (a->edges[i]->Joins(a, b)) return a->edges[i];
    CPhyEdge* edge = new CPhyEdge(a, b);
    edges.Insert(edge);
    return edge;
}

void CPhysicsData::InsertTriangle(CPhyPoint* p0, CPhyPoint* p1, CPhyPoint* p2)
{
    CPhyEdge* e0 = FindOrAddEdge(p1, p2);
    CPhyEdge* e1 = FindOrAddEdge(p2, p0);
    CPhyEdge* e2 = FindOrAddEdge(p0, p1);
    // All three edges are checked before the face claims any, so a rejected triangle never
    // occupies a side.
    for (const CPhyEdge* e : {e0, e1, e2}) {
        if (e->left && e->right) {
            tainted = 1;
            return;
        }
    }
    faces.Insert(new CPhyFace(p0, p1, p2, e0, e1, e2));
}

void CPhysicsData::ComputeInertiaMomentum()
{
    std::vector<float> area(static_cast<size_t>(faces.Size()));
    std::vector<_D3DVECTOR> centroid(static_cast<size_t>(faces.Size()));
    float total_area = 0.0f;
    _D3DVECTOR weighted(0.0f);
    for (int f = 0; f < faces.Size(); f++) {
        const CPhyFace& face = *faces[f];
        area[size_t(f)] = TriangleArea(face.p0->pos, face.p1->pos, face.p2->pos);
        centroid[size_t(f)] = Centroid(face);
        total_area += area[size_t(f)];
        weighted += centroid[size_t(f)] * area[size_t(f)];
    }
    // Both the centre and k below divide by the total area.
    if (!(total_area > 0.0f)) {
        center = _D3DVECTOR(0.0f);  // nothing to spread the mass over: the inertia stays as it was
        return;
    }
    center = weighted / total_area;
    // The centroids were taken before this shift, hence the subtraction of center in the loop
    // below. A second call would measure from the shifted points and replace center with roughly
    // zero.
    for (int i = 0; i < points.Size(); i++) points[i]->pos -= center;

    float xx = 0.0f, yy = 0.0f, zz = 0.0f, xy = 0.0f, xz = 0.0f, yz = 0.0f;
    // Each face counts as its area concentrated at its centroid. Two faces of area 1 with
    // centroids at x = 0 and x = 2 give center.x = 1 and xx = 2; with mass and rotation_factor 1,
    // k is 0.25, so _22 and _33 become 0.5 and _11 stays 0.
    for (size_t f = 0; f < area.size(); f++) {
        const _D3DVECTOR g = centroid[f] - center;
        const float a = area[f];
        xx += a * g.x * g.x, yy += a * g.y * g.y, zz += a * g.z * g.z;
        xy += a * g.x * g.y, xz += a * g.x * g.z, yz += a * g.y * g.z;
    }
    const float k = rotation_factor * mass / (2.0f * total_area);
    I = {};
    I._11 = k * (yy + zz), I._22 = k * (zz + xx), I._33 = k * (xx + yy);
    I._12 = I._21 = -k * xy;
    I._13 = I._31 = -k * xz;
    I._23 = I._32 = -k * yz;
}

void CPhysicsData::TakeIndexes()
{
    // Every record must have its number before any record copies its neighbours' numbers;
    // otherwise edges and faces would pick up -1 or outdated values.
    for (int i = 0; i < points.Size(); i++) points[i]->my_index = i;
    for (int i = 0; i < edges.Size(); i++) edges[i]->my_index = i;
    for (int i = 0; i < faces.Size(); i++) faces[i]->my_index = i;
    for (int i = 0; i < points.Size(); i++) points[i]->TakeIndexes();
    for (int i = 0; i < edges.Size(); i++) edges[i]->TakeIndexes();
    for (int i = 0; i < faces.Size(); i++) faces[i]->TakeIndexes();
}
