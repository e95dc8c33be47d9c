/*
 * Lays a rotated rectangle on one brush surface and cuts the surface's triangles to its outline,
 * giving a mesh that follows the surface. Create does the whole build: it makes the axes and four
 * side planes, gathers the triangles that face the decal, clips each to a convex polygon and
 * splits that into a fan. The arrays are replaced only when the result is not empty. Drawing and
 * picking then read those arrays and no longer need the brush.
 */
#include "entities/Decal.h"

#include "renderer/gx.h"
#include "renderer/gx_Aux.h"
#include "renderer/gx_Texture.h"
#include "shell/Log.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr uint32_t STATE_TRUE = 1, STATE_FALSE = 0;
constexpr float DEPTH_BIAS = 0.01f;

// A polygon point with where it came from: a rectangle corner, a triangle vertex or an edge crossing a side.
struct ClipPoint {
    _D3DVECTOR p;
    int plane;  // side plane the point lies on; -1 for a triangle vertex
    int edge;   // triangle edge it lies on; -1 for a rectangle corner
    bool IsCornerOrVertex() const { return plane == -1 || edge == -1; }
};

// The triangles of one surface and the count of vertices they may name.
struct SurfaceTriangles {
    const std::vector<_D3DVECTOR>* vertices = nullptr;
    const std::vector<TRIANGLE>* tris = nullptr;
    size_t vertex_count = 0;
    size_t tri_count = 0;
};

