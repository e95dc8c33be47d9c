// The lighting of one brush: the per-brush driver and the lightmap layouts of flat, terrain and curved
// surfaces (where each sample of a lightmap lies in the world, and the map's size).
#include "objects/Brush.h"

#include "compiler/Lighting.h"
#include "objects/Brush_Internal.h"

#include <algorithm>
#include <cmath>

namespace {

// The rotation that turns a surface with normal N flat onto a plane of constant z, its normal onto -Z:
// an axis permutation, then a turn about Y by `a`, then a turn about X by `b`.
struct FlatFrame {
    int axis = 6;  // row of the permutation table
    float cos_a = 1.0f, sin_a = 0.0f, cos_b = 1.0f, sin_b = 0.0f;

    _D3DVECTOR Permute(const _D3DVECTOR& p) const
    {
        switch (axis) {
            case 0:
                return {p.z, p.y, -p.x};
            case 1:
                return {-p.z, p.y, p.x};
            case 2:
                return {p.x, p.z, -p.y};
            case 3:
                return {p.x, -p.z, p.y};
            case 4:
                return {-p.x, p.y, -p.z};
            default:
                return p;
        }
    }
    _D3DVECTOR Unpermute(const _D3DVECTOR& q) const
    {
        switch (axis) {
            case 0:
                return {-q.z, q.y, q.x};
            case 1:
                return {q.z, q.y, -q.x};
            case 2:
                return {q.x, -q.z, q.y};
            case 3:
                return {q.x, q.z, -q.y};
            case 4:
                return {-q.x, q.y, -q.z};
            default:
                return q;
        }
    }
    _D3DVECTOR TurnY(const _D3DVECTOR& p) const { return {p.x * cos_a + p.z * sin_a, p.y, -p.x * sin_a + p.z * cos_a}; }
    _D3DVECTOR TurnX(const _D3DVECTOR& p) const { return {p.x, p.y * cos_b + p.z * sin_b, -p.y * sin_b + p.z * cos_b}; }
    _D3DVECTOR Apply(const _D3DVECTOR& p) const { return TurnX(TurnY(Permute(p))); }
    _D3DVECTOR Invert(const _D3DVECTOR& q) const
    {
        const _D3DVECTOR x(q.x, q.y * cos_b - q.z * sin_b, q.y * sin_b + q.z * cos_b);
        const _D3DVECTOR y(x.x * cos_a - x.z * sin_a, x.y, x.x * sin_a + x.z * cos_a);
        return Unpermute(y);
    }
};

// acos(-w) of a unit component, held inside acos's domain.
float TurnAngle(float minus_w)
{
    return std::acos(std::clamp(minus_w, -1.0f, 1.0f));
}

FlatFrame MakeFlatFrame(const _D3DVECTOR& n)
{
    FlatFrame f;
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax > ay && ax > az)
        f.axis = n.x > 0.0f ? 0 : 1;
    else if (ay > ax && ay > az)
        f.axis = n.y > 0.0f ? 2 : 3;
    else if (az > ax && az > ay)
        f.axis = n.z > 0.0f ? 4 : 5;
    else
        f.axis = 5;  // no strict largest: unchanged
    const _D3DVECTOR n1 = f.Permute(n);
    const float l1 = std::sqrt(n1.x * n1.x + n1.z * n1.z);
    float a = 0.0f;
    if (l1 > 0.0f) {
        a = TurnAngle(-(n1.z / l1));
        if (n1.x < 0.0f) a = -a;
    }
    f.cos_a = std::cos(a), f.sin_a = std::sin(a);
    const _D3DVECTOR n2 = f.TurnY(n1);
    const float l2 = std::sqrt(n2.y * n2.y + n2.z * n2.z);
    float b = 0.0f;
    if (l2 > 0.0f) {
        b = TurnAngle(-(n2.z / l2));
        if (n2.y < 0.0f) b = -b;
    }
    f.cos_b = std::cos(b), f.sin_b = std::sin(b);
    return f;
}

float TexelSize(int detail)
{
    switch (detail) {
        case 0:
            return LIGHTMAP_TEXEL_LOW;
        case 1:
            return LIGHTMAP_TEXEL_MEDIUM;
        case 2:
            return LIGHTMAP_TEXEL_HIGH;
        default:
            return 1.0f;
    }
}

