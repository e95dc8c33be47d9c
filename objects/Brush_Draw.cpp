// Brush drawing: wire lines, shaded, textured and lightmapped solid surfaces, identification colours for the
// compiler's cell renders, and the frustum test. Everything reaches the device through the renderer's
// batches and state caches; matrices, viewport and frame are the caller's. One batch per surface, written
// straight into the renderer's draw buffer, except wire lines, which a WireBatch joins across surfaces and
// brushes.
#include "objects/Brush.h"

#include "compiler/WorldSubdivide.h"
#include "renderer/gx.h"
#include "renderer/gx_Aux.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "windows/TextureDlg.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

constexpr uint32_t SELECTED_COLOR = 0xFFFF0000;
constexpr uint32_t MASKED_SURFACE_COLOR = 0xFF00FFFF;
constexpr uint32_t PORTAL_COLOR = 0x4000FF00;
constexpr uint32_t OCCLUDER_COLOR = 0x40FFFF00;
constexpr uint32_t SELECTED_TRANSLUCENT_COLOR = 0x40FF0000;
// Cell renders: a portal's faces in 0x800000 + p (side 0) and 0xC00000 + p (side 1), p its number.
constexpr uint32_t PORTAL_SIDE_COLOR[2] = {0x800000, 0xC00000};
constexpr uint32_t SURFACE_INDEX_STEP = 0x10000;
constexpr uint32_t CURVED_SURFACE_INDEX = 0x800000;
// Brushes the cell renders must see through: player clips and ladders.
constexpr uint32_t SEE_THROUGH_FOR_CELLS = BRUSH_PROP_PLAYER_CLIP | BRUSH_PROP_LADDER;
constexpr uint32_t STATE_TRUE = 1, STATE_FALSE = 0;
// 16-bit indices reach this many vertices of one batch.
constexpr size_t MAX_BATCH_VERTICES = 65536;

// One flat or curved surface's arrays, so that every drawing loop serves both kinds.
struct SurfaceView {
    const std::vector<_D3DVECTOR>& vertices;
    const std::vector<UVVector>& uv;
    const std::vector<UVVector>& lightmap_uv;
    const std::vector<uint32_t>& diffuse;
    const std::vector<TRIANGLE>& tris;
    const std::vector<EDGE>& edges;
    int32_t vertex_count, tri_count, edge_count;
    const TEX_INFO& tex;
    uint32_t lightmap_marker;
    const LIGHTMAP_INFO& lightmap_info;
};

SurfaceView FlatSurface(const Brush& b, int s)
{
    return {b.surface_vertices[s],    b.surface_uv[s],           b.surface_lightmap_uv[s],  b.surface_diffuse[s],
            b.surface_tri_indices[s], b.surface_edge_indices[s], b.surface_vertex_count[s], b.surface_tri_count[s],
            b.surface_edge_count[s],  b.surface_texture[s],      b.surface_lightmap[s],     b.surface_lightmap_info[s]};
}

SurfaceView CurvedSurface(const Brush& b, int s)
{
    return {b.curved_surface_vertices[s],     b.curved_surface_uv[s],          b.curved_surface_lightmap_uv[s],
            b.curved_surface_diffuse[s],      b.curved_surface_tri_indices[s], b.curved_surface_edge_indices[s],
            b.curved_surface_vertex_count[s], b.curved_surface_tri_count[s],   b.curved_surface_edge_count[s],
            b.curved_surface_texture[s],      b.curved_surface_lightmap[s],    b.curved_surface_lightmap_info[s]};
}

// The vertices a batch can draw: the count, cut to every array it reads and to what 16-bit indices reach.
// Only damaged records (files, a builder's bug) have arrays shorter than their counts.
int UsableCount(int32_t count, std::initializer_list<size_t> array_sizes)
{
    size_t n = size_t(std::max(count, 0));
    for (size_t size : array_sizes) n = std::min(n, size);
    return int(std::min(n, MAX_BATCH_VERTICES));
}

int UsableCount(int32_t count, size_t array_size)
{
    return UsableCount(count, {array_size});
}

// Opens an indexed batch with room for the vertices and indices; false when they do not fit (the renderer
// logs it), and the caller then writes nothing and gxEnd draws nothing.
bool BeginBatch(uint32_t fvf, PrimType primitive, int vertices, int indices)
{
    gxBeginIndexed(fvf, primitive);
    return gxReserve(uint32_t(vertices), uint32_t(indices)) == 0;
}