bool IsFinite(const _D3DVECTOR& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Chooses the flat or the curved arrays of the brush. The index is checked against the brush's
// count and against each of the four vectors, because they are separate containers whose sizes
// need not agree.
bool FindSurface(const Brush& b, int surface, bool curved, SurfaceTriangles& out)
{
    const int count = curved ? b.curved_surface_count : b.surface_count;
    if (surface < 0 || surface >= count) return false;
    const size_t s = size_t(surface);
    const auto& vertices = curved ? b.curved_surface_vertices : b.surface_vertices;
    const auto& tris = curved ? b.curved_surface_tri_indices : b.surface_tri_indices;
    const auto& vertex_counts = curved ? b.curved_surface_vertex_count : b.surface_vertex_count;
    const auto& tri_counts = curved ? b.curved_surface_tri_count : b.surface_tri_count;
    if (s >= vertices.size() || s >= tris.size() || s >= vertex_counts.size() || s >= tri_counts.size()) return false;
    out.vertices = &vertices[s];
    out.tris = &tris[s];
    // The smaller of the recorded count and the real size, with a negative count taken as 0: a
    // count of 5 over 4 vertices gives 4.
    out.vertex_count = std::min(vertices[s].size(), size_t(std::max(vertex_counts[s], 0)));
    out.tri_count = std::min(tris[s].size(), size_t(std::max(tri_counts[s], 0)));
    return true;
}

// The rectangle's X and Y axes for unit normal n, before the rotation.
void TangentFrame(const _D3DVECTOR& n, _D3DVECTOR& x_axis, _D3DVECTOR& y_axis)
{
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // Branching on the largest component keeps t from having zero length. Ties fall to the last
    // branch, where n.x or n.z is then nonzero. In all three branches the cross product of x_axis
    // and y_axis is -n, which the turning in OrderPolygon depends on.
    if (ax > ay && ax > az) {
        // The choice of sign keeps the y component of t positive for both directions of n.x: (1,
        // 0, 0) and (-1, 0, 0) both give (0, 1, 0).
        const _D3DVECTOR t = Normalize(n.x >= 0.0f ? _D3DVECTOR(-n.y, n.x, 0.0f) : _D3DVECTOR(n.y, -n.x, 0.0f));
        x_axis = CrossProduct(n, t);
        y_axis = t;
    } else if (ay > ax && ay > az) {
        const _D3DVECTOR t = Normalize(_D3DVECTOR(0.0f, -n.z, n.y));
        x_axis = CrossProduct(n, t);
        y_axis = t;
    } else {
        const _D3DVECTOR t = Normalize(_D3DVECTOR(-n.z, 0.0f, n.x));
        x_axis = t;
        y_axis = CrossProduct(t, n);
    }
}

_D3DVECTOR Turn(const _D3DVECTOR& v, const _D3DMATRIX& m)
{
    // Row vector times the 3x3 part; the translation row is left out because v is a direction.
    return {v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
            v.x * m._13 + v.y * m._23 + v.z * m._33};
}

// The triangle's unit normal, or false for a triangle without area.
bool FaceNormal(const _D3DVECTOR& a, const _D3DVECTOR& b, const _D3DVECTOR& c, _D3DVECTOR& m)
{
    // Its length is twice the triangle's area, so zero means the three points lie on one line.
    const _D3DVECTOR cross = CrossProduct(b - a, c - a);
    const float length = Magnitude(cross);
    if (!(length > 0.0f) || !std::isfinite(length)) return false;
    m = cross / length;
    return true;
}

// The rectangle of one decal and the tolerance its tests allow for rounding.
struct Rectangle {
    _D3DVECTOR n, corner[4];
    PLANE side[4];
    float tolerance;

    // Sets bit k when p lies beyond side k, the side normals pointing outwards. A point beyond
    // sides 0 and 1 gives 3; 0 means inside or exactly on the border.
    unsigned Outcode(const _D3DVECTOR& p) const
    {
        unsigned code = 0;
        for (int k = 0; k < 4; k++)
            if (side[k].get_cos(p) > 0.0f) code |= 1u << k;
        return code;
    }
};

// Inside the triangle (a, b, c) of unit normal m, its edges included; points nearer than `tolerance` outside
// an edge count as on it, so a corner that lies on an edge shared by two triangles belongs to both.
bool InTriangle(const _D3DVECTOR* v, const _D3DVECTOR& m, const _D3DVECTOR& p, float tolerance)
{
    for (int i = 0; i < 3; i++) {
        const _D3DVECTOR edge = v[(i + 1) % 3] - v[i];
        const float length = Magnitude(edge);
        if (!(length > 0.0f)) return false;
        // Divided by the edge length, the product is a distance, negative outside. For an edge of
        // length 10 and a point 0.02 outside, -0.2 / 10 = -0.02, which is compared with the
        // tolerance.
        if (DotProduct(CrossProduct(edge, p - v[i]), m) / length < -tolerance) return false;
    }
    return true;
}

void AddPoint(std::vector<ClipPoint>& points, const ClipPoint& point, float tolerance)
{
    for (const ClipPoint& q : points)
        if (SquareMagnitude(q.p - point.p) <= tolerance * tolerance) return;  // the same point met twice
    // The first of two near-equal points stays with its tags, so a corner that coincides with an
    // earlier crossing keeps the crossing's tags.
    points.push_back(point);
}

// Every point of the triangle's part inside the rectangle, in the order of collection: per side plane its
// edge crossings and its corner, then the triangle's vertices inside all four sides.
std::vector<ClipPoint> CollectPoints(const Rectangle& r, const _D3DVECTOR* v, const _D3DVECTOR& m,
                                     const unsigned* codes)
{
    std::vector<ClipPoint> points;
    for (int p = 0; p < 4; p++) {
        const unsigned bit = 1u << p;
        for (int i = 0; i < 3; i++) {
            const _D3DVECTOR& a = v[i];
            const _D3DVECTOR& b = v[(i + 1) % 3];
            // An edge crosses side p only when exactly one of its ends is beyond it. Codes 1 and 3
            // differ in bit 1, so that edge is cut by side 1 and not by side 0.
            if (((codes[i] ^ codes[(i + 1) % 3]) & bit) == 0) continue;
            _D3DVECTOR hit;
            float t = 0.0f;
            if (!SpecialMath::PlaneIntersect2Sided(a, b - a, r.corner[p], r.side[p].normal, hit, t)) continue;
            // The direction is the whole edge b - a, so t runs from 0 at a to 1 at b.
            if (t < 0.0f || t > 1.0f) continue;
            // The side plane is endless, so the hit must also lie between the two neighbouring
            // sides: for side 0, sides 1 and 3.
            if (r.side[(p + 1) % 4].get_cos(hit) >= r.tolerance || r.side[(p + 3) % 4].get_cos(hit) >= r.tolerance)
                continue;
            AddPoint(points, {hit, p, i}, r.tolerance);
        }
        _D3DVECTOR hit;
        float t = 0.0f;
        // The corner is carried along the decal's normal onto the triangle's plane and counts when
        // it lands within the triangle. This supplies the points where the rectangle's corner lies
        // in the middle of a face.
        if (SpecialMath::PlaneIntersect2Sided(r.corner[p], -r.n, v[0], m, hit, t) && InTriangle(v, m, hit, r.tolerance))
            AddPoint(points, {hit, p, -1}, r.tolerance);
    }
    for (int i = 0; i < 3; i++)
        if (codes[i] == 0) AddPoint(points, {v[i], -1, i}, r.tolerance);
    return points;
}

// The points of a convex polygon in the rectangle's turning (C0, C1, C2, C3), starting at the first corner or
// triangle vertex collected (else the first point). Ordered by their angle about the points' centre in the
// rectangle's frame, which no rounding of the tags can mislead.
std::vector<_D3DVECTOR> OrderPolygon(const std::vector<ClipPoint>& points, const _D3DVECTOR& x_axis,
                                     const _D3DVECTOR& y_axis)
{
    // The mean of a convex polygon's points lies inside it, so sorting by angle walks round the
    // border. The division needs at least one point; Create passes three or more.
    _D3DVECTOR centre(0.0f);
    for (const ClipPoint& q : points) centre += q.p;
    centre /= float(points.size());
    std::vector<std::pair<float, size_t>> by_angle;
    for (size_t k = 0; k < points.size(); k++) {
        const _D3DVECTOR d = points[k].p - centre;
        // Negated to sort in corner order: in a square, C0 to C3 lie at 135, 45, -45 and -135
        // degrees and get the keys -135, -45, 45 and 135.
        by_angle.emplace_back(-std::atan2(DotProduct(d, y_axis), DotProduct(d, x_axis)), k);
    }
    std::sort(by_angle.begin(), by_angle.end());
    size_t start = 0;
    for (size_t k = 0; k < points.size(); k++)
        if (points[k].IsCornerOrVertex()) {
            start = k;
            break;
        }
    const auto first =
        std::find_if(by_angle.begin(), by_angle.end(), [start](const auto& e) { return e.second == start; });
    // Changes only where the walk begins, not its order; Create fans the triangles out from this
    // first point.
    std::rotate(by_angle.begin(), first, by_angle.end());
    std::vector<_D3DVECTOR> polygon;
    for (const auto& e : by_angle) polygon.push_back(points[e.second].p);
    return polygon;
}

}  // namespace