// The one square texel step of a map; a surface without extent takes 1 so no coordinate divides by 0.
float TexelStep(float ext_u, float ext_v, int size_u, int size_v)
{
    const float step = std::max(ext_u / float(size_u - 2), ext_v / float(size_v - 2));
    return step > 0.0f && std::isfinite(step) ? step : 1.0f;
}

// The sample of column c after the border copy: the outermost e columns repeat the ones inside them.
int BorderSample(int c, int count, int e)
{
    if (e == 1) {
        if (c == 0) return 1;
        if (c == count - 1) return count - 2;
        return c;
    }
    if (c < 2) return c + 2;
    if (c >= count - 2) return c - 2;
    return c;
}

// The same for the swept curve, whose outermost e rows all repeat the first row inside them.
int SweptBorderSample(int c, int count, int e)
{
    if (e == 1) return BorderSample(c, count, 1);
    if (c < 2) return 2;
    if (c >= count - 2) return count - 3;
    return c;
}

// Plane coordinate of sample column c: the centre of its texel (e = 1) or half texel (e = 2).
float SampleCoordinate(int c, int e, float step)
{
    const float fe = float(e);
    return step * (float(c) / fe - (1.0f - 1.0f / (2.0f * fe)));
}

std::vector<float> SampleCoordinates(int size, int e, float step)
{
    const int count = size * e;
    std::vector<float> out(static_cast<size_t>(count));
    for (int c = 0; c < count; c++) out[size_t(c)] = SampleCoordinate(BorderSample(c, count, e), e, step);
    return out;
}

// The curve parameter of sample c (0..1 spans size - 2 texels) and of its normal, half a sample earlier.
float CurveSample(int c, int e, int size)
{
    const float fe = float(e);
    return (float(c) / fe - (1.0f - 1.0f / (2.0f * fe))) / float(size - 2);
}
float CurveNormalSample(int c, int e, int size)
{
    return (float(c) / float(e) - 1.0f) / float(size - 2);
}

void Bernstein(float t, float w[3])
{
    w[0] = (1.0f - t) * (1.0f - t), w[1] = 2.0f * t * (1.0f - t), w[2] = t * t;
}
void BernsteinDerivative(float t, float d[3])
{
    d[0] = 2.0f * t - 2.0f, d[1] = 2.0f - 4.0f * t, d[2] = 2.0f * t;
}

_D3DVECTOR Curve3(const _D3DVECTOR* cp, const float w[3])
{
    return cp[0] * w[0] + cp[1] * w[1] + cp[2] * w[2];
}

// The flat layout of the points `vertices` (first `n`) for normal N: size, step, plane minimum, frame.
struct FlatLayout {
    FlatFrame frame;
    _D3DVECTOR m;
    float ext_u = 0.0f, ext_v = 0.0f, step = 1.0f;
    int size_u = 4, size_v = 4;
    std::vector<_D3DVECTOR> plane;  // p of every vertex
    _D3DVECTOR ToWorld(float x, float y) const { return frame.Invert(_D3DVECTOR(x, y, 0.0f) + m); }
};

FlatLayout LayOutFlat(const std::vector<_D3DVECTOR>& vertices, size_t n, const _D3DVECTOR& normal, int detail)
{
    FlatLayout l;
    l.frame = MakeFlatFrame(normal);
    l.plane.resize(n);
    for (size_t k = 0; k < n; k++) l.plane[k] = l.frame.Apply(vertices[k]);
    l.m = n ? l.plane[0] : _D3DVECTOR(0.0f);
    for (size_t k = 1; k < n; k++) {
        l.m.x = std::min(l.m.x, l.plane[k].x), l.m.y = std::min(l.m.y, l.plane[k].y);
        l.m.z = std::min(l.m.z, l.plane[k].z);
    }
    for (size_t k = 0; k < n; k++) {
        l.plane[k] = l.plane[k] - l.m;
        l.ext_u = std::max(l.ext_u, l.plane[k].x), l.ext_v = std::max(l.ext_v, l.plane[k].y);
    }
    l.size_u = LightmapSize(l.ext_u, detail), l.size_v = LightmapSize(l.ext_v, detail);
    l.step = TexelStep(l.ext_u, l.ext_v, l.size_u, l.size_v);
    return l;
}