// Triangles that name a vertex past the drawn ones are left out: the device would refuse the whole batch.
void WriteTriangles(const SurfaceView& v, int vertices)
{
    const int n = UsableCount(v.tri_count, v.tris.size());
    for (int t = 0; t < n; t++) {
        const TRIANGLE& tri = v.tris[size_t(t)];
        if (tri.i[0] >= vertices || tri.i[1] >= vertices || tri.i[2] >= vertices) continue;
        gxIndexFace(tri.i[0], tri.i[1], tri.i[2]);
    }
}

int TriangleIndexCount(const SurfaceView& v)
{
    return 3 * UsableCount(v.tri_count, v.tris.size());
}

void ColouredVertex(const _D3DVECTOR& p, uint32_t colour)
{
    gxiDiffuse(colour);
    gxXYZ(p.x, p.y, p.z);
}

// One batch of the surface's triangles with every vertex in `colour`.
void DrawSurfaceInColour(const SurfaceView& v, uint32_t colour)
{
    const int n = UsableCount(v.vertex_count, v.vertices.size());
    if (n == 0) return;
    if (BeginBatch(VT_XYZ | VT_DIFFUSE, PT_TRI_LIST, n, TriangleIndexCount(v))) {
        for (int k = 0; k < n; k++) ColouredVertex(v.vertices[size_t(k)], colour);
        WriteTriangles(v, n);
    }
    gxEnd(0);
}

void DrawSurfaceEdges(const SurfaceView& v, uint32_t colour)
{
    const int n = UsableCount(v.vertex_count, v.vertices.size());
    const int edges = UsableCount(v.edge_count, v.edges.size());
    if (n == 0) return;
    if (BeginBatch(VT_XYZ | VT_DIFFUSE, PT_LINE_LIST, n, 2 * edges)) {
        for (int k = 0; k < n; k++) ColouredVertex(v.vertices[size_t(k)], colour);
        for (int e = 0; e < edges; e++) {
            const EDGE& edge = v.edges[size_t(e)];
            if (edge.i[0] >= n || edge.i[1] >= n) continue;
            gxIndex(edge.i[0]);
            gxIndex(edge.i[1]);
        }
    }
    gxEnd(0);
}

// ---------------------------------------------------------------------------------------------------------
// Solid drawing

// A material index the scene's table cannot hold draws as no material.
int MaterialOf(const TEX_INFO& tex)
{
    return tex.index > 0 && tex.index < World::MAX_MATERIALS ? tex.index : 0;
}

uint32_t TextureOfMaterial(int m)
{
    return world && m > 0 ? world->texture_index[m] : GX_NO_TEXTURE;
}

// After packing, the record holds the surface's page number; a number beyond the scene's pages binds no
// lightmap.
uint32_t LightmapTexture(const LIGHTMAP_INFO& info)
{
    const size_t page = info.lightmap;
    if (!world || page >= world->lightmap_index.size()) return GX_NO_TEXTURE;
    return world->lightmap_index[page];
}

bool IsAlphaTexture(uint32_t t)
{
    if (t >= GX_TEXTURE_COUNT || !gxvTTable[t]) return false;
    const uint32_t kind = gxvTTable[t]->type & 0xFF;
    return kind == GX_TT_ALPHA || kind == GX_TT_COLOR_ALPHA;
}

// Textures of the alpha types are drawn unblended; every other one blends by its alpha.
void ChooseBlend(uint32_t t)
{
    if (!IsAlphaTexture(t)) gxAlphaBlend(BM_SRCALPHA, BM_INVSRCALPHA);
}

bool HasLightmap(const SurfaceView& v)
{
    return v.lightmap_marker != 0 && v.lightmap_marker != 0xFFFFFFFF;
}

bool IsLightmappedView()
{
    return world && world->render_mode == 2;
}

bool IsMaskEnabled()
{
    return theInterface && theInterface->texture_dlg && theInterface->texture_dlg->mask_enabled;
}

// How one surface of a solid brush is coloured: `forced` (selection or mask colour) or, when it is 0, each
// vertex's own colour from `colours`.
struct SurfacePaint {
    uint32_t forced;
    const std::vector<uint32_t>& colours;
};

uint32_t VertexColour(const SurfacePaint& paint, int k)
{
    return paint.forced ? paint.forced : paint.colours[size_t(k)];
}

// The states SetPlainStates sets beyond the common ones, as one value: 0 without material, else texture + 1.
uint64_t PlainStatesKey(const SurfaceView& v)
{
    const int m = MaterialOf(v.tex);
    return m == 0 ? 0 : uint64_t(TextureOfMaterial(m)) + 1;
}