Decal::~Decal()
{
    delete[] xyz;
    delete[] uv;
    delete[] tris;
}

// Returns 1 once the mesh is built and the decal is in the brush's list, and 0 when an input is
// unusable or nothing of the surface is covered. The caller's normal is normalised in place. The
// owner, size and texture fields are set before the checks, so they hold the request even after a
// 0.
unsigned char Decal::Create(Brush* brush, int surface, unsigned char curved, uint32_t tex, COLOR col,
                            _D3DVECTOR& position, _D3DVECTOR& normal, float sx, float sy, float rotation)
{
    owner = brush;
    owner_surface = surface;
    x_size = sx;
    y_size = sy;
    texture = tex;
    color = col;
    // The index is tested before the table lookup, and an empty slot is treated like an index out
    // of range.
    const GXTexture* record = tex < GX_TEXTURE_COUNT ? gxvTTable[tex] : nullptr;
    const uint32_t texture_type = record != nullptr ? (record->type & 0xFF) : 0;
    alpha_decal = (texture_type == GX_TT_ALPHA || texture_type == GX_TT_COLOR_ALPHA) ? 1 : 0;

    const float length = Magnitude(normal);
    if (!(length > 0.0f) || !std::isfinite(length)) return 0;
    normal = normal / length;
    o_position = position;
    o_normal = normal;
    o_rotation = rotation;

    SurfaceTriangles surf;
    if (brush == nullptr || !FindSurface(*brush, surface, curved != 0, surf)) return 0;
    if (!IsFinite(position) || !std::isfinite(rotation) || !(sx > 0.0f) || !(sy > 0.0f) || !std::isfinite(sx) ||
        !std::isfinite(sy))
        return 0;

    const _D3DVECTOR& n = normal;
    _D3DVECTOR x_axis, y_axis;
    TangentFrame(n, x_axis, y_axis);
    Quaternion turn;
    // Degrees to radians with the sign reversed: 90 becomes -pi / 2.
    turn.from_rotation(n, -rotation * (1.0f / 360.0f) * 2.0f * std::numbers::pi_v<float>);
    const _D3DMATRIX m = turn.to_matrix();
    // Normalised again so that rounding in the rotation cannot alter the decal's size, as the half
    // sizes scale these axes.
    x_axis = Normalize(Turn(x_axis, m));
    y_axis = Normalize(Turn(y_axis, m));

    Rectangle r;
    r.n = n;
    const float hx = sx * 0.5f, hy = sy * 0.5f;
    const _D3DVECTOR& p = position;
    // With sizes 4 and 2, the corners in the two axes are (-2, 1), (2, 1), (2, -1) and (-2, -1).
    r.corner[0] = p - hx * x_axis + hy * y_axis;
    r.corner[1] = p + hx * x_axis + hy * y_axis;
    r.corner[2] = p + hx * x_axis - hy * y_axis;
    r.corner[3] = p - hx * x_axis - hy * y_axis;
    // Outward normals: side k runs through corner k and the next one, so side 0 holds C0 and C1.
    // CollectPoints and the texture coordinates depend on this pairing.
    const _D3DVECTOR side_normal[4] = {y_axis, x_axis, -y_axis, -x_axis};
    for (int k = 0; k < 4; k++) r.side[k] = PLANE(r.corner[k], side_normal[k]);
    for (int k = 0; k < 4; k++) cp[k] = r.side[k];
    const float extent = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z), hx, hy});
    // Grows with the coordinates, as float rounding does: at 1000 it is 0.001 + 0.001 = 0.002.
    r.tolerance = 1e-3f + 1e-6f * extent;

    // The triangles of the surface, each with its unit normal; triangles naming a vertex the surface lacks,
    // and triangles without area, take no part.
    struct Face {
        _D3DVECTOR v[3];
        _D3DVECTOR m;
    };
    std::vector<Face> faces;
    bool touches = false;
    for (size_t t = 0; t < surf.tri_count; t++) {
        const TRIANGLE& tri = (*surf.tris)[t];
        if (tri.i[0] >= surf.vertex_count || tri.i[1] >= surf.vertex_count || tri.i[2] >= surf.vertex_count) continue;
        Face f;
        for (int k = 0; k < 3; k++) f.v[k] = (*surf.vertices)[tri.i[k]];
        // FaceNormal must run first, since it fills the f.m that the facing test reads.
        if (!FaceNormal(f.v[0], f.v[1], f.v[2], f.m) || DotProduct(f.m, n) < FACING_COS) continue;
        // Measures from the decal's centre to the face's plane, not to the triangle itself. One
        // such face is enough to accept the surface.
        if (std::fabs(DotProduct(f.m, p - f.v[0])) <= CONTACT_DISTANCE) touches = true;
        faces.push_back(f);
    }
    if (!touches) return 0;

    std::vector<_D3DVECTOR> vertices;
    std::vector<TRIANGLE> triangles;
    bool is_cut = false;
    for (const Face& f : faces) {
        unsigned codes[3];
        for (int k = 0; k < 3; k++) codes[k] = r.Outcode(f.v[k]);
        // Codes 1, 3 and 9 share bit 0, so that triangle is dropped. Codes 1, 2 and 4 share none
        // and go on to the clipping, which may still find nothing.
        if ((codes[0] & codes[1] & codes[2]) != 0) continue;  // wholly outside one side
        const std::vector<ClipPoint> points = CollectPoints(r, f.v, f.m, codes);
        // Fewer than three points means that the triangle only touches the rectangle.
        if (points.size() < 3) continue;
        // Tested before anything is appended, so no polygon is stored in part; the faces after
        // this one are left out too. MAX_VERTICES has to fit the 16-bit indices built below.
        if (vertices.size() + points.size() > size_t(MAX_VERTICES)) {
            is_cut = true;
            break;
        }
        const std::vector<_D3DVECTOR> polygon = OrderPolygon(points, x_axis, y_axis);
        const uint16_t base = uint16_t(vertices.size());
        vertices.insert(vertices.end(), polygon.begin(), polygon.end());
        // A fan around the first point: five points give (0, 1, 2), (0, 2, 3) and (0, 3, 4), each
        // shifted by base.
        for (size_t k = 0; k + 3 <= polygon.size(); k++) {
            TRIANGLE tri = {{base, uint16_t(base + 1 + k), uint16_t(base + 2 + k)}};
            const _D3DVECTOR& a = vertices[tri.i[0]];
            // Swapping two corners reverses the winding, so that every triangle faces the same way
            // as the decal's normal.
            if (DotProduct(CrossProduct(vertices[tri.i[1]] - a, vertices[tri.i[2]] - a), n) < 0.0f)
                std::swap(tri.i[0], tri.i[2]);
            triangles.push_back(tri);
        }
    }
    if (is_cut) LOG("Decal: a piece is cut at %d vertices", MAX_VERTICES);
    if (vertices.empty() || triangles.empty()) return 0;

    delete[] xyz;
    delete[] uv;
    delete[] tris;
    vertex_count = int(vertices.size());
    triangle_count = int(triangles.size());
    xyz = new _D3DVECTOR[vertices.size()];
    uv = new UVVector[vertices.size()];
    tris = new TRIANGLE[triangles.size()];
    std::copy(vertices.begin(), vertices.end(), xyz);
    std::copy(triangles.begin(), triangles.end(), tris);
    // Points inside have negative distances, hence the absolute values. u is measured from side 3
    // and v from side 0, so C0 gets (0, 0) and C2 gets (1, 1); 1 unit in from side 3 of a decal 4
    // wide gives u = 0.25.
    for (int k = 0; k < vertex_count; k++)
        uv[k] = {std::fabs(cp[3].get_cos(xyz[k])) / x_size, std::fabs(cp[0].get_cos(xyz[k])) / y_size};
    brush->decal_list.Add(this);
    return 1;
}