// Samples of a flat layout into `points` (and the frame of the lightmap).
void FlatSamples(const FlatLayout& l, int e, _D3DVECTOR* points, LIGHTMAP_VECTOR& frame)
{
    const std::vector<float> cu = SampleCoordinates(l.size_u, e, l.step), cv = SampleCoordinates(l.size_v, e, l.step);
    const int W = l.size_u * e;
    for (size_t r = 0; r < cv.size(); r++)
        for (size_t c = 0; c < cu.size(); c++) points[r * size_t(W) + c] = l.ToWorld(cu[c], cv[r]);
    frame.s = l.ToWorld(0.0f, 0.0f);
    frame.u = l.ToWorld(l.ext_u, 0.0f) - frame.s;
    frame.v = l.ToWorld(0.0f, l.ext_v) - frame.s;
}

size_t VertexCount(const std::vector<_D3DVECTOR>& v, int32_t count)
{
    return std::min(v.size(), size_t(std::max(count, 0)));
}

// Moves each corner away from the triangle's centroid by half its distance.
void Enlarge(_D3DVECTOR& a, _D3DVECTOR& b, _D3DVECTOR& c)
{
    const _D3DVECTOR g = (a + b + c) * 0.3334f;
    a = a + (a - g) * 0.5f, b = b + (b - g) * 0.5f, c = c + (c - g) * 0.5f;
}

bool InsideTerrainTriangle(const _D3DVECTOR& a, const _D3DVECTOR& b, const _D3DVECTOR& c, const _D3DVECTOR& n,
                           const _D3DVECTOR& h)
{
    const _D3DVECTOR* from[3] = {&c, &a, &b};
    const _D3DVECTOR* to[3] = {&a, &b, &c};
    bool all_low = true, all_high = true;
    for (int k = 0; k < 3; k++) {
        const float value = DotProduct(n, CrossProduct(SafeNormalize(h - *from[k]), SafeNormalize(*to[k] - *from[k])));
        all_low = all_low && value <= 0.01f;
        all_high = all_high && value >= -0.01f;
    }
    return all_low || all_high;
}

}  // namespace

int LightmapSize(float ext, int detail)
{
    const float units = ext / TexelSize(detail) / 4.0f + 0.5f;
    if (!(units < 64.0f)) return 128;  // also NaN and infinite extents
    const int size = 4 * int(std::trunc(units));
    return std::clamp(size, 4, 128);
}

void Brush::CalculateLightmapUV(int detail, unsigned char smooth, int surface)
{
    const size_t s = size_t(surface);
    const std::vector<_D3DVECTOR>& v = surface_vertices[s];
    const size_t n = VertexCount(v, surface_vertex_count[s]);
    const _D3DVECTOR normal = surface_normal[s].empty() ? _D3DVECTOR(0.0f) : surface_normal[s][0];
    const FlatLayout l = LayOutFlat(v, n, normal, detail);
    surface_lightmap_size[s] = {l.size_u, l.size_v};
    std::vector<UVVector>& uv = surface_lightmap_uv[s];
    uv.resize(std::max(uv.size(), n));
    for (size_t k = 0; k < n; k++)
        uv[k] = {(l.plane[k].x / l.step + 1.0f) / float(l.size_u), (l.plane[k].y / l.step + 1.0f) / float(l.size_v)};
    FlatSamples(l, smooth ? 2 : 1, texelpoints, surface_lightmap_vector[s]);
}

