// Texture mapping after a texture edit: recomputing a surface's texture space and coordinates, fitting a
// texture a given number of times across a surface, and the selected surface's record.
#include "objects/Brush.h"

#include "objects/Brush_Internal.h"
#include "renderer/gx.h"
#include "shell/Interface.h"
#include "windows/TextureDlg.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const _D3DVECTOR UP(0.0f, 1.0f, 0.0f);
const _D3DVECTOR ZERO(0.0f, 0.0f, 0.0f);
constexpr int FAN_CONTROL_POINTS = 4;

const _D3DVECTOR& FirstNormal(const std::vector<_D3DVECTOR>& normals)
{
    return normals.empty() ? ZERO : normals[0];
}

// The record a surface without texture shows: no shift, scale 1, no rotation, flips, lock or material.
TEX_INFO DefaultTexInfo()
{
    TEX_INFO t = {};
    t.scale = {1.0f, 1.0f};
    return t;
}

void ShowInTextureWindow(const TEX_INFO& info)
{
    if (theInterface && theInterface->texture_dlg) theInterface->texture_dlg->UpdateControls(info);
}

// The plane matrix: turns the strictly dominant axis of n onto -z (identity for a dominant -z or a tie).
D3DMATRIX PlaneMatrix(const _D3DVECTOR& n)
{
    D3DMATRIX p(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    const float sign_x = n.x > 0.0f ? 1.0f : -1.0f, sign_y = n.y > 0.0f ? 1.0f : -1.0f;
    if (ax > ay && ax > az) {  // x' = +-z, z' = -+x
        p._11 = 0.0f, p._33 = 0.0f;
        p._31 = sign_x, p._13 = -sign_x;
    } else if (ay > ax && ay > az) {  // y' = +-z, z' = -+y
        p._22 = 0.0f, p._33 = 0.0f;
        p._32 = sign_y, p._23 = -sign_y;
    } else if (az > ax && az > ay && n.z > 0.0f) {  // x' = -x, z' = -z
        p._11 = -1.0f, p._33 = -1.0f;
    }
    return p;
}

// acos(-w.z) of the unit vector along (a, 0, b) or (0, a, b), negated for a negative a; 0 when both are 0.
float TurnToMinusZ(float a, float b)
{
    const float length = std::sqrt(a * a + b * b);
    if (!(length > 0.0f)) return 0.0f;
    const float angle = std::acos(std::clamp(-(b / length), -1.0f, 1.0f));
    return a < 0.0f ? -angle : angle;
}

struct SurfaceExtent {
    float width, height;
};

// Width and height of the surface in its own plane: the points are turned so that the normal points along
// -z (plane matrix, then about y, then about x, around the centre of their box), and measured from their
// minimum. Uses GXM_USER1, which stays current.
SurfaceExtent MeasureInOwnPlane(const std::vector<_D3DVECTOR>& vertices, size_t count, const _D3DVECTOR& n)
{
    const D3DMATRIX plane = PlaneMatrix(n);
    D3DVECTOR big_n;
    gxMTransform3(plane, n, big_n);
    Quaternion q;
    q.from_rotation(UP, -TurnToMinusZ(big_n.x, big_n.z));
    const D3DMATRIX turn_y = q.to_matrix();
    D3DVECTOR m;
    gxMTransform3(turn_y, big_n, m);
    q.from_rotation(_D3DVECTOR(1.0f, 0.0f, 0.0f), TurnToMinusZ(m.y, m.z));
    const D3DMATRIX turn_x = q.to_matrix();

    std::vector<_D3DVECTOR> points(count);
    _D3DVECTOR lo(1e30f), hi(-1e30f);
    for (size_t k = 0; k < count; k++) {
        gxMTransform3(plane, vertices[k], points[k]);
        for (int a = 0; a < 3; a++) lo[a] = std::min(lo[a], points[k][a]), hi[a] = std::max(hi[a], points[k][a]);
    }
    _D3DVECTOR centre;
    for (int a = 0; a < 3; a++) centre[a] = lo[a] + std::fabs(hi[a] - lo[a]) / 2.0f;
    gxMCurrent(GXM_USER1);
    gxMSetIdentity();
    gxMMultiply(turn_x);
    gxMMultiply(turn_y);
    gxMMove(-centre);
    lo = _D3DVECTOR(1e30f);
    for (_D3DVECTOR& point : points) {
        gxMTransform(point, point);
        for (int a = 0; a < 3; a++) lo[a] = std::min(lo[a], point[a]);
    }
    SurfaceExtent extent{0.0f, 0.0f};
    for (const _D3DVECTOR& point : points) {
        extent.width = std::max(extent.width, point.x - lo.x);
        extent.height = std::max(extent.height, point.y - lo.y);
    }
    return extent;
}

// Fits `tex` fu x fv times over the surface and leaves its texture space computed; false (nothing changed)
// for a surface without vertices, width or height.
bool FitSurface(const std::vector<_D3DVECTOR>& vertices, int32_t vertex_count, const _D3DVECTOR& n, float fu, float fv,
                TEX_INFO& tex, TEXTURE_SPACE& ts)
{
    const size_t count = std::min(size_t(std::max(vertex_count, 0)), vertices.size());
    if (count == 0) return false;
    const SurfaceExtent extent = MeasureInOwnPlane(vertices, count, n);
    // A collapsed surface would get an infinite scale and coordinates that are not numbers.
    if (!(extent.width > 0.0f) || !(extent.height > 0.0f)) return false;

    tex.shift = {0.0f, 0.0f};
    tex.rotation = 0.0f;
    tex.locked = 0;
    tex.scale = {fu * tex.size.u / extent.width, fv * tex.size.v / extent.height};
    Brush::ComputeTextureSpace(n, ts, tex);
    float min_u = 1e30f, min_v = 1e30f;
    for (size_t k = 0; k < count; k++) {
        min_u = std::min(min_u, DotProduct(vertices[k], ts.ts_x));
        min_v = std::min(min_v, -DotProduct(vertices[k], ts.ts_y));
    }
    tex.shift = {min_u, -min_v};
    Brush::ComputeTextureSpace(n, ts, tex);
    return true;
}

}  // namespace