void Decal::DrawBatch(uint32_t fvf, uint32_t diffuse, bool textured)
{
    D3DMATRIX projection;
    gxZProjBias(DEPTH_BIAS, &projection);
    // The depth test stays on, so nearer geometry hides the decal, but the decal leaves no depth
    // of its own. Writing is switched on again at the end, whatever it was before.
    gxiSetStateValue(GX_RS_ZWRITEENABLE, STATE_FALSE);
    gxiSetStateValue(GX_RS_ZENABLE, STATE_TRUE);
    gxBeginIndexed(fvf, PT_TRI_LIST);
    // A result of 0 means the space was granted. Otherwise nothing is emitted, but the batch is
    // still ended and the states below are still put back.
    if (vertex_count > 0 && gxReserve(uint32_t(vertex_count), uint32_t(triangle_count) * 3) == 0) {
        for (int k = 0; k < vertex_count; k++) {
            gxiDiffuse(diffuse);
            if (textured) gxUV(uv[k].u, uv[k].v);
            gxXYZ(xyz[k].x, xyz[k].y, xyz[k].z);
        }
        for (int t = 0; t < triangle_count; t++) gxIndexFace(tris[t].i[0], tris[t].i[1], tris[t].i[2]);
    }
    gxEnd(0);
    // The matrix mode is remembered so that writing the projection back does not leave the caller
    // in projection mode.
    const uint32_t previous = gxMCurrent(GXM_PROJ);
    gxMSet(projection);
    gxMCurrent(previous);
    gxiSetStateValue(GX_RS_ZWRITEENABLE, STATE_TRUE);
}