void Brush::CalculateLightmapUV4Terrain(int detail, unsigned char smooth, int surface, LightingWork* work)
{
    const size_t s = size_t(surface);
    const std::vector<_D3DVECTOR>& v = surface_vertices[s];
    const size_t n = VertexCount(v, surface_vertex_count[s]);
    float min_x = n ? v[0].x : 0.0f, min_z = n ? v[0].z : 0.0f;
    for (size_t k = 1; k < n; k++) min_x = std::min(min_x, v[k].x), min_z = std::min(min_z, v[k].z);
    float ext_u = 0.0f, ext_v = 0.0f;
    for (size_t k = 0; k < n; k++) ext_u = std::max(ext_u, v[k].x - min_x), ext_v = std::max(ext_v, v[k].z - min_z);
    const int size_u = LightmapSize(ext_u, detail), size_v = LightmapSize(ext_v, detail);
    const float step = TexelStep(ext_u, ext_v, size_u, size_v);
    surface_lightmap_size[s] = {size_u, size_v};
    std::vector<UVVector>& uv = surface_lightmap_uv[s];
    uv.resize(std::max(uv.size(), n));
    for (size_t k = 0; k < n; k++)
        uv[k] = {((v[k].x - min_x) / step + 1.0f) / float(size_u), ((v[k].z - min_z) / step + 1.0f) / float(size_v)};

    const int e = smooth ? 2 : 1;
    const std::vector<float> cu = SampleCoordinates(size_u, e, step), cv = SampleCoordinates(size_v, e, step);
    const std::vector<TRIANGLE>& tris = surface_tri_indices[s];
    const std::vector<_D3DVECTOR>& normals = surface_normal[s];
    const size_t tri_count = std::min(tris.size(), size_t(std::max(surface_tri_count[s], 0)));
    const float middle = (bbox[7].y + bbox[1].y) * 0.5f;
    // Each sample is found on its own: rows may be cast on several workers.
    auto row = [&](size_t r) {
        for (size_t c = 0; c < cu.size(); c++) {
            const _D3DVECTOR start(min_x + cu[c], 1000000.0f, min_z + cv[r]);
            const size_t i = r * cu.size() + c;
            texelpoints[i] = {start.x, middle, start.z};
            texelnormals[i] = {0.0f, 1.0f, 0.0f};
            bool found = false;
            for (int attempt = 0; attempt < 2 && !found; attempt++) {
                for (size_t k = 0; k < tri_count && !found; k++) {
                    const TRIANGLE& t = tris[k];
                    if (t.i[0] >= n || t.i[1] >= n || t.i[2] >= n) continue;
                    _D3DVECTOR a = v[t.i[0]], b = v[t.i[1]], cc = v[t.i[2]];
                    if (attempt == 1) Enlarge(a, b, cc);
                    const _D3DVECTOR fn = SafeNormalize(CrossProduct(b - a, cc - a));
                    _D3DVECTOR h;
                    float along = 0.0f;
                    if (!SpecialMath::PlaneIntersectRay(start, _D3DVECTOR(0.0f, -1.0f, 0.0f), a, fn, h, along))
                        continue;
                    if (!InsideTerrainTriangle(a, b, cc, fn, h)) continue;
                    float wc = 0.0f, wb = 0.0f;
                    SpecialMath::GetBarycentricCoordinates(a, b, cc, h, fn, wc, wb);
                    const _D3DVECTOR none(0.0f, 1.0f, 0.0f);
                    const _D3DVECTOR na = t.i[0] < normals.size() ? normals[t.i[0]] : none,
                                     nb = t.i[1] < normals.size() ? normals[t.i[1]] : none,
                                     nc = t.i[2] < normals.size() ? normals[t.i[2]] : none;
                    const _D3DVECTOR sn = SafeNormalize(na + (nb - na) * wb + (nc - na) * wc);
                    texelpoints[i] = {start.x, h.y, start.z};
                    texelnormals[i] = sn == _D3DVECTOR(0.0f) ? none : sn;
                    found = true;
                }
            }
        }
    };
    if (!work) {
        for (size_t r = 0; r < cv.size(); r++) row(r);
        return;
    }
    // A sample tests up to every triangle twice (plane, then the three edges): some 8 units a triangle.
    work->ForRowRanges(int(cv.size()), int(cu.size()), 1 + 8 * int64_t(tri_count),
                       [&](int first, int end, LightingWork&) {
                           for (int r = first; r < end; r++) row(size_t(r));
                       });
}

void Brush::MapLightmapUV4CurveT1(_D3DVECTOR normal, int surface, int tx, int ty)
{
    if (surface < 0 || surface >= curved_surface_count) return;
    const size_t s = size_t(surface);
    const std::vector<_D3DVECTOR>& v = curved_surface_vertices[s];
    std::vector<UVVector>& uv = curved_surface_lightmap_uv[s];
    const size_t n = VertexCount(v, curved_surface_vertex_count[s]);
    uv.assign(std::max(uv.size(), n), UVVector{0.0f, 0.0f});
    if (n == 0 || tx < 3 || ty < 3) return;
    FlatLayout l = LayOutFlat(v, n, normal, 0);
    l.step = TexelStep(l.ext_u, l.ext_v, tx, ty);
    for (size_t k = 0; k < n; k++)
        uv[k] = {(l.plane[k].x / l.step + 1.0f) / float(tx), (l.plane[k].y / l.step + 1.0f) / float(ty)};
}

