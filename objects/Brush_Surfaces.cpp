// Surface derivations: vertex normals, texture spaces, planar texture coordinates and preview shading.
#include "objects/Brush.h"

#include "objects/Brush_Internal.h"
#include "renderer/gx.h"

#include <algorithm>
#include <cmath>

namespace {

// Weights of the six fixed directional lights of the preview, along +-x, +-y and +-z.
constexpr float LIGHT_X = 0.35f;
constexpr float LIGHT_Y = 0.5f;
constexpr float LIGHT_Z = 0.75f;

const _D3DVECTOR ZERO(0.0f, 0.0f, 0.0f);

// Sums the unnormalised face vectors into the vertex normals and normalises them. An index beyond the
// vertex count is read as vertex 0; returns true when that happened.
bool AccumulateNormals(const std::vector<_D3DVECTOR>& vertices, int32_t vertex_count, const std::vector<TRIANGLE>& tris,
                       int32_t tri_count, std::vector<_D3DVECTOR>& normals)
{
    // The recorded count and the real array size can disagree, so the smaller one bounds the
    // loops; a negative count becomes 0.
    const size_t n = std::min(size_t(std::max(vertex_count, 0)), vertices.size());
    normals.assign(n, ZERO);
    const size_t t_count = std::min(size_t(std::max(tri_count, 0)), tris.size());
    bool repaired = false;
    // Without vertices even the replacement index 0 would be out of range, hence the n > 0
    // condition.
    for (size_t t = 0; t < t_count && n > 0; t++) {
        size_t k[3];
        for (int j = 0; j < 3; j++) {
            k[j] = tris[t].i[j];
            if (k[j] >= n) k[j] = 0, repaired = true;
        }
        // The cross product's length is twice the triangle's area, so large triangles pull a
        // shared vertex normal harder: legs of 2 and 3 at a right angle contribute a vector of
        // length 6.
        const _D3DVECTOR face = CrossProduct(vertices[k[1]] - vertices[k[0]], vertices[k[2]] - vertices[k[0]]);
        normals[k[0]] += face;
        normals[k[1]] += face;
        normals[k[2]] += face;
    }
    for (_D3DVECTOR& normal : normals) normal = SafeNormalize(normal);
    return repaired;
}

void ShadeVertices(const _D3DCOLORVALUE& c, const std::vector<_D3DVECTOR>& normals, std::vector<uint32_t>& diffuse)
{
    // Sized by the normals, not the vertices, so ComputeNormals must have run on the current mesh
    // first.
    diffuse.assign(normals.size(), 0);
    for (size_t k = 0; k < normals.size(); k++) {
        const _D3DVECTOR& n = normals[k];
        // The absolute values make opposite directions equally bright. A unit normal reaches at
        // most about 0.967, so the clamp below matters only for longer ones.
        float light = LIGHT_X * std::fabs(n.x) + LIGHT_Y * std::fabs(n.y) + LIGHT_Z * std::fabs(n.z);
        if (light > 1.0f) light = 1.0f;
        // Colour components must lie in 0 to 1 for each result to fit its 8 bits. White on a
        // normal along z gives 0.75 * 255 = 191.25, cut to 191 in all three channels; the top byte
        // stays 0.
        const uint32_t r = uint32_t(int32_t(c.r * light * 255.0f));
        const uint32_t g = uint32_t(int32_t(c.g * light * 255.0f));
        const uint32_t b = uint32_t(int32_t(c.b * light * 255.0f));
        diffuse[k] = (r << 16) | (g << 8) | b;
    }
}

// u = (p . ts_x + ts_s.x) / size.u, v = (ts_s.y - p . ts_y) / size.v, through a matrix built from the
// identity of slot GXM_USER1, which stays current.
void ProjectUV(const TEXTURE_SPACE& ts, const TEX_INFO& tex, const std::vector<_D3DVECTOR>& vertices,
               int32_t vertex_count, std::vector<UVVector>& uv)
{
    gxMCurrent(GXM_USER1);
    gxMSetIdentity();
    D3DMATRIX m = gxMGet();
    // Points are row vectors here: each axis fills a column and row 4 holds the offset. The second
    // column is negated because v grows against ts_y.
    m._11 = ts.ts_x.x, m._21 = ts.ts_x.y, m._31 = ts.ts_x.z, m._41 = ts.ts_s.x;
    m._12 = -ts.ts_y.x, m._22 = -ts.ts_y.y, m._32 = -ts.ts_y.z, m._42 = ts.ts_s.y;
    m._13 = ts.ts_z.x, m._23 = ts.ts_z.y, m._33 = ts.ts_z.z, m._43 = ts.ts_s.z;
    const size_t n = std::min(size_t(std::max(vertex_count, 0)), vertices.size());
    // The array only grows, so entries past n keep their old values.
    uv.resize(std::max(uv.size(), n));
    for (size_t k = 0; k < n; k++) {
        D3DVECTOR t;
        gxMTransform(m, vertices[k], t);
        uv[k] = {SafeRatio(t.x, tex.size.u), SafeRatio(t.y, tex.size.v)};
    }
}

const _D3DVECTOR& FirstOrZero(const std::vector<_D3DVECTOR>& normals)
{
    // The result refers to ZERO or into the vector itself, so it must not be kept across a rebuild
    // of the normals.
    return normals.empty() ? ZERO : normals[0];
}

}  // namespace