// Material 0 shows the vertex colours only; a material modulates its texture with them. By the surface's
// key (PlainStatesKey), which names the texture.
void SetPlainStatesOfKey(uint64_t key)
{
    if (key == 0) {
        gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_DIFFUSE, 0);
        return;
    }
    const uint32_t t = uint32_t(key - 1);
    ChooseBlend(t);
    gxColorOp(OP_MODULATE, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_DIFFUSE, 1);
    gxTexture(t, 0);
}

void SetPlainStates(const SurfaceView& v)
{
    SetPlainStatesOfKey(PlainStatesKey(v));
}

int PlainVertexCount(const SurfaceView& v, const SurfacePaint& paint)
{
    return UsableCount(v.vertex_count, {v.vertices.size(), v.uv.size(), paint.colours.size()});
}

void DrawPlainSurface(const SurfaceView& v, const SurfacePaint& paint)
{
    SetPlainStates(v);
    const int n = PlainVertexCount(v, paint);
    if (n == 0) return;
    if (BeginBatch(VT_XYZ | VT_DIFFUSE | VT_TEX1, PT_TRI_LIST, n, TriangleIndexCount(v))) {
        for (int k = 0; k < n; k++) {
            const UVVector& uv = v.uv[size_t(k)];
            const _D3DVECTOR& p = v.vertices[size_t(k)];
            gxiDiffuse(VertexColour(paint, k));
            gxUV(uv.u, uv.v);
            gxXYZ(p.x, p.y, p.z);
        }
        WriteTriangles(v, n);
    }
    gxEnd(0);
}

// The material's texture on stage 0 lit by the surface's lightmap page on stage 1. Without material only
// the darkmap is bound and the stages stay as the previous surface left them.
void DrawLightmappedSurface(const SurfaceView& v, const SurfacePaint& paint)
{
    const int m = MaterialOf(v.tex);
    if (m == 0) {
        gxTexture(darkmap, 0);
    } else {
        const uint32_t t = TextureOfMaterial(m);
        ChooseBlend(t);
        gxColorOp(OP_SELECTARG1, ARG_TEXTURE, ARG_DIFFUSE, 0);
        gxColorOp(OP_MODULATE, ARG_TEXTURE, ARG_CURRENT, 1);
        gxTexture(t, 0);
        gxTexture(LightmapTexture(v.lightmap_info), 1);
        gxiSetStageValue(1, GX_TSS_TEXCOORDINDEX, 1);
    }
    const int n =
        UsableCount(v.vertex_count, {v.vertices.size(), v.uv.size(), v.lightmap_uv.size(), paint.colours.size()});
    if (n == 0) return;
    const LIGHTMAP_INFO& page = v.lightmap_info;
    if (BeginBatch(VT_XYZ | VT_DIFFUSE | VT_TEX2, PT_TRI_LIST, n, TriangleIndexCount(v))) {
        for (int k = 0; k < n; k++) {
            const UVVector& uv = v.uv[size_t(k)];
            const UVVector& lm = v.lightmap_uv[size_t(k)];
            const float in_page[2] = {lm.u * page.u_size + page.u_start, lm.v * page.v_size + page.v_start};
            const _D3DVECTOR& p = v.vertices[size_t(k)];
            gxiDiffuse(VertexColour(paint, k));
            gxUV(uv.u, uv.v);
            gxiWriteFloats(gxvFvfOffsets[GXO_TEX2], in_page, 2);
            gxXYZ(p.x, p.y, p.z);
        }
        WriteTriangles(v, n);
    }
    gxEnd(0);
}

// A surface that DrawPlainSurface would draw, joined to `batch` instead where it fits one; false when it
// must be drawn on its own. The caller has flushed the batch where the surface's states differ.
struct PlainJoin {
    bool joinable;
    int vertices, indices;
};

PlainJoin CanJoin(const SurfaceView& v, const SurfacePaint& paint)
{
    const int n = PlainVertexCount(v, paint), i = TriangleIndexCount(v);
    return {size_t(n) <= SolidBatch::MAX_VERTICES && size_t(i) <= SolidBatch::MAX_INDICES, n, i};
}

