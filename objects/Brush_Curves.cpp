// Curved surfaces: tessellation of the three control-point layouts, the change of curve detail and the patch
// builder.
#include "objects/Brush.h"

#include "objects/Brush_Internal.h"
#include "shell/Log.h"

#include <cmath>
#include <cstdint>

namespace {

// Rotation, flips and repeat of one surface's TEX_INFO, applied to a texture coordinate pair.
struct TextureFinish {
    // Sine and cosine of the rotation, taken once from degrees so that the call operator runs no
    // trigonometry per vertex.
    float s, c;
    // Held by reference: the TEX_INFO must outlive this object, so build it from a stored element
    // and not from a temporary.
    const TEX_INFO& t;

    explicit TextureFinish(const TEX_INFO& tex)
        : s(std::sin(tex.rotation * BRUSH_TWO_PI / 360.0f)), c(std::cos(tex.rotation * BRUSH_TWO_PI / 360.0f)), t(tex)
    {
    }
    // The order is rotate, flip, scale. With a rotation of 90 degrees, (1, 0) becomes about (0,
    // 1); flip_v then makes it (0, -1), and a v scale of 2 gives (0, -2).
    UVVector operator()(float u, float v) const
    {
        float ru = u * c - v * s;
        float rv = u * s + v * c;
        if (t.flip_u == 1) ru = -ru;
        if (t.flip_v == 1) rv = -rv;
        return {ru * t.scale.u, rv * t.scale.v};
    }
};

// Lightmap coordinate k of S along a side of `texels`: one texel in from each edge.
float LightmapStep(int k, uint32_t segments, int32_t texels)
{
    // A side of zero texels has no inset to compute, and the division below would give infinity.
    if (texels == 0) return 0.0f;
    const float size = float(texels);
    // With 16 texels and 4 segments, k = 0 gives 0.0625, k = 2 gives 0.5 and k = 4 gives 0.9375,
    // so both ends stay one texel inside the lightmap.
    return 1.0f / size + float(k) * (1.0f - 2.0f / size) / float(segments);
}

// The values LightmapStep reaches at k = 0 and, in LightmapFar, at k = segments, for surfaces that
// have just two rows across.
float LightmapNear(int32_t texels)
{
    return texels != 0 ? 1.0f / float(texels) : 0.0f;
}
float LightmapFar(int32_t texels)
{
    return texels != 0 ? 1.0f - 1.0f / float(texels) : 0.0f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Tessellation

void Brush::TesselateCurves()
{
    // Custom meshes keep the arrays they have: nothing is computed from control points, and the
    // decal step at the end is skipped too.
    if (type == BRUSH_CUSTOM) return;
    bool repaired = false;
    std::vector<_D3DVECTOR> scratch;
    for (int s = 0; s < curved_surface_count; s++) {
        const int32_t cp_count = curved_surface_cp_count[s];
        // A control-point array shorter than its count (a damaged record) is repaired like a bad count.
        const bool complete = curved_surface_cp[s].size() >= size_t(cp_count > 0 ? cp_count : 0);
        // The count alone names the layout: 9 is a 3 x 3 patch, 6 is two curves of three points, 4
        // is one curve and a hub point.
        if (complete && cp_count == 9)
            TesselatePatch(s, scratch);
        else if (complete && cp_count == 6)
            TesselateStrip(s, scratch);
        else if (complete && cp_count == 4)
            TesselateFan(s, scratch);
        else
            EmptyCurvedSurface(s), repaired = true;
    }
    // Logged once per call, however many surfaces were emptied. The control-point count stays as
    // it was, so the next tessellation takes the same branch again.
    if (repaired)
        LOG("QZ correcting brush with id = %d (this = 0x%08x)", int(GetObjectID()), uint32_t(uintptr_t(this)));
    ReplaceDecals();
}

// Builds a grid of n x n vertices stored row by row, vertex (r, c) at r * n + c. With S = 4 that
// is 25 vertices, 32 triangles and 64 edges.
void Brush::TesselatePatch(int s, std::vector<_D3DVECTOR>& /*scratch*/)
{
    const int S = int(CURVE_SEGMENTS), n = S + 1;
    const float d = CURVE_DELTA;
    const TEX_INFO& t = curved_surface_texture[s];
    const tagSIZE lm = curved_surface_lightmap_size[s];
    const TextureFinish finish(t);

    curved_surface_vertex_count[s] = n * n;
    curved_surface_tri_count[s] = 2 * S * S;
    curved_surface_edge_count[s] = 4 * S * S;
    std::vector<_D3DVECTOR>& v = curved_surface_vertices[s];
    // The evaluator writes through a raw pointer, so the array must have its full size before the
    // call.
    v.assign(size_t(n * n), _D3DVECTOR(0.0f));
    s_math.GetVerticesAlongBezierPatch3CP(curved_surface_cp[s].data(), v.data(), int(CURVE_DETAIL), n);

    std::vector<UVVector>& uv = curved_surface_uv[s];
    std::vector<UVVector>& lm_uv = curved_surface_lightmap_uv[s];
    uv.assign(size_t(n * n), UVVector{0.0f, 0.0f});
    lm_uv.assign(size_t(n * n), UVVector{0.0f, 0.0f});
    // Shifts become fractions of the texture: 32 on a size of 128 gives 0.25. They are added
    // before the finish is applied, so they are rotated, flipped and scaled along with the
    // coordinate.
    const float shift_u = SafeRatio(t.shift.u, t.size.u), shift_v = SafeRatio(t.shift.v, t.size.v);
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            uv[r * n + c] = finish(float(c) * d + shift_u, float(r) * d + shift_v);
            lm_uv[r * n + c] = {LightmapStep(c, CURVE_SEGMENTS, lm.cx), LightmapStep(r, CURVE_SEGMENTS, lm.cy)};
        }
    }

