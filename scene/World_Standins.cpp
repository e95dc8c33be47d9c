// World: the least of the scene's later parts that selection, editing and undo call: shared-vertex lists,
// decal templates, terrain neighbours.
#include "scene/World.h"

#include "shell/Interface.h"

namespace {

// Edges of a curved surface's control grid, by its control-point count (pairs of offsets from the first).
// clang-format off
constexpr int GRID_6[][2] = {{0, 1}, {1, 2}, {3, 4}, {4, 5}, {0, 3}, {1, 4}, {2, 5}};
constexpr int GRID_9[][2] = {{0, 1}, {1, 2}, {3, 4}, {4, 5}, {0, 3}, {1, 4}, {2, 5},
                             {6, 7}, {7, 8}, {3, 6}, {4, 7}, {5, 8}};
// clang-format on

bool ContributesVertices(const Brush* b)
{
    return b->type != BRUSH_CUSTOM && b->type != BRUSH_PORTAL && b->type != BRUSH_OCCLUDER;
}

int GridEdgeCount(int cp_count)
{
    return cp_count == 6 ? 7 : cp_count == 9 ? 12 : cp_count == 4 ? 2 : 0;
}

}  // namespace

void World::InitSOVertices()
{
    size_t vertices = 0, edges = 0;
    for (int i = 0; i < brush_selection.GetItemCount(); i++) {
        const Brush* b = brush[brush_selection.GetItem(i)];
        if (!ContributesVertices(b)) continue;
        for (int s = 0; s < b->surface_count; s++) {
            vertices += b->surface_vertices[s].size();
            edges += b->surface_edge_indices[s].size();
        }
        for (int s = 0; s < b->curved_surface_count; s++) {
            vertices += b->curved_surface_cp[s].size();
            edges += GridEdgeCount(int(b->curved_surface_cp[s].size()));
        }
    }
    // Edges name their vertices with 16 bits: a selection beyond that shows no shared vertices.
    if (vertices == 0 || vertices > 65536) return;
    so_vertex = new SO_VERTEX[vertices];
    so_edge = new SO_EDGE[edges ? edges : 1];
    so_vertex_count = so_edge_count = 0;
    for (int i = 0; i < brush_selection.GetItemCount(); i++) {
        const int bi = brush_selection.GetItem(i);
        const Brush* b = brush[bi];
        if (!ContributesVertices(b)) continue;
        for (int s = 0; s < b->surface_count; s++) {
            const int first = so_vertex_count;
            const int n = int(b->surface_vertices[s].size());
            for (int v = 0; v < n; v++) so_vertex[so_vertex_count++] = {b->surface_vertices[s][v], v, bi, s, 0, 0};
            for (size_t e = 0; e < b->surface_edge_indices[s].size(); e++) {
                const EDGE& edge = b->surface_edge_indices[s][e];
                if (edge.i[0] >= n || edge.i[1] >= n) continue;
                so_edge[so_edge_count++] = {
                    {{uint16_t(first + edge.i[0]), uint16_t(first + edge.i[1])}}, int(e), bi, s, 0, 0};
            }
        }
        for (int s = 0; s < b->curved_surface_count; s++) {
            const int first = so_vertex_count;
            const int n = int(b->curved_surface_cp[s].size());
            for (int v = 0; v < n; v++) so_vertex[so_vertex_count++] = {b->curved_surface_cp[s][v], v, bi, s, 1, 0};
            const auto* grid = n == 6 ? GRID_6 : n == 9 ? GRID_9 : nullptr;
            const int count = n == 6 ? 7 : n == 9 ? 12 : 0;
            for (int e = 0; grid && e < count; e++)
                so_edge[so_edge_count++] = {
                    {{uint16_t(first + grid[e][0]), uint16_t(first + grid[e][1])}}, e, bi, s, 1, 0};
        }
    }
}

void World::DestroySOVertices()
{
    delete[] so_vertex;
    delete[] so_edge;
    so_vertex = nullptr;
    so_edge = nullptr;
    so_vertex_count = so_edge_count = 0;
    if (theInterface) theInterface->selected_cross_vertex = -1;
}

void World::SOVertexMove(_D3DVECTOR /*move*/) {}

void World::FlushDecalTemplates() {}

void World::ReplaceDecal(uint32_t /*id*/) {}

_D3DVECTOR* World::GetNeighbourTerrainVertex(_D3DVECTOR& origin, Brush* /*origin_ptr*/, int /*sx*/, int /*sy*/)
{
    return &origin;
}