void Brush::CalculateLightmapUV4CurvesT1(int detail, unsigned char smooth, int surface)
{
    const size_t s = size_t(surface);
    const std::vector<_D3DVECTOR>& v = curved_surface_vertices[s];
    const size_t n = VertexCount(v, curved_surface_vertex_count[s]);
    const _D3DVECTOR normal = curved_surface_normal[s].empty() ? _D3DVECTOR(0.0f) : curved_surface_normal[s][0];
    const FlatLayout l = LayOutFlat(v, n, normal, detail);
    curved_surface_lightmap_size[s] = {l.size_u, l.size_v};
    const int e = smooth ? 2 : 1;
    FlatSamples(l, e, texelpoints, curved_surface_lightmap_vector[s]);
    std::fill(texelnormals, texelnormals + size_t(l.size_u * e) * size_t(l.size_v * e), normal);
}

namespace {

// The unit normal of a curved surface's first vertex (zero when it has none): what a sample whose own
// normal vanishes is lit by.
_D3DVECTOR FirstVertexNormal(const Brush& b, int surface)
{
    const std::vector<_D3DVECTOR>& normals = b.curved_surface_normal[size_t(surface)];
    return normals.empty() ? _D3DVECTOR(0.0f) : SafeNormalize(normals[0]);
}

// Sizes of a curved map from its two extents.
tagSIZE CurveSize(float ext_u, float ext_v, int detail)
{
    return {LightmapSize(ext_u, detail), LightmapSize(ext_v, detail)};
}

// Whether the tangents tu and tv of a patch give it no direction: one of them vanishes against the size of
// the net (at a cone's apex, where a whole row of control points is one point) or they are parallel. Rounding
// leaves such a cross product a few units of the last place off zero, in any direction.
bool TangentsVanish(const _D3DVECTOR& tu, const _D3DVECTOR& tv, float scale)
{
    const float lu = Magnitude(tu), lv = Magnitude(tv);
    const float least = 1e-5f * scale;
    if (!(lu > least && lv > least)) return true;
    return !(Magnitude(CrossProduct(tv, tu)) > 1e-4f * lu * lv);
}

// Positions and normals of a 3 x 3 net (T3 as it is, T4 through its middle row). A sample whose tangents
// vanish takes `fallback`.
void PatchSamples(const _D3DVECTOR* cp, tagSIZE size, int e, bool ruled, const _D3DVECTOR& fallback, _D3DVECTOR* points,
                  _D3DVECTOR* normals)
{
    const int W = size.cx * e, H = size.cy * e;
    _D3DVECTOR net[9];
    if (ruled) {
        for (int i = 0; i < 3; i++) {
            net[i] = cp[i], net[6 + i] = cp[3 + i];
            net[3 + i] = (cp[i] + cp[3 + i]) * 0.5f;
        }
    } else {
        std::copy(cp, cp + 9, net);
    }
    float scale = 0.0f;
    for (int i = 1; i < 9; i++) scale = std::max(scale, Magnitude(net[i] - net[0]));
    for (int r = 0; r < H; r++) {
        const float vr = CurveSample(r, e, size.cy), vn = CurveNormalSample(r, e, size.cy);
        float bv[3], bvn[3], dvn[3];
        Bernstein(vr, bv), Bernstein(vn, bvn), BernsteinDerivative(vn, dvn);
        for (int c = 0; c < W; c++) {
            const float uc = CurveSample(c, e, size.cx), un = CurveNormalSample(c, e, size.cx);
            float bu[3], bun[3], dun[3];
            Bernstein(uc, bu), Bernstein(un, bun), BernsteinDerivative(un, dun);
            _D3DVECTOR p(0.0f);
            if (ruled) {
                const _D3DVECTOR a = Curve3(cp, bu), b = Curve3(cp + 3, bu);
                p = a + (b - a) * vr;
            } else {
                for (int j = 0; j < 3; j++) p = p + Curve3(net + 3 * j, bu) * bv[j];
            }
            _D3DVECTOR tu(0.0f), tv(0.0f);
            for (int j = 0; j < 3; j++) {
                tu = tu + Curve3(net + 3 * j, dun) * bvn[j];
                tv = tv + Curve3(net + 3 * j, bun) * dvn[j];
            }
            points[r * W + c] = p;
            normals[r * W + c] = TangentsVanish(tu, tv, scale) ? fallback : SafeNormalize(CrossProduct(tv, tu));
        }
    }
}

float Length(const _D3DVECTOR& a, const _D3DVECTOR& b)
{
    return Magnitude(a - b);
}

}  // namespace