void Decal::Render()
{
    // Alpha textures are blended by their own alpha and ignore the decal's colour. Others multiply
    // what is already drawn by texture plus colour: a texel of 0.5 with a colour of 0.25 leaves 75
    // percent of the background, and a sum of 1 leaves it unchanged.
    if (alpha_decal) {
        gxAlphaBlend(BM_SRCALPHA, BM_INVSRCALPHA);
        gxColorOp(OP_SELECTARG1, ARG_TEXTURE, ARG_DIFFUSE, 0);
        gxAlphaOp(OP_SELECTARG1, ARG_TEXTURE, ARG_DIFFUSE, 0);
        gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_CURRENT, 1);
        gxAlphaOp(OP_DISABLE, ARG_TEXTURE, ARG_CURRENT, 1);
    } else {
        gxAlphaBlend(BM_DESTCOLOR, BM_ZERO);
        gxColorOp(OP_ADD, ARG_TEXTURE, ARG_DIFFUSE, 0);
        gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_CURRENT, 1);
        gxAlphaOp(OP_DISABLE, ARG_TEXTURE, ARG_DIFFUSE, 0);
        gxAlphaOp(OP_DISABLE, ARG_TEXTURE, ARG_CURRENT, 1);
    }
    gxTexture(texture, 0);
    DrawBatch(VT_XYZ | VT_DIFFUSE | VT_TEX1, color.dw_color, true);
}