void Brush::ComputeNormals()
{
    for (int s = 0; s < surface_count; s++) {
        if (AccumulateNormals(surface_vertices[s], surface_vertex_count[s], surface_tri_indices[s],
                              surface_tri_count[s], surface_normal[s]))
            is_selected = 1;  // shows the damaged brush to the user
    }
    // Curved meshes come from tessellation (always in range) or from a mesh file; the same repair keeps a
    // damaged mesh from reading outside its vertices.
    for (int s = 0; s < curved_surface_count; s++) {
        if (AccumulateNormals(curved_surface_vertices[s], curved_surface_vertex_count[s], curved_surface_tri_indices[s],
                              curved_surface_tri_count[s], curved_surface_normal[s]))
            is_selected = 1;
    }
}

// The dominant component of z picks the construction; ties fall to the last branch. The axes come
// out perpendicular to z, and their lengths end up as the texture scale.
void Brush::ComputeTextureSpace(const _D3DVECTOR& z, TEXTURE_SPACE& ts, const TEX_INFO& tex_info)
{
    ts.ts_z = z;
    const float ax = std::fabs(z.x), ay = std::fabs(z.y), az = std::fabs(z.z);
    if (ax > ay && ax > az) {
        // Switching the sign of h keeps ts_y pointing up on both sides: z = (1,0,0) and z =
        // (-1,0,0) both give ts_y = (0,1,0), while ts_x reverses.
        const _D3DVECTOR h = z.x >= 0.0f ? _D3DVECTOR(0.0f, 0.0f, 1.0f) : _D3DVECTOR(0.0f, 0.0f, -1.0f);
        ts.ts_y = SafeNormalize(CrossProduct(h, z));
        ts.ts_x = CrossProduct(z, ts.ts_y);
    } else if (ay > ax && ay > az) {
        // For z = (0,1,0) this gives ts_y = (0,0,1) and ts_x = (1,0,0); facing down, ts_y reverses
        // and ts_x stays.
        ts.ts_y = SafeNormalize(_D3DVECTOR(0.0f, -z.z, z.y));
        ts.ts_x = CrossProduct(z, ts.ts_y);
    } else {
        if (z.z >= 0.0f)
            ts.ts_x = SafeNormalize(CrossProduct(z, _D3DVECTOR(0.0f, 1.0f, 0.0f)));
        else
            ts.ts_x = SafeNormalize(CrossProduct(_D3DVECTOR(0.0f, -1.0f, 0.0f), z));
        ts.ts_y = CrossProduct(ts.ts_x, z);
    }
    if (tex_info.flip_u) ts.ts_x = -ts.ts_x;
    if (tex_info.flip_v) ts.ts_y = -ts.ts_y;
    // The shift is applied before the division by the texture size: with p . ts_x = 96, shift.u =
    // 32 and size.u = 128, u is (96 - 32) / 128 = 0.5.
    ts.ts_s = {-tex_info.shift.u, tex_info.shift.v, 0.0f};

    Quaternion q;
    q.from_rotation(z, -tex_info.rotation * BRUSH_TWO_PI / 360.0f);
    const D3DMATRIX r = q.to_matrix();
    D3DVECTOR turned;
    gxMTransform3(r, ts.ts_x, turned);
    // Scaling has to follow the normalisation, which would otherwise cancel it.
    ts.ts_x = SafeNormalize(turned) * tex_info.scale.u;
    gxMTransform3(r, ts.ts_y, turned);
    ts.ts_y = SafeNormalize(turned) * tex_info.scale.v;
}

void Brush::GenerateTextureSpaces()
{
    const _D3DVECTOR up(0.0f, 1.0f, 0.0f);
    for (int s = 0; s < surface_count; s++) {
        const _D3DVECTOR& normal = type == BRUSH_TERRAIN ? up : FirstOrZero(surface_normal[s]);
        ComputeTextureSpace(normal, texture_space[s], surface_texture[s]);
    }
    for (int s = 0; s < curved_surface_count; s++) {
        if (curved_surface_cp_count[s] != 4) continue;  // patches and strips carry no texture space
        ComputeTextureSpace(FirstOrZero(curved_surface_normal[s]), curved_texture_space[s], curved_surface_texture[s]);
    }
}

// The normal is ignored: the mapping comes from the stored texture space, which must be recomputed
// first when the normal, shift, rotation, scale or flips change.
void Brush::CalculateUV(const _D3DVECTOR& /*normal*/, int surface)
{
    if (surface < 0 || surface >= surface_count) return;
    ProjectUV(texture_space[surface], surface_texture[surface], surface_vertices[surface],
              surface_vertex_count[surface], surface_uv[surface]);
}

void Brush::CalculateUV4CurveT1(const _D3DVECTOR& /*normal*/, int surface)
{
    if (surface < 0 || surface >= curved_surface_count) return;
    ProjectUV(curved_texture_space[surface], curved_surface_texture[surface], curved_surface_vertices[surface],
              curved_surface_vertex_count[surface], curved_surface_uv[surface]);
}

void Brush::SurfaceLight()
{
    // Colours depend only on color_vector and the normals, so a pure colour change needs no other
    // rebuild step.
    for (int s = 0; s < surface_count; s++) ShadeVertices(color_vector, surface_normal[s], surface_diffuse[s]);
    for (int s = 0; s < curved_surface_count; s++)
        ShadeVertices(color_vector, curved_surface_normal[s], curved_surface_diffuse[s]);
}