    std::vector<TRIANGLE>& tris = curved_surface_tri_indices[s];
    std::vector<EDGE>& edges = curved_surface_edge_indices[s];
    tris.clear(), edges.clear();
    for (int r = 0; r < S; r++) {
        const int top = r * n, next = (r + 1) * n;
        for (int c = 0; c < S; c++) {
            // Each cell is split along the diagonal from (r, c) to (r + 1, c + 1). With n = 5 the
            // first cell gives (0, 5, 6) and (0, 6, 1), both wound the same way.
            tris.push_back(MakeTri(top + c, next + c, next + c + 1));
            tris.push_back(MakeTri(top + c, next + c + 1, top + c + 1));
            // Only the four sides of the cell, not its diagonal. A side shared by two cells is
            // listed twice, which the count of 4 * S * S includes.
            edges.push_back(MakeEdge(top + c, next + c));
            edges.push_back(MakeEdge(next + c + 1, next + c));
            edges.push_back(MakeEdge(next + c + 1, top + c + 1));
            edges.push_back(MakeEdge(top + c, top + c + 1));
        }
    }
    // Sized to match the vertices and zeroed; no normal or colour is computed here, and earlier
    // values are lost.
    curved_surface_normal[s].assign(size_t(n * n), _D3DVECTOR(0.0f));
    curved_surface_diffuse[s].assign(size_t(n * n), 0);
}

// Joins two curves, from control points 0 to 2 and 3 to 5, by straight rungs. The first curve
// fills vertices 0 to n - 1, the second n to 2n - 1.
void Brush::TesselateStrip(int s, std::vector<_D3DVECTOR>& scratch)
{
    const int S = int(CURVE_SEGMENTS), n = S + 1;
    const float d = CURVE_DELTA;
    const TEX_INFO& t = curved_surface_texture[s];
    const tagSIZE lm = curved_surface_lightmap_size[s];
    const TextureFinish finish(t);

    curved_surface_vertex_count[s] = 2 * n;
    curved_surface_tri_count[s] = 2 * S;
    // S pieces along each curve plus n rungs: 4 + 4 + 5 = 13 with S = 4. This must agree with the
    // three edge loops below.
    curved_surface_edge_count[s] = 3 * S + 1;
    std::vector<_D3DVECTOR>& v = curved_surface_vertices[s];
    v.assign(size_t(2 * n), _D3DVECTOR(0.0f));
    // The caller's buffer is reused from surface to surface; its contents matter only until the
    // row is copied out.
    scratch.assign(size_t(n), _D3DVECTOR(0.0f));
    for (int row = 0; row < 2; row++) {
        s_math.GetVerticesAlongBezierCurve3CP(curved_surface_cp[s].data() + 3 * row, scratch.data(), int(CURVE_DETAIL),
                                              n);
        for (int k = 0; k < n; k++) v[size_t(row * n + k)] = scratch[size_t(k)];
    }

    std::vector<UVVector>& uv = curved_surface_uv[s];
    std::vector<UVVector>& lm_uv = curved_surface_lightmap_uv[s];
    uv.assign(size_t(2 * n), UVVector{0.0f, 0.0f});
    lm_uv.assign(size_t(2 * n), UVVector{0.0f, 0.0f});
    const float shift_u = SafeRatio(t.shift.u, t.size.u), shift_v = SafeRatio(t.shift.v, t.size.v);
    for (int k = 0; k < n; k++) {
        const float u = float(k) * d + shift_u;
        uv[k] = finish(u, shift_v);
        // The second curve lies one whole texture further in v, before rotation and scale.
        uv[n + k] = finish(u, shift_v + 1.0f);
        const float lu = LightmapStep(k, CURVE_SEGMENTS, lm.cx);
        lm_uv[k] = {lu, LightmapNear(lm.cy)};
        lm_uv[n + k] = {lu, LightmapFar(lm.cy)};
    }

    std::vector<TRIANGLE>& tris = curved_surface_tri_indices[s];
    std::vector<EDGE>& edges = curved_surface_edge_indices[s];
    tris.clear(), edges.clear();
    for (int c = 0; c < S; c++) {
        tris.push_back(MakeTri(c, c + n, c + n + 1));
        tris.push_back(MakeTri(c, c + n + 1, c + 1));
    }
    for (int k = 0; k < S; k++) edges.push_back(MakeEdge(k, k + 1));
    for (int k = 0; k < S; k++) edges.push_back(MakeEdge(n + k, n + k + 1));
    // Runs to S inclusive, so that the rung closing the far end is drawn too.
    for (int k = 0; k <= S; k++) edges.push_back(MakeEdge(k, n + k));
    curved_surface_normal[s].assign(size_t(2 * n), _D3DVECTOR(0.0f));
    curved_surface_diffuse[s].assign(size_t(2 * n), 0);
}