// `vertex_lit`: the colours of a custom mesh, which the lighting lights per vertex instead of by lightmap
// pages; in the lightmapped view such a surface draws single-textured in those colours (without material,
// in the colours alone). Null for every other surface. With `batch`, a surface drawn untextured or with its
// material alone joins it (flushed first where the states it needs differ from those of what it holds).
// The selection or mask colour a solid surface is drawn in; 0: its vertices' own colours.
uint32_t ForcedColour(const Brush& b, bool is_selected_surface)
{
    if (b.is_selected) return SELECTED_COLOR;
    if (is_selected_surface && IsMaskEnabled()) return MASKED_SURFACE_COLOR;
    return 0;
}

// Whether the surface draws as DrawPlainSurface draws it (not lit by a lightmap page).
bool IsPlainSolid(const SurfaceView& v)
{
    return !HasLightmap(v) || !IsLightmappedView();
}

void DrawSolidSurface(const Brush& b, const SurfaceView& v, bool is_selected_surface,
                      const std::vector<uint32_t>* vertex_lit, SolidBatch* batch)
{
    const uint32_t forced = ForcedColour(b, is_selected_surface);
    const bool plain = IsPlainSolid(v);
    const SurfacePaint paint{forced, v.diffuse};
    PlainJoin join{false, 0, 0};
    if (batch && plain) join = CanJoin(v, paint);
    if (batch)
        batch->FlushUnlessJoins(join.joinable, join.joinable ? PlainStatesKey(v) : 0, size_t(join.vertices),
                                size_t(join.indices));
    gxAlphaBlend(BM_ONE, BM_ZERO);
    if (join.joinable) {
        SetPlainStates(v);
        batch->Add(PlainStatesKey(v), join.vertices, v.vertices.data(), v.uv.data(), paint.colours.data(), forced,
                   v.tris.data(), UsableCount(v.tri_count, v.tris.size()));
    } else if (plain) {
        DrawPlainSurface(v, paint);
    } else if (vertex_lit) {
        DrawPlainSurface(v, SurfacePaint{forced, *vertex_lit});
    } else {
        DrawLightmappedSurface(v, paint);
    }
}

// A custom mesh's per-vertex light of curved surface s (the preview colours when it has none yet); null
// for every other brush.
const std::vector<uint32_t>* VertexLitColours(const Brush& b, int s)
{
    if (b.type != BRUSH_CUSTOM) return nullptr;
    if (size_t(s) < b.curved_surface_extra_diffuse.size()) return &b.curved_surface_extra_diffuse[size_t(s)];
    return &b.curved_surface_diffuse[size_t(s)];
}

void DrawBorderSurface(const SurfaceView& v)
{
    if (MaterialOf(v.tex) == 0) return;
    const int n = UsableCount(v.vertex_count, {v.vertices.size(), v.uv.size()});
    if (n == 0) return;
    if (BeginBatch(VT_XYZ | VT_TEX1, PT_TRI_LIST, n, TriangleIndexCount(v))) {
        for (int k = 0; k < n; k++) {
            const UVVector& uv = v.uv[size_t(k)];
            const _D3DVECTOR& p = v.vertices[size_t(k)];
            gxUV(uv.u, uv.v);
            gxXYZ(p.x, p.y, p.z);
        }
        WriteTriangles(v, n);
    }
    gxEnd(0);
}

