// World: terrain generation from a height map as a grid of segments, smoothing normals across the seams, and
// finding a segment's neighbour vertex for the per-segment terrain tools.
#include "scene/World.h"

#include "foundation/TGAClass.h"
#include "platform/DialogHost.h"
#include "shell/Interface.h"

#include <cmath>
#include <vector>

namespace {

bool IsEdgeVertex(int i, int cx, int cy)
{
    const int r = i / cx, c = i % cx;
    return r == 0 || r == cy - 1 || c == 0 || c == cx - 1;
}

// The grid of a terrain brush: its first surface's vertices, when they match its vertex size.
bool HasGrid(const Brush* b)
{
    const int cx = b->terrain_vertex_size.cx, cy = b->terrain_vertex_size.cy;
    return b->type == BRUSH_TERRAIN && cx > 0 && cy > 0 && !b->surface_vertices.empty() &&
           b->surface_vertices[0].size() == size_t(cx) * size_t(cy) && !b->surface_normal.empty() &&
           b->surface_normal[0].size() == b->surface_vertices[0].size();
}

bool Coincide(const _D3DVECTOR& a, const _D3DVECTOR& b, float within)
{
    return std::fabs(a.x - b.x) < within && std::fabs(a.y - b.y) < within && std::fabs(a.z - b.z) < within;
}

void TerrainError(const char* text)
{
    ShowMessageBox(text, "Error", MB_OK | MB_ICONERROR);
}

}  // namespace

bool World::GenerateTerrain(const char* hmap, float size_x, float size_y, float size_z, int seg_x, int seg_y,
                            int detail)
{
    if (seg_x <= 0 || seg_y <= 0 || !(size_x > 0.0f) || !(size_z > 0.0f) || !std::isfinite(size_x) ||
        !std::isfinite(size_z) || !std::isfinite(size_y)) {
        TerrainError("The terrain needs at least one segment along each side and a size above 0.");
        return false;
    }
    TGAClass image;
    TGAInfoStruct info;
    if (hmap == nullptr || image.LoadImageA(hmap) != 0 || image.GetImageInfo(&info) != 0 || info.imgPtr == nullptr) {
        TerrainError("The height map cannot be read.");
        return false;
    }
    // Heights are one byte per pixel: a colour image would be read as the wrong bytes.
    if (info.pixel_size != 8 || info.width == 0 || info.height == 0) {
        TerrainError("The height map must be an 8-bit grey image.");
        return false;
    }
    if (!HasRoom(seg_x * seg_y, 0, 1)) return false;
    const float seg_size_x = size_x / float(seg_x), seg_size_y = size_z / float(seg_y);
    _D3DVECTOR origin(-size_x * 0.5f, 0.0f, size_z * 0.5f);
    const float tpu_x = size_x / float(info.width), tpu_y = size_z / float(info.height);

    // Every segment is built first: a map that a segment refuses leaves the scene as it was.
    std::vector<Brush*> segments;
    for (int y = 0; y < seg_y; y++)
        for (int x = 0; x < seg_x; x++) {
            _D3DVECTOR s_origin(origin.x + float(x) * seg_size_x, 0.0f, origin.z - float(y) * seg_size_y);
            Brush* b = new Brush;
            if (!b->GenerateTerrainSegment(info.imgPtr, info.width, info.height, tpu_x, tpu_y, origin, s_origin,
                                           seg_size_x, seg_size_y, size_y, detail)) {
                delete b;
                for (Brush* s : segments) delete s;
                TerrainError("The terrain cannot be built from these values.");
                return false;
            }
            segments.push_back(b);
        }
    ClearSelection();
    for (Brush* b : segments) {
        brush_selection.AddItem(brush_count);
        AddBrush(b);
        b->is_selected = 1;
    }
    SmoothTerrainEdgeNormals();
    CreateGroup();
    ClearSelection();
    return true;
}

void World::SmoothTerrainEdgeNormals()
{
    std::vector<int> terrain;
    for (int i = 0; i < brush_count; i++)
        if (HasGrid(brush[i])) terrain.push_back(i);
    for (int a : terrain) {
        Brush* A = brush[a];
        A->tn_list.ClearList();
        const _D3DVECTOR grow(4, 4, 4);
        for (int b : terrain) {
            if (b == a) continue;
            if (SpecialMath::BoxBoxIntersect(A->bbox[7] - grow, A->bbox[1] + grow, brush[b]->bbox[7] - grow,
                                             brush[b]->bbox[1] + grow))
                A->tn_list.AddItem(b);
        }
    }
    struct Touched {
        Brush* b;
        int i;
    };
    std::vector<Touched> touched;
    for (int a : terrain) {
        Brush* A = brush[a];
        const int cx = A->terrain_vertex_size.cx, cy = A->terrain_vertex_size.cy;
        for (int i = 0; i < cx * cy; i++) {
            if (!IsEdgeVertex(i, cx, cy)) continue;
            const _D3DVECTOR p = A->surface_vertices[0][size_t(i)];
            _D3DVECTOR n = A->surface_normal[0][size_t(i)];
            touched.assign(1, {A, i});
            for (int k = 0; k < A->tn_list.GetItemCount(); k++) {
                Brush* B = brush[A->tn_list.GetItem(k)];
                const int bx = B->terrain_vertex_size.cx, by = B->terrain_vertex_size.cy;
                for (int j = 0; j < bx * by; j++) {
                    if (!IsEdgeVertex(j, bx, by) || !Coincide(p, B->surface_vertices[0][size_t(j)], 1.0f)) continue;
                    n = n + B->surface_normal[0][size_t(j)];
                    touched.push_back({B, j});
                    break;
                }
            }
            const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            if (!(length > 0.0f) || !std::isfinite(length)) continue;  // a zero sum keeps the old normals
            n = n * (1.0f / length);
            for (const Touched& t : touched) t.b->surface_normal[0][size_t(t.i)] = n;
        }
    }
    for (int a : terrain) brush[a]->SurfaceLight();
    if (theInterface) {
        theInterface->project_file_need_save = 1;
    }
}

_D3DVECTOR* World::GetNeighbourTerrainVertex(_D3DVECTOR& origin, Brush* origin_ptr, int sx, int sy)
{
    for (int k = 0; k < b_list.GetItemCount(); k++) {
        const int index = b_list.GetItem(k);
        if (index < 0 || index >= brush_count) continue;
        Brush* B = brush[index];
        if (B == origin_ptr || !HasGrid(B)) continue;
        const int cx = B->terrain_vertex_size.cx, cy = B->terrain_vertex_size.cy;
        for (int i = 0; i < cx * cy; i++) {
            if (!IsEdgeVertex(i, cx, cy) || !Coincide(origin, B->surface_vertices[0][size_t(i)], 0.1f)) continue;
            const int r = i / cx + sy, c = i % cx + sx;
            if (r >= 0 && r < cy && c >= 0 && c < cx) return &B->surface_vertices[0][size_t(r * cx + c)];
        }
    }
    return &origin;
}