// Spans a curve from a hub: control point 3 becomes vertex 0, and the curve through points 0 to 2
// fills vertices 1 to S + 1.
void Brush::TesselateFan(int s, std::vector<_D3DVECTOR>& /*scratch*/)
{
    const int S = int(CURVE_SEGMENTS);
    const int count = S + 2;
    curved_surface_vertex_count[s] = count;
    curved_surface_tri_count[s] = S;
    curved_surface_edge_count[s] = S - 1;  // the primitives draw the arc's last piece through their sides
    std::vector<_D3DVECTOR>& v = curved_surface_vertices[s];
    v.assign(size_t(count), _D3DVECTOR(0.0f));
    v[0] = curved_surface_cp[s][3];
    s_math.GetVerticesAlongBezierCurve3CP(curved_surface_cp[s].data(), v.data() + 1, int(CURVE_DETAIL), S + 1);

    std::vector<TRIANGLE>& tris = curved_surface_tri_indices[s];
    std::vector<EDGE>& edges = curved_surface_edge_indices[s];
    tris.clear(), edges.clear();
    for (int k = 1; k <= S; k++) tris.push_back(MakeTri(0, k, k + 1));
    // Stops one piece short to match the edge count: with S = 4 it lists (1, 2), (2, 3) and (3,
    // 4), but not (4, 5).
    for (int k = 1; k < S; k++) edges.push_back(MakeEdge(k, k + 1));
    curved_surface_uv[s].assign(size_t(count), UVVector{0.0f, 0.0f});
    curved_surface_lightmap_uv[s].assign(size_t(count), UVVector{0.0f, 0.0f});
    curved_surface_normal[s].assign(size_t(count), _D3DVECTOR(0.0f));
    curved_surface_diffuse[s].assign(size_t(count), 0);

    // The first triangle's normal stands for the whole fan, which is exact when the hub lies in
    // the plane of the curve's three control points.
    const _D3DVECTOR normal = SafeNormalize(CrossProduct(v[1] - v[0], v[2] - v[0]));
    const tagSIZE lm = curved_surface_lightmap_size[s];
    MapLightmapUV4CurveT1(normal, s, lm.cx, lm.cy);
    CalculateUV4CurveT1(normal, s);
}

// An unsupported control-point count: no geometry, but arrays a fan would have, so releases find them.
void Brush::EmptyCurvedSurface(int s)
{
    const size_t S = CURVE_SEGMENTS;
    // Zero counts keep the drawing loops from using the placeholder arrays below.
    curved_surface_vertex_count[s] = 0;
    curved_surface_tri_count[s] = 0;
    curved_surface_edge_count[s] = 0;
    curved_surface_vertices[s].assign(S + 2, _D3DVECTOR(0.0f));
    curved_surface_normal[s].assign(S + 2, _D3DVECTOR(0.0f));
    curved_surface_uv[s].assign(S + 2, UVVector{0.0f, 0.0f});
    curved_surface_lightmap_uv[s].assign(S + 2, UVVector{0.0f, 0.0f});
    curved_surface_diffuse[s].assign(S + 2, 0);
    curved_surface_tri_indices[s].assign(S, TRIANGLE{});
    curved_surface_edge_indices[s].assign(S, EDGE{});
}

// Empties the generated arrays only. Counts, control points and texture records stay, so the
// counts exceed the array sizes until the surface is tessellated again.
void Brush::ReleaseCurvedSurfaceData(int s)
{
    curved_surface_vertices[s].clear();
    curved_surface_uv[s].clear();
    curved_surface_lightmap_uv[s].clear();
    curved_surface_diffuse[s].clear();
    curved_surface_normal[s].clear();
    curved_surface_tri_indices[s].clear();
    curved_surface_edge_indices[s].clear();
}