void Brush::CalculateLightmapUV4CurvesT3(int detail, unsigned char smooth, int surface)
{
    const _D3DVECTOR* cp = curved_surface_cp[size_t(surface)].data();
    const float ext_u = (Length(cp[0], cp[1]) + Length(cp[1], cp[2]) + Length(cp[3], cp[4]) + Length(cp[4], cp[5]) +
                         Length(cp[6], cp[7]) + Length(cp[7], cp[8])) *
                        0.33333334f;
    const float ext_v = (Length(cp[0], cp[3]) + Length(cp[3], cp[6]) + Length(cp[1], cp[4]) + Length(cp[4], cp[7]) +
                         Length(cp[2], cp[5]) + Length(cp[5], cp[8])) *
                        0.33333334f;
    const tagSIZE size = CurveSize(ext_u, ext_v, detail);
    curved_surface_lightmap_size[size_t(surface)] = size;
    PatchSamples(cp, size, smooth ? 2 : 1, false, FirstVertexNormal(*this, surface), texelpoints, texelnormals);
}

void Brush::CalculateLightmapUV4CurvesT4(int detail, unsigned char smooth, int surface)
{
    const _D3DVECTOR* cp = curved_surface_cp[size_t(surface)].data();
    const float ext_u =
        (Length(cp[0], cp[1]) + Length(cp[1], cp[2]) + Length(cp[3], cp[4]) + Length(cp[4], cp[5])) * 0.5f;
    const float ext_v = (Length(cp[0], cp[3]) + Length(cp[1], cp[4]) + Length(cp[2], cp[5])) * 0.33333334f;
    const tagSIZE size = CurveSize(ext_u, ext_v, detail);
    curved_surface_lightmap_size[size_t(surface)] = size;
    PatchSamples(cp, size, smooth ? 2 : 1, true, FirstVertexNormal(*this, surface), texelpoints, texelnormals);
}

void Brush::CalculateLightmapUV4CurvesT2(int detail, unsigned char smooth, int surface)
{
    const _D3DVECTOR* cp = curved_surface_cp[size_t(surface)].data();
    const float ext_u = Length(cp[0], cp[1]) + Length(cp[1], cp[2]);
    const float ext_v = Length(cp[3], cp[4]);
    const tagSIZE size = CurveSize(ext_u, ext_v, detail);
    curved_surface_lightmap_size[size_t(surface)] = size;
    const int e = smooth ? 2 : 1, W = size.cx * e, H = size.cy * e;
    const _D3DVECTOR sweep = cp[4] - cp[3];
    for (int r = 0; r < H; r++) {
        const float vr = CurveSample(r, e, size.cy);
        for (int c = 0; c < W; c++) {
            float bu[3];
            Bernstein(CurveSample(c, e, size.cx), bu);
            texelpoints[r * W + c] = Curve3(cp, bu) + sweep * vr;
            texelnormals[r * W + c] = _D3DVECTOR(0.0f);
        }
    }
    // Normals from the sample grid's triangles, each adding its unnormalised face normal to its corners.
    for (int k = 0; k < (size.cy - 1) * e; k++) {
        for (int m = 0; m < (size.cx - 1) * e; m++) {
            const int t[2][3] = {{k * W + m, (k + 1) * W + m, (k + 1) * W + m + 1},
                                 {k * W + m, (k + 1) * W + m + 1, k * W + m + 1}};
            for (const auto& tri : t) {
                if (tri[0] >= W * H || tri[1] >= W * H || tri[2] >= W * H) continue;
                const _D3DVECTOR fn =
                    CrossProduct(texelpoints[tri[1]] - texelpoints[tri[0]], texelpoints[tri[2]] - texelpoints[tri[0]]);
                for (const int i : tri) texelnormals[i] = texelnormals[i] + fn;
            }
        }
    }
    // A sample that only degenerate triangles reach takes the surface's first vertex normal.
    const _D3DVECTOR fallback = FirstVertexNormal(*this, surface);
    for (int i = 0; i < W * H; i++) {
        const _D3DVECTOR n = SafeNormalize(texelnormals[i]);
        texelnormals[i] = n == _D3DVECTOR(0.0f) ? fallback : n;
    }
    // The outermost e rows and columns repeat the ones inside them.
    for (int r = 0; r < H; r++) {
        const int from = SweptBorderSample(r, H, e);
        if (from == r) continue;
        std::copy(texelpoints + from * W, texelpoints + from * W + W, texelpoints + r * W);
        std::copy(texelnormals + from * W, texelnormals + from * W + W, texelnormals + r * W);
    }
    for (int r = 0; r < H; r++) {
        for (int c = 0; c < W; c++) {
            const int from = SweptBorderSample(c, W, e);
            if (from == c) continue;
            texelpoints[r * W + c] = texelpoints[r * W + from];
            texelnormals[r * W + c] = texelnormals[r * W + from];
        }
    }
}