void Brush::Remap()
{
    Remap(selected_surface, selected_surface_curved);
}

void Brush::Remap(int s, int c)
{
    if (c) {
        if (s < 0 || s >= curved_surface_count) return;
        RebuildAfter(Change::RETEXTURE_CURVES);
        const _D3DVECTOR normal = FirstNormal(curved_surface_normal[s]);
        ComputeTextureSpace(normal, curved_texture_space[s], curved_surface_texture[s]);
        // The tessellation projected the fan through its old space; project it again so the edit shows now.
        if (type != BRUSH_CUSTOM && curved_surface_cp_count[s] == FAN_CONTROL_POINTS) CalculateUV4CurveT1(normal, s);
        return;
    }
    if (s < 0 || s >= surface_count) return;
    const _D3DVECTOR normal = type == BRUSH_TERRAIN ? UP : FirstNormal(surface_normal[s]);
    ComputeTextureSpace(normal, texture_space[s], surface_texture[s]);
    CalculateUV(normal, s);
}

void Brush::RemapAll()
{
    if (curved_surface_count > 0) {  // flat surfaces keep their spaces and coordinates
        RebuildAfter(Change::RETEXTURE_CURVES);
        return;
    }
    for (int s = 0; s < surface_count; s++)
        if (surface_texture[s].index != 0) Remap(s, 0);
}

void Brush::RemapAllInit()
{
    RemapAll();
}

void Brush::FitTexture(float fu, float fv)
{
    const int s = selected_surface;
    if (selected_surface_curved) {
        if (s < 0 || s >= curved_surface_count) return;
        if (curved_surface_cp_count[s] == FAN_CONTROL_POINTS) {
            FitTexture4CurveT1(fu, fv);
            return;
        }
        // Patches and strips map their control grid's unit square through the scale at tessellation.
        TEX_INFO& tex = curved_surface_texture[s];
        tex.scale = {fu, fv};
        tex.shift = {0.0f, 0.0f};
        tex.rotation = 0.0f;
        tex.locked = 0;
        RebuildAfter(Change::RETEXTURE_CURVES);
        ShowInTextureWindow(tex);
        return;
    }
    if (s < 0 || s >= surface_count) return;
    const _D3DVECTOR normal = type == BRUSH_TERRAIN ? UP : FirstNormal(surface_normal[s]);
    TEX_INFO& tex = surface_texture[s];
    if (!FitSurface(surface_vertices[s], surface_vertex_count[s], normal, fu, fv, tex, texture_space[s])) return;
    tex.fitted = 0;
    CalculateUV(normal, s);
    ShowInTextureWindow(tex);
}

void Brush::FitTexture4CurveT1(float fu, float fv)
{
    const int s = selected_surface;
    if (!selected_surface_curved || s < 0 || s >= curved_surface_count) return;
    const _D3DVECTOR normal = FirstNormal(curved_surface_normal[s]);
    TEX_INFO& tex = curved_surface_texture[s];
    if (!FitSurface(curved_surface_vertices[s], curved_surface_vertex_count[s], normal, fu, fv, tex,
                    curved_texture_space[s]))
        return;
    CalculateUV4CurveT1(normal, s);
    ShowInTextureWindow(tex);
}

TEX_INFO Brush::GetSelectedSurfaceTexInfo()
{
    const int s = selected_surface;
    if (selected_surface_curved)
        return s >= 0 && s < curved_surface_count ? curved_surface_texture[s] : DefaultTexInfo();
    return s >= 0 && s < surface_count ? surface_texture[s] : DefaultTexInfo();
}

void Brush::SetSelectedSurfaceTexInfo(TEX_INFO info)
{
    const int s = selected_surface;
    if (selected_surface_curved) {
        if (s >= 0 && s < curved_surface_count) curved_surface_texture[s] = info;
    } else if (s >= 0 && s < surface_count) {
        surface_texture[s] = info;
    }
}