// The border texture blended over every textured surface, in the surfaces' own texture coordinates.
void DrawTextureBorders(const Brush& b)
{
    gxColorOp(OP_SELECTARG1, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxAlphaOp(OP_SELECTARG1, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_CURRENT, 1);
    gxAlphaOp(OP_DISABLE, ARG_TEXTURE, ARG_CURRENT, 1);
    gxAlphaBlend(BM_SRCALPHA, BM_INVSRCALPHA);
    gxTexture(theInterface->border_texture, 0);
    for (int s = 0; s < b.surface_count; s++) DrawBorderSurface(FlatSurface(b, s));
    for (int s = 0; s < b.curved_surface_count; s++) DrawBorderSurface(CurvedSurface(b, s));
}

// Portals and occluders: their flat surfaces in one translucent colour, z-buffer left on.
void DrawTranslucentSolid(const Brush& b)
{
    gxAlphaBlend(BM_SRCALPHA, BM_INVSRCALPHA);
    gxColorOp(OP_SELECTARG2, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxAlphaOp(OP_SELECTARG2, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_CURRENT, 1);
    gxAlphaOp(OP_DISABLE, ARG_TEXTURE, ARG_CURRENT, 1);
    gxiSetStateValue(GX_RS_ZENABLE, STATE_TRUE);
    uint32_t colour = b.type == BRUSH_PORTAL ? PORTAL_COLOR : OCCLUDER_COLOR;
    if (b.is_selected) colour = SELECTED_TRANSLUCENT_COLOR;
    for (int s = 0; s < b.surface_count; s++) DrawSurfaceInColour(FlatSurface(b, s), colour);
}

// ---------------------------------------------------------------------------------------------------------
// Identification drawing

void SetIdentificationStates()
{
    gxAlphaBlend(BM_ONE, BM_ZERO);
    gxColorOp(OP_SELECTARG2, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_CURRENT, 1);
    gxAlphaOp(OP_DISABLE, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxiSetStateValue(GX_RS_ZENABLE, STATE_TRUE);
}

// One face (side) of a compiled portal: its four corners and the side's two triangles.
void DrawPortalFace(const PORTAL& portal, int side, uint32_t colour)
{
    if (!BeginBatch(VT_XYZ | VT_DIFFUSE, PT_TRI_LIST, 4, 6)) {
        gxEnd(0);
        return;
    }
    for (const _D3DVECTOR& corner : portal.bounds) ColouredVertex(corner, colour);
    for (int t = 0; t < 2; t++) {
        const uint16_t* tri = &portal.partindices[side][3 * t];
        if (tri[0] < 4 && tri[1] < 4 && tri[2] < 4) gxIndexFace(tri[0], tri[1], tri[2]);
    }
    gxEnd(0);
}

void DrawOwnPortal(int owner)
{
    if (!ws) return;
    const int count = std::min(ws->GetPortalCount(), WorldSubdivide::PORTAL_NUMBER_LIMIT);
    for (int p = 0; p < count; p++) {
        const PORTAL& portal = ws->portal[size_t(p)];
        if (portal.portalowner != owner) continue;
        DrawPortalFace(portal, 0, PORTAL_SIDE_COLOR[0] + uint32_t(p));
        DrawPortalFace(portal, 1, PORTAL_SIDE_COLOR[1] + uint32_t(p));
        return;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------

WireBatch::~WireBatch() = default;

namespace {

// Appends a surface's lines: its points after those already in `points`, and its indices counted from
// point `origin` of `points`. Only referenced vertices draw anything: a surface without a usable edge adds
// nothing. The caller has made sure they fit 16-bit indices.
void AppendSurfaceLines(std::vector<WireBatch::Vertex>& points, std::vector<uint16_t>& indices, size_t origin,
                        const std::vector<_D3DVECTOR>& vertices, int n, const std::vector<EDGE>& edges, int e,
                        uint32_t colour)
{
    const size_t base = points.size() - origin, first_index = indices.size();
    indices.resize(first_index + 2 * size_t(e));
    uint16_t* out = indices.data() + first_index;
    for (int k = 0; k < e; k++) {
        const EDGE& edge = edges[size_t(k)];
        if (edge.i[0] >= n || edge.i[1] >= n) continue;
        *out++ = uint16_t(base + edge.i[0]);
        *out++ = uint16_t(base + edge.i[1]);
    }
    indices.resize(size_t(out - indices.data()));
    if (indices.size() == first_index) return;
    const size_t at = points.size();
    points.resize(at + size_t(n));
    WireBatch::Vertex* point = points.data() + at;
    for (int k = 0; k < n; k++) {
        const _D3DVECTOR& p = vertices[size_t(k)];
        point[k] = {p.x, p.y, p.z, colour};
    }
}

}  // namespace

bool WireBatch::Add(const std::vector<_D3DVECTOR>& vertices, int32_t vertex_count, const std::vector<EDGE>& edges,
                    int32_t edge_count, uint32_t colour)
{
    const int n = UsableCount(vertex_count, vertices.size());
    const int e = UsableCount(edge_count, edges.size());
    if (size_t(n) > MAX_VERTICES || 2 * size_t(e) > MAX_INDICES) return false;
    if (n == 0) return true;
    if (points.size() + size_t(n) > MAX_VERTICES || indices.size() + 2 * size_t(e) > MAX_INDICES) Flush();
    AppendSurfaceLines(points, indices, 0, vertices, n, edges, e, colour);
    return true;
}

void WireBatch::Append(const Vertex* first, size_t count, const uint16_t* first_index, size_t index_count)
{
    if (index_count == 0) return;
    if (points.size() + count > MAX_VERTICES || indices.size() + index_count > MAX_INDICES) Flush();
    const size_t base = points.size(), at = indices.size();
    points.insert(points.end(), first, first + count);
    indices.resize(at + index_count);
    uint16_t* out = indices.data() + at;
    for (size_t k = 0; k < index_count; k++) out[k] = uint16_t(base + first_index[k]);
}

void WireBatch::Flush()
{
    if (indices.empty()) {
        points.clear();
        return;
    }
    gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxAlphaBlend(BM_ONE, BM_ZERO);
    if (BeginBatch(VT_XYZ | VT_DIFFUSE, PT_LINE_LIST, int(points.size()), int(indices.size()))) {
        // The gathered points are laid out as the batch's vertices: position, then colour.
        if (gxvFvfSize == sizeof(Vertex) && gxvFvfOffsets[GXO_XYZ] == offsetof(Vertex, x) &&
            gxvFvfOffsets[GXO_DIFF] == offsetof(Vertex, colour)) {
            gxiWriteVertices(points.data(), uint32_t(points.size()));
        } else {
            for (const Vertex& v : points) {
                gxiDiffuse(v.colour);
                gxXYZ(v.x, v.y, v.z);
            }
        }
        gxIndices(indices.data(), uint32_t(indices.size()));
    }
    gxEnd(0);
    points.clear();
    indices.clear();
}

void Brush::RenderWire(WireBatch& batch)
{
    const uint32_t colour = is_selected ? SELECTED_COLOR : color;
    // A surface too big for any batch goes alone, as a refused batch the renderer reports.
    const auto add = [&](const SurfaceView& v) {
        if (batch.Add(v.vertices, v.vertex_count, v.edges, v.edge_count, colour)) return;
        batch.Flush();
        gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_DIFFUSE, 0);
        gxAlphaBlend(BM_ONE, BM_ZERO);
        DrawSurfaceEdges(v, colour);
    };
    for (int s = 0; s < surface_count; s++) add(FlatSurface(*this, s));
    for (int s = 0; s < curved_surface_count; s++) add(CurvedSurface(*this, s));
}

bool Brush::GatherWire(WireBatch::Lines& out) const
{
    const uint32_t colour = is_selected ? SELECTED_COLOR : color;
    const size_t origin = out.points.size(), first_index = out.indices.size();
    bool fits = true;
    const auto add = [&](const SurfaceView& v) {
        const int n = UsableCount(v.vertex_count, v.vertices.size());
        const int e = UsableCount(v.edge_count, v.edges.size());
        if (size_t(n) > WireBatch::MAX_VERTICES || 2 * size_t(e) > WireBatch::MAX_INDICES ||
            out.points.size() - origin + size_t(n) > WireBatch::MAX_VERTICES ||
            out.indices.size() - first_index + 2 * size_t(e) > WireBatch::MAX_INDICES) {
            fits = false;
            return;
        }
        if (n > 0) AppendSurfaceLines(out.points, out.indices, origin, v.vertices, n, v.edges, e, colour);
    };
    for (int s = 0; s < surface_count && fits; s++) add(FlatSurface(*this, s));
    for (int s = 0; s < curved_surface_count && fits; s++) add(CurvedSurface(*this, s));
    if (fits) return true;
    out.points.resize(origin);
    out.indices.resize(first_index);
    return false;
}

void Brush::RenderWire()
{
    gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxAlphaBlend(BM_ONE, BM_ZERO);
    WireBatch batch;
    RenderWire(batch);
    batch.Flush();
}

void Brush::RenderSolid()
{
    SolidBatch batch;
    RenderSolid(batch);
    batch.Close();
}

void Brush::RenderSolid(SolidBatch& batch)
{
    RenderSolid(batch, nullptr);
}

void Brush::RenderSolid(SolidBatch& batch, SolidBatch::Gathered& gathered)
{
    RenderSolid(batch, &gathered);
}

void Brush::GatherSolid(SolidBatch::Gathered& out) const
{
    for (int s = 0; s < surface_count; s++) {
        const SurfaceView v = FlatSurface(*this, s);
        const uint32_t forced = ForcedColour(*this, selected_surface == s && !selected_surface_curved);
        const SurfacePaint paint{forced, v.diffuse};
        const PlainJoin join = IsPlainSolid(v) ? CanJoin(v, paint) : PlainJoin{false, 0, 0};
        if (!join.joinable) {
            out.surfaces.push_back({0, 0, 0, false});
            continue;
        }
        const size_t points = out.points.size(), indices = out.indices.size();
        const int n = join.vertices;
        const int triangles = UsableCount(v.tri_count, v.tris.size());
        out.indices.resize(indices + 3 * size_t(triangles));
        uint16_t* index = out.indices.data() + indices;
        for (int t = 0; t < triangles; t++) {
            const TRIANGLE& tri = v.tris[size_t(t)];
            if (tri.i[0] >= n || tri.i[1] >= n || tri.i[2] >= n) continue;
            *index++ = tri.i[0], *index++ = tri.i[1], *index++ = tri.i[2];
        }
        out.indices.resize(size_t(index - out.indices.data()));
        // Vertices no triangle names draw nothing.
        if (out.indices.size() > indices) {
            out.points.resize(points + size_t(n));
            SolidBatch::Vertex* point = out.points.data() + points;
            for (int k = 0; k < n; k++) {
                const _D3DVECTOR& p = v.vertices[size_t(k)];
                point[k] = {p.x, p.y, p.z, VertexColour(paint, k), v.uv[size_t(k)].u, v.uv[size_t(k)].v};
            }
        }
        out.surfaces.push_back(
            {PlainStatesKey(v), uint32_t(out.points.size() - points), uint32_t(out.indices.size() - indices), true});
    }
}

void Brush::RenderSolid(SolidBatch& batch, SolidBatch::Gathered* gathered)
{
    if (type == BRUSH_PORTAL || type == BRUSH_OCCLUDER) {
        batch.Close();
        DrawTranslucentSolid(*this);
        return;
    }
    // With surfaces of the brushes before still gathered these find the states already set.
    gxiSetStateValue(GX_RS_ZENABLE, STATE_TRUE);
    gxAlphaOp(OP_SELECTARG1, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxAlphaOp(OP_DISABLE, ARG_TEXTURE, ARG_CURRENT, 1);
    for (int s = 0; s < surface_count; s++) {
        if (gathered && gathered->surfaces[gathered->next_surface].joins) {
            // As DrawSolidSurface joins it, with what was gathered.
            const SolidBatch::Gathered::Surface& g = gathered->surfaces[gathered->next_surface++];
            batch.FlushUnlessJoins(true, g.key, g.points, g.indices);
            gxAlphaBlend(BM_ONE, BM_ZERO);
            SetPlainStatesOfKey(g.key);
            batch.Append(g.key, gathered->points.data() + gathered->next_point, g.points,
                         gathered->indices.data() + gathered->next_index, g.indices);
            gathered->next_point += g.points;
            gathered->next_index += g.indices;
            continue;
        }
        if (gathered) gathered->next_surface++;
        DrawSolidSurface(*this, FlatSurface(*this, s), selected_surface == s && !selected_surface_curved, nullptr,
                         &batch);
    }
    // Curved surfaces draw on their own.
    if (curved_surface_count > 0) batch.Flush();
    for (int s = 0; s < curved_surface_count; s++)
        DrawSolidSurface(*this, CurvedSurface(*this, s), selected_surface == s && selected_surface_curved,
                         VertexLitColours(*this, s), nullptr);
    if (theInterface && theInterface->show_texture_border) {
        batch.Flush();
        DrawTextureBorders(*this);
    }
    // The brush leaves the depth test off; while its surfaces wait in the batch it stays on for them, and
    // the batch's Close turns it off.
    if (batch.Empty()) {
        gxiSetStateValue(GX_RS_ZENABLE, STATE_FALSE);
        batch.depth_owed = false;
    } else {
        batch.depth_owed = true;
    }
}

SolidBatch::~SolidBatch() = default;

static_assert(SolidBatch::MAX_VERTICES * sizeof(SolidBatch::Vertex) <= GX_DRAW_BUFFER_SIZE);
static_assert(SolidBatch::MAX_INDICES <= GX_INDEX_BUFFER_SIZE && SolidBatch::MAX_VERTICES <= MAX_BATCH_VERTICES);

void SolidBatch::FlushUnlessJoins(bool joins, uint64_t surface_key, size_t vertices, size_t index_count)
{
    if (Empty()) return;
    if (!joins || surface_key != key || points.size() + vertices > MAX_VERTICES ||
        indices.size() + index_count > MAX_INDICES)
        Flush();
}

void SolidBatch::Add(uint64_t surface_key, int count, const _D3DVECTOR* vertices, const UVVector* uv,
                     const uint32_t* colours, uint32_t forced, const TRIANGLE* triangles, int triangle_count)
{
    if (count <= 0) return;
    const size_t base = points.size(), first_index = indices.size();
    indices.resize(first_index + 3 * size_t(std::max(triangle_count, 0)));
    uint16_t* out = indices.data() + first_index;
    for (int t = 0; t < triangle_count; t++) {
        const TRIANGLE& tri = triangles[t];
        if (tri.i[0] >= count || tri.i[1] >= count || tri.i[2] >= count) continue;
        *out++ = uint16_t(base + tri.i[0]);
        *out++ = uint16_t(base + tri.i[1]);
        *out++ = uint16_t(base + tri.i[2]);
    }
    indices.resize(size_t(out - indices.data()));
    key = surface_key;
    // Vertices no triangle names draw nothing.
    if (indices.size() == first_index) return;
    points.resize(base + size_t(count));
    Vertex* point = points.data() + base;
    for (int k = 0; k < count; k++)
        point[k] = {vertices[k].x, vertices[k].y, vertices[k].z, forced ? forced : colours[k], uv[k].u, uv[k].v};
}

void SolidBatch::Append(uint64_t surface_key, const Vertex* first, size_t count, const uint16_t* first_index,
                        size_t index_count)
{
    key = surface_key;
    if (index_count == 0) return;
    const size_t base = points.size(), at = indices.size();
    points.insert(points.end(), first, first + count);
    indices.resize(at + index_count);
    uint16_t* out = indices.data() + at;
    for (size_t k = 0; k < index_count; k++) out[k] = uint16_t(base + first_index[k]);
}

void SolidBatch::Gathered::Clear()
{
    surfaces.clear();
    points.clear();
    indices.clear();
    next_surface = next_point = next_index = 0;
}

void SolidBatch::Flush()
{
    if (indices.empty()) {
        points.clear();
        return;
    }
    if (BeginBatch(VT_XYZ | VT_DIFFUSE | VT_TEX1, PT_TRI_LIST, int(points.size()), int(indices.size()))) {
        // The gathered points are laid out as the batch's vertices: position, colour, texture coordinates.
        if (gxvFvfSize == sizeof(Vertex) && gxvFvfOffsets[GXO_XYZ] == offsetof(Vertex, x) &&
            gxvFvfOffsets[GXO_DIFF] == offsetof(Vertex, colour) && gxvFvfOffsets[GXO_TEX1] == offsetof(Vertex, u)) {
            gxiWriteVertices(points.data(), uint32_t(points.size()));
        } else {
            for (const Vertex& p : points) {
                gxiDiffuse(p.colour);
                gxUV(p.u, p.v);
                gxXYZ(p.x, p.y, p.z);
            }
        }
        gxIndices(indices.data(), uint32_t(indices.size()));
    }
    gxEnd(0);
    points.clear();
    indices.clear();
}

void SolidBatch::Close()
{
    Flush();
    if (depth_owed) gxiSetStateValue(GX_RS_ZENABLE, STATE_FALSE);
    depth_owed = false;
}

void Brush::RenderIndex(int index)
{
    if (type == BRUSH_OCCLUDER || (properties & SEE_THROUGH_FOR_CELLS)) return;
    SetIdentificationStates();
    if (type == BRUSH_PORTAL) {
        DrawOwnPortal(index);
        return;
    }
    for (int s = 0; s < surface_count; s++) DrawSurfaceInColour(FlatSurface(*this, s), uint32_t(index));
    for (int s = 0; s < curved_surface_count; s++) DrawSurfaceInColour(CurvedSurface(*this, s), uint32_t(index));
}

void Brush::RenderSurfaceIndex(int index)
{
    if (type == BRUSH_PORTAL || type == BRUSH_OCCLUDER || (properties & SEE_THROUGH_FOR_CELLS)) return;
    SetIdentificationStates();
    const uint32_t base = uint32_t(index);
    for (int s = 0; s < surface_count; s++)
        DrawSurfaceInColour(FlatSurface(*this, s), base + uint32_t(s) * SURFACE_INDEX_STEP);
    for (int s = 0; s < curved_surface_count; s++)
        DrawSurfaceInColour(CurvedSurface(*this, s), base + CURVED_SURFACE_INDEX + uint32_t(s) * SURFACE_INDEX_STEP);
}

bool Brush::Visible(PLANE* planes)
{
    // Near and the four sides; the far plane is left out on purpose, so distance never hides a brush.
    constexpr int TESTED[] = {0, 2, 3, 4, 5};
    uint32_t mask = 0;
    for (int k : TESTED) mask |= 1u << k;
    for (const _D3DVECTOR& corner : bbox) {
        uint32_t outside = 0;
        for (int k : TESTED)
            if (DotProduct(planes[k].normal, corner) + planes[k].D < 0.0f) outside |= 1u << k;
        if (outside == 0) return true;
        mask &= outside;
        if (mask == 0) return true;
    }
    return false;
}