namespace {

bool BoxesTouch(const _D3DVECTOR& min1, const _D3DVECTOR& max1, const _D3DVECTOR& min2, const _D3DVECTOR& max2)
{
    return max1.x >= min2.x && max1.y >= min2.y && max1.z >= min2.z && min1.x <= max2.x && min1.y <= max2.y &&
           min1.z <= max2.z;
}

}  // namespace

void Brush::CalculateLightmap(int detail, unsigned char smooth, int method, int slot, LightingWork& work)
{
    const LightingScene& scene = work.scene;
    // A brush outside an active cordon gets white maps; the controller's own setting is never touched.
    if (scene.cordon_active && !BoxesTouch(bbox[7], bbox[1], scene.cordon_min, scene.cordon_max)) method = 0;
    work.method = method;
    const unsigned char raytrace = method == 2 ? 1 : 0;
    BrushLightmaps& out = *work.out;
    out.flat.assign(size_t(surface_count), LightmapTexels{});
    out.flat_dynamic.assign(size_t(surface_count), {});
    out.curved.assign(size_t(curved_surface_count), LightmapTexels{});
    out.curved_dynamic.assign(size_t(curved_surface_count), {});
    if (method != 0) texelpoints = work.texelpoints.data(), texelnormals = work.texelnormals.data();

    for (int s = 0; s < surface_count; s++) {
        if (surface_texture[size_t(s)].index == 0) {
            surface_lightmap_info[size_t(s)].lightmap = LIGHTMAP_NONE;
            surface_lightmap[size_t(s)] = LIGHTMAP_NONE;
            continue;
        }
        if (method != 0) {
            if (type == BRUSH_TERRAIN)
                CalculateLightmapUV4Terrain(detail, smooth, s, &work);
            else
                CalculateLightmapUV(detail, smooth, s);
        }
        CalculateNormalIllumination(s, smooth, raytrace, slot, work);
    }
    for (int s = 0; s < curved_surface_count; s++) {
        if (type == BRUSH_CUSTOM) {
            CalculateNormalIlluminationPerVertex(s, raytrace, slot, work);
            continue;
        }
        if (curved_surface_texture[size_t(s)].index == 0) {
            curved_surface_lightmap_info[size_t(s)].lightmap = LIGHTMAP_NONE;
            curved_surface_lightmap[size_t(s)] = LIGHTMAP_NONE;
            continue;
        }
        const int cp = curved_surface_cp_count[size_t(s)];
        // A control-point array shorter than its count has no curve to lay out.
        if (int(curved_surface_cp[size_t(s)].size()) < cp) continue;
        if (cp != 4 && cp != 5 && cp != 6 && cp != 9) continue;
        if (method != 0) {
            if (cp == 4)
                CalculateLightmapUV4CurvesT1(detail, smooth, s);
            else if (cp == 5)
                CalculateLightmapUV4CurvesT2(detail, smooth, s);
            else if (cp == 6)
                CalculateLightmapUV4CurvesT4(detail, smooth, s);
            else
                CalculateLightmapUV4CurvesT3(detail, smooth, s);
        }
        CalculateNormalIllumination4Curves(s, smooth, raytrace, slot, work);
    }
    texelpoints = nullptr, texelnormals = nullptr;
}
