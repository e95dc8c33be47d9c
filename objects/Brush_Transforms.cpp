// Brush transforms: move, scale, rotate, any matrix, flip and snap. Their rebuild steps are listed in
// Brush_Rebuild.cpp.
#include "objects/Brush.h"

#include "objects/Brush_Internal.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/Interface.h"

#include <algorithm>
#include <cmath>

namespace {

// The texture frame transform of texture mapping: T(p) = (p . ts_x + ts_s.x, ts_s.y - p . ts_y, ...).
_D3DVECTOR TextureFrame(const TEXTURE_SPACE& ts, const _D3DVECTOR& p)
{
    return {DotProduct(p, ts.ts_x) + ts.ts_s.x, ts.ts_s.y - DotProduct(p, ts.ts_y), DotProduct(p, ts.ts_z) + ts.ts_s.z};
}

// Width and height of the texture the scene's material table gives material `index`; 0 without one.
void MaterialTextureSize(int32_t index, float& width, float& height)
{
    width = height = 0.0f;
    if (!world || index <= 0 || index >= World::MAX_MATERIALS) return;
    const uint32_t handle = world->texture_index[index];
    if (handle >= GX_TEXTURE_COUNT || !gxvTTable[handle]) return;
    width = float(gxvTTable[handle]->width);
    height = float(gxvTTable[handle]->height);
}

float BoxExtentRatio(float new_extent, float old_extent)
{
    // A zero-thick old box cannot be mapped; that axis keeps its scale instead of becoming infinite.
    return old_extent != 0.0f ? new_extent / old_extent : 1.0f;
}

_D3DVECTOR BoxSize(const _D3DVECTOR* c)
{
    return {std::fabs(c[1].x - c[0].x), std::fabs(c[0].y - c[4].y), std::fabs(c[0].z - c[3].z)};
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Helpers of the rebuild steps

bool Brush::IsSurfaceLocked(const TEX_INFO& tex, bool use_global_lock) const
{
    if (tex.index == 0) return false;
    return tex.locked || (use_global_lock && theInterface && theInterface->texture_lock);
}

// Every flat vertex, curved vertex and control point (not the placeholder of a type-12 brush) mapped by m.
void Brush::TransformAllPoints(const _D3DMATRIX& m)
{
    auto apply = [&m](std::vector<_D3DVECTOR>& points, int32_t count) {
        const size_t n = std::min(size_t(std::max(count, 0)), points.size());
        for (size_t k = 0; k < n; k++) {
            D3DVECTOR out;
            gxMTransform(m, points[k], out);
            points[k] = out;
        }
    };
    for (int s = 0; s < surface_count; s++) apply(surface_vertices[s], surface_vertex_count[s]);
    for (int s = 0; s < curved_surface_count; s++) {
        apply(curved_surface_vertices[s], curved_surface_vertex_count[s]);
        if (type != BRUSH_CUSTOM) apply(curved_surface_cp[s], curved_surface_cp_count[s]);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Move

void Brush::Move(_D3DVECTOR move)
{
    // 1. Locked textures follow the brush: their shift moves along their axes before the move.
    const _D3DVECTOR up(0.0f, 1.0f, 0.0f);
    for (int s = 0; s < surface_count; s++) {
        TEX_INFO& tex = surface_texture[s];
        if (!IsSurfaceLocked(tex, true)) continue;
        tex.shift.u += DotProduct(move, texture_space[s].ts_x);
        tex.shift.v += DotProduct(move, texture_space[s].ts_y);
        const _D3DVECTOR normal = type == BRUSH_TERRAIN || surface_normal[s].empty() ? up : surface_normal[s][0];
        ComputeTextureSpace(normal, texture_space[s], tex);
    }
    for (int s = 0; s < curved_surface_count; s++) {
        TEX_INFO& tex = curved_surface_texture[s];
        if (curved_surface_cp_count[s] != 4 || !IsSurfaceLocked(tex, true)) continue;
        tex.shift.u += DotProduct(move, curved_texture_space[s].ts_x);
        tex.shift.v += DotProduct(move, curved_texture_space[s].ts_y);
        const _D3DVECTOR normal = curved_surface_normal[s].empty() ? up : curved_surface_normal[s][0];
        ComputeTextureSpace(normal, curved_texture_space[s], tex);
    }
    // 2. The geometry.
    gxMCurrent(GXM_USER1);
    gxMSetIdentity();
    gxMMove(move);
    TransformAllPoints(gxMGet());
    RebuildAfter(Change::MOVE);
}

// ---------------------------------------------------------------------------------------------------------
// Scale

void Brush::Scale(const _D3DVECTOR* new_box, const _D3DVECTOR* old_box)
{
    // 1-2. Map the old box onto the new one: translate by -old centre, scale, translate by new centre.
    _D3DVECTOR old_centre, new_centre;
    PivotFromBBox(old_box, old_centre);
    PivotFromBBox(new_box, new_centre);
    const _D3DVECTOR old_size = BoxSize(old_box), new_size = BoxSize(new_box);
    const _D3DVECTOR factor(BoxExtentRatio(new_size.x, old_size.x), BoxExtentRatio(new_size.y, old_size.y),
                            BoxExtentRatio(new_size.z, old_size.z));
    gxMCurrent(GXM_USER1);
    gxMSetIdentity();
    gxMMove(new_centre);
    gxMScale(factor);
    gxMMove(-old_centre);
    TransformAllPoints(gxMGet());
    // Texture shifts stay, so textures stay in world space.
    RebuildAfter(Change::SCALE);
}

// ---------------------------------------------------------------------------------------------------------
// Rotate

// Texture lock under a rotation: the texture axes turn with the brush, the rotation angle is read back
// against the unrotated frame of the new normal, and the shift keeps the texture fixed at the first vertex.
void Brush::RotateLockedTexture(TEXTURE_SPACE& ts, TEX_INFO& tex, const _D3DVECTOR& first_vertex,
                                const UVVector& first_uv, const _D3DMATRIX& r, const _D3DMATRIX& m)
{
    // The turned v axis follows from the other two; only u and the normal are needed.
    D3DVECTOR x, z;
    gxMTransform3(r, ts.ts_x, x);
    gxMTransform3(r, ts.ts_z, z);
    x = SafeNormalize(x), z = SafeNormalize(z);

    tex.rotation = 0.0f;
    TEXTURE_SPACE plain;
    ComputeTextureSpace(z, plain, tex);
    float c = DotProduct(SafeNormalize(plain.ts_x), x);
    c = std::clamp(c, -1.0f, 1.0f);
    const float s = DotProduct(SafeNormalize(plain.ts_y), x);
    const float degrees = std::acos(c) / BRUSH_TWO_PI * 360.0f;
    tex.rotation = s < 0.0f ? degrees : -degrees;
    ComputeTextureSpace(z, ts, tex);

    float width, height;
    MaterialTextureSize(tex.index, width, height);
    D3DVECTOR moved;
    gxMTransform(m, first_vertex, moved);
    const _D3DVECTOR t = TextureFrame(ts, moved);
    tex.shift.u += t.x - width * first_uv.u;
    tex.shift.v += height * first_uv.v - t.y;
}

bool Brush::RotationAxis(uint32_t view, _D3DVECTOR& axis)
{
    if (view == VIEW_TOP)
        axis = {0.0f, 1.0f, 0.0f};
    else if (view == VIEW_FRONT)
        axis = {0.0f, 0.0f, -1.0f};
    else if (view == VIEW_LEFT)
        axis = {1.0f, 0.0f, 0.0f};
    else
        return false;
    return true;
}

void Brush::Rotate(float angle, uint32_t view, _D3DVECTOR center)
{
    // 1. The view's axis; the perspective view has none, and a rotation there changes nothing.
    _D3DVECTOR axis;
    if (!RotationAxis(view, axis)) return;
    Quaternion q;
    q.from_rotation(axis, angle);
    const D3DMATRIX r = q.to_matrix();
    gxMCurrent(GXM_USER1);
    gxMSetIdentity();
    gxMMove(center);
    gxMRot(q);
    gxMMove(-center);
    const D3DMATRIX m = gxMGet();

    // 2. Texture lock.
    const UVVector no_uv = {0.0f, 0.0f};
    const _D3DVECTOR origin(0.0f);
    for (int s = 0; s < surface_count; s++) {
        if (!IsSurfaceLocked(surface_texture[s], true)) continue;
        const bool has_vertex = !surface_vertices[s].empty() && !surface_uv[s].empty();
        RotateLockedTexture(texture_space[s], surface_texture[s], has_vertex ? surface_vertices[s][0] : origin,
                            has_vertex ? surface_uv[s][0] : no_uv, r, m);
    }
    for (int s = 0; s < curved_surface_count; s++) {
        if (curved_surface_cp_count[s] != 4 || !IsSurfaceLocked(curved_surface_texture[s], true)) continue;
        const bool has_vertex = !curved_surface_vertices[s].empty() && !curved_surface_uv[s].empty();
        RotateLockedTexture(curved_texture_space[s], curved_surface_texture[s],
                            has_vertex ? curved_surface_vertices[s][0] : origin,
                            has_vertex ? curved_surface_uv[s][0] : no_uv, r, m);
    }
    // 3. The geometry.
    TransformAllPoints(m);
    RebuildAfter(Change::ROTATE);
}

// ---------------------------------------------------------------------------------------------------------
// Transform, flip, snap

void Brush::Transform(const _D3DMATRIX& matrix, unsigned char remap)
{
    // 1. The geometry; the winding stays (a mirroring matrix turns the surfaces inside out).
    gxMCurrent(GXM_USER1);
    gxMSet(matrix);
    TransformAllPoints(matrix);
    RebuildAfter(remap ? Change::TRANSFORM_REMAP : Change::TRANSFORM);
}

void Brush::FlipNormals()
{
    // 1. Flat triangles reversed.
    for (int s = 0; s < surface_count; s++)
        for (TRIANGLE& t : surface_tri_indices[s]) std::swap(t.i[0], t.i[2]);
    // 2. Curved rows reversed through their control points; mesh surfaces of type 12 stay.
    if (type != BRUSH_CUSTOM) {
        for (int s = 0; s < curved_surface_count; s++) {
            std::vector<_D3DVECTOR>& cp = curved_surface_cp[s];
            const int32_t count = curved_surface_cp_count[s];
            if ((count != 4 && count != 6 && count != 9) || cp.size() < size_t(count)) continue;
            const int rows = count == 4 ? 1 : count / 3;
            for (int r = 0; r < rows; r++) std::swap(cp[size_t(3 * r)], cp[size_t(3 * r + 2)]);
        }
    }
    RebuildAfter(Change::FLIP);
}

void Brush::AlignVertices()
{
    auto snap = [](std::vector<_D3DVECTOR>& points, int32_t count) {
        const size_t n = std::min(size_t(std::max(count, 0)), points.size());
        for (size_t k = 0; k < n; k++)
            points[k] = {std::trunc(points[k].x), std::trunc(points[k].y), std::trunc(points[k].z)};
    };
    for (int s = 0; s < surface_count; s++) snap(surface_vertices[s], surface_vertex_count[s]);
    for (int s = 0; s < curved_surface_count; s++) {
        snap(curved_surface_vertices[s], curved_surface_vertex_count[s]);
        if (type != BRUSH_CUSTOM) snap(curved_surface_cp[s], curved_surface_cp_count[s]);
    }
}