// Goes by the current surface count, so it has to run before that count is lowered; surfaces past
// it are not reached.
void Brush::ReleaseAllCurvedSurfaceData()
{
    for (int s = 0; s < curved_surface_count; s++) ReleaseCurvedSurfaceData(s);
}

// ---------------------------------------------------------------------------------------------------------
// Curve detail

void Brush::ChangeCurveDetail(int detail)
{
    // A detail outside 0 to 3 leaves the fields unchanged, but the rebuild still runs.
    if (detail >= 0 && detail <= 3) SetCurveDetailFields(uint32_t(detail));
    RebuildAfter(Change::CURVE_DETAIL);
}

// ---------------------------------------------------------------------------------------------------------
// Patch builder

namespace {

// Writes three control points along p, in the order given, at fixed h and q.
void SetRow(_D3DVECTOR* row, const BrushFrame& f, float h, float p_first, float p_mid, float p_last, float q)
{
    row[0] = f.At(p_first, h, q);
    row[1] = f.At(p_mid, h, q);
    row[2] = f.At(p_last, h, q);
}

}  // namespace

// Zero segments give one six-point strip; otherwise a chain of nine-point patches divides the
// longer side of the face.
void Brush::CreatePatch(int view, uint32_t requested_segments)
{
    const uint32_t segment_count = CurveSegments(requested_segments);
    const BrushFrame f = BrushFrameFor(uint32_t(view), bbox, pivot);
    curved_surface_count = segment_count == 0 ? 1 : int32_t(segment_count);
    AllocMemoryForBrushData();
    // Set between the two allocations: the first provides the array written here, and the control
    // points filled below need room for these counts.
    for (int s = 0; s < curved_surface_count; s++) curved_surface_cp_count[s] = segment_count == 0 ? 6 : 9;
    AllocMemoryForSurfaceData();

    // The patch lies on the box face at h1 and spans p = a and q = b.
    const float h = f.h1;
    const float dp = std::fabs(f.a1 - f.a0), dq = std::fabs(f.b1 - f.b0);
    if (segment_count == 0) {
        _D3DVECTOR* cp = curved_surface_cp[0].data();
        // The strip's curves follow the longer side, with the pivot as middle control point. Both
        // branches order their points so that the triangles face the same way.
        if (dp <= dq) {
            cp[0] = f.At(f.a0, h, f.b1), cp[1] = f.At(f.a0, h, f.pb), cp[2] = f.At(f.a0, h, f.b0);
            cp[3] = f.At(f.a1, h, f.b1), cp[4] = f.At(f.a1, h, f.pb), cp[5] = f.At(f.a1, h, f.b0);
        } else {
            SetRow(cp, f, h, f.a1, f.pa, f.a0, f.b1);
            SetRow(cp + 3, f, h, f.a1, f.pa, f.a0, f.b0);
        }
    } else if (dp <= dq) {
        // Half a patch's length, since each patch has three rows. With dq = 64 and 2 segments the
        // step is 16: rows at b1, b1 - 16 and b1 - 32, and the next patch starts at b1 - 32.
        const float step = dq / (2.0f * float(segment_count));
        float q0 = f.b1;
        for (int s = 0; s < curved_surface_count; s++) {
            _D3DVECTOR* cp = curved_surface_cp[s].data();
            const float q1 = q0 - step, q2 = q0 - 2.0f * step;
            SetRow(cp, f, h, f.a1, f.pa, f.a0, q0);
            SetRow(cp + 3, f, h, f.a1, f.pa, f.a0, q1);
            SetRow(cp + 6, f, h, f.a1, f.pa, f.a0, q2);
            // The next patch starts from the very value this one ended on, so their shared rows
            // match exactly and leave no crack.
            q0 = q2;
        }
    } else {
        const float step = dp / (2.0f * float(segment_count));
        float p0 = f.a0;
        for (int s = 0; s < curved_surface_count; s++) {
            _D3DVECTOR* cp = curved_surface_cp[s].data();
            const float p1 = p0 + step, p2 = p0 + 2.0f * step;
            // Here p climbs from a0, so each row is written from p2 down to p0; this keeps the
            // facing of the other branch.
            SetRow(cp, f, h, p2, p1, p0, f.b1);
            SetRow(cp + 3, f, h, p2, p1, p0, f.pb);
            SetRow(cp + 6, f, h, p2, p1, p0, f.b0);
            p0 = p2;
        }
    }
    // The view's axis exchange goes into the GXM_USER1 matrix before the rebuild, the order the
    // pyramid and prism builders also keep.
    LoadViewFrame(uint32_t(view));
    RebuildAfter(Change::CURVED_BUILD);
}