void Decal::RenderSelectionMask(uint32_t mask_color)
{
    gxAlphaBlend(BM_SRCALPHA, BM_INVSRCALPHA);
    // Takes the diffuse colour alone, so the vertices carry no texture coordinates and the mask is
    // the decal's full mesh, whatever its texture shows.
    gxColorOp(OP_SELECTARG2, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxAlphaOp(OP_SELECTARG2, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_CURRENT, 1);
    gxAlphaOp(OP_DISABLE, ARG_TEXTURE, ARG_CURRENT, 1);
    DrawBatch(VT_XYZ | VT_DIFFUSE, mask_color, false);
}

unsigned char Decal::TestSelection(_D3DVECTOR& position, _D3DVECTOR& ray)
{
    for (int t = 0; t < triangle_count; t++) {
        const TRIANGLE& tri = tris[t];
        // Keeps the three reads below within xyz.
        if (tri.i[0] >= vertex_count || tri.i[1] >= vertex_count || tri.i[2] >= vertex_count) continue;
        const _D3DVECTOR& a = xyz[tri.i[0]];
        const _D3DVECTOR& b = xyz[tri.i[1]];
        const _D3DVECTOR& c = xyz[tri.i[2]];
        const _D3DVECTOR m = CrossProduct(b - a, c - a);
        _D3DVECTOR hit;
        float t_hit = 0.0f;
        // The ray is first met with the triangle's plane, because the inside test needs that
        // point. The first triangle hit settles the answer; no nearest hit is sought and the
        // distance is not returned.
        if (SpecialMath::PlaneIntersectEx(position, ray, a, m, hit, t_hit) &&
            SpecialMath::PointInTriangle(a, b, c, m, hit))
            return 1;
    }
    return 0;
}
