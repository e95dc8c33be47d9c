// World: vertex mode: the shared-vertex and edge lists of the selected brushes, moving their selected entries
// back into the brushes, the outline of curved edges, aligning vertices.
#include "scene/World.h"

#include "shell/Interface.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Edges of a curved surface's control grid, by its control-point count (pairs of offsets from the first).
// clang-format off
constexpr int GRID_6[][2] = {{0, 1}, {1, 2}, {3, 4}, {4, 5}, {0, 3}, {1, 4}, {2, 5}};
// Nine points form a 3 x 3 grid numbered row by row. The first seven pairs equal GRID_6, and the
// last five add the third row and its links to the second.
constexpr int GRID_9[][2] = {{0, 1}, {1, 2}, {3, 4}, {4, 5}, {0, 3}, {1, 4}, {2, 5},
                             {6, 7}, {7, 8}, {3, 6}, {4, 7}, {5, 8}};
// clang-format on

bool ContributesVertices(const Brush* b)
{
    // Applied in both passes of InitSOVertices. If the passes filtered differently, the fill could
    // run past the arrays sized by the count.
    return b->type != BRUSH_CUSTOM && b->type != BRUSH_PORTAL && b->type != BRUSH_OCCLUDER;
}

// Used only to size the edge array, so it has to be at least the number of edges the fill pass
// writes for that many control points.
int GridEdgeCount(int cp_count)
{
    return cp_count == 6 ? 7 : cp_count == 9 ? 12 : cp_count == 4 ? 2 : 0;
}

}  // namespace

// Builds the vertex-mode lists in two passes, first counting and then filling. Each entry
// remembers its brush, surface and place in that surface, which lets SOVertexMove write it back.
// Any earlier lists must already be gone, so callers run DestroySOVertices first.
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
    // At least one element is allocated, so a selection with vertices but no edges still has a
    // valid array.
    so_edge = new SO_EDGE[edges ? edges : 1];
    so_vertex_count = so_edge_count = 0;
    for (int i = 0; i < brush_selection.GetItemCount(); i++) {
        const int bi = brush_selection.GetItem(i);
        const Brush* b = brush[bi];
        if (!ContributesVertices(b)) continue;
        for (int s = 0; s < b->surface_count; s++) {
            // Edge indices in a brush count from its surface's first vertex, while the list is one
            // run over all surfaces. After a surface of 4 vertices, `first` is 4 and the next
            // surface's edge {0, 1} is stored as {4, 5}.
            const int first = so_vertex_count;
            const int n = int(b->surface_vertices[s].size());
            for (int v = 0; v < n; v++) so_vertex[so_vertex_count++] = {b->surface_vertices[s][v], v, bi, s, 0, 0};
            for (size_t e = 0; e < b->surface_edge_indices[s].size(); e++) {
                const EDGE& edge = b->surface_edge_indices[s][e];
                // An edge naming a vertex its surface lacks is dropped; otherwise it would point
                // into the next surface's entries. The final edge count can therefore be below the
                // allocated size.
                if (edge.i[0] >= n || edge.i[1] >= n) continue;
                so_edge[so_edge_count++] = {
                    {{uint16_t(first + edge.i[0]), uint16_t(first + edge.i[1])}}, int(e), bi, s, 0, 0};
            }
        }
        for (int s = 0; s < b->curved_surface_count; s++) {
            const int first = so_vertex_count;
            const int n = int(b->curved_surface_cp[s].size());
            for (int v = 0; v < n; v++) so_vertex[so_vertex_count++] = {b->curved_surface_cp[s][v], v, bi, s, 1, 0};
            // Control points are linked only for grids of 6 or 9. Other sizes get vertices but no
            // edges, because the loop stops at once on a null grid.
            const auto* grid = n == 6 ? GRID_6 : n == 9 ? GRID_9 : nullptr;
            const int count = n == 6 ? 7 : n == 9 ? 12 : 0;
            for (int e = 0; grid && e < count; e++)
                so_edge[so_edge_count++] = {
                    {{uint16_t(first + grid[e][0]), uint16_t(first + grid[e][1])}}, e, bi, s, 1, 0};
        }
    }
}

// Frees the lists and leaves null pointers and zero counts, so calling it twice, or before any
// list was built, does no harm.
void World::DestroySOVertices()
{
    delete[] so_vertex;
    delete[] so_edge;
    so_vertex = nullptr;
    so_edge = nullptr;
    so_vertex_count = so_edge_count = 0;
    if (theInterface) theInterface->selected_cross_vertex = -1;
}

namespace {

// Returns a reference into the brush's own storage, so assigning to it edits the brush. The
// indices are not checked here; InBrush must have accepted the entry.
_D3DVECTOR& BrushVertex(Brush* b, const SO_VERTEX& sv)
{
    return sv.curved ? b->curved_surface_cp[size_t(sv.surface)][size_t(sv.vertex)]
                     : b->surface_vertices[size_t(sv.surface)][size_t(sv.vertex)];
}

// The lists are a snapshot, so an entry is checked against the brush's present surface and vertex
// counts before it is written back.
bool InBrush(const Brush* b, const SO_VERTEX& sv)
{
    if (sv.surface < 0 || sv.vertex < 0) return false;
    if (sv.curved)
        return size_t(sv.surface) < b->curved_surface_cp.size() &&
               size_t(sv.vertex) < b->curved_surface_cp[size_t(sv.surface)].size();
    return size_t(sv.surface) < b->surface_vertices.size() &&
           size_t(sv.vertex) < b->surface_vertices[size_t(sv.surface)].size();
}

}  // namespace

// Moves the selected vertices first, then both ends of each selected edge, and finally rebuilds
// every brush that changed. A selected vertex moves alone, while an edge takes the coinciding
// corners of its brush with it, so neighbouring faces stay joined.
void World::SOVertexMove(_D3DVECTOR move)
{
    std::vector<int> touched;
    // Marks entries already moved by the edge pass. Two selected edges that meet in one corner
    // would otherwise move it twice.
    std::vector<char> moved(size_t(so_vertex_count), 0);
    auto touch = [&](int object) {
        if (std::find(touched.begin(), touched.end(), object) == touched.end()) touched.push_back(object);
    };
    // Moves entry k and writes it back into its brush.
    auto shift = [&](int k) {
        SO_VERTEX& sv = so_vertex[k];
        if (sv.object < 0 || sv.object >= brush_count) return;
        Brush* b = brush[sv.object];
        sv.v = sv.v + move;
        if (InBrush(b, sv)) BrushVertex(b, sv) = sv.v;
        touch(sv.object);
    };
    for (int k = 0; k < so_vertex_count; k++)
        if (so_vertex[k].selected) shift(k);
    for (int e = 0; e < so_edge_count; e++) {
        if (!so_edge[e].selected) continue;
        for (int end = 0; end < 2; end++) {
            const int u = so_edge[e].e.i[end];
            if (u >= so_vertex_count || moved[size_t(u)]) continue;
            // Taken before the shift, because the other corners still lie at the old position and
            // must be compared with that.
            const _D3DVECTOR old = so_vertex[u].v;
            moved[size_t(u)] = 1;
            shift(u);
            // Coinciding corners of the brush's other surfaces follow the edge.
            for (int j = 0; j < so_vertex_count; j++) {
                // Only entries of the same brush follow; a different brush touching this corner
                // stays where it is. On a box, a corner belongs to three faces, so the edge moves
                // one entry and this loop finds the other two.
                if (moved[size_t(j)] || so_vertex[j].object != so_vertex[u].object) continue;
                const _D3DVECTOR d = so_vertex[j].v - old;
                if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) >= 0.1f) continue;
                moved[size_t(j)] = 1;
                shift(j);
            }
        }
    }
    // Each touched brush is rebuilt once, however many of its vertices moved. Curves are
    // tessellated from the moved control points before the box, normals, lighting and mapping are
    // worked out.
    for (int object : touched) {
        Brush* b = brush[object];
        b->TesselateCurves();
        b->RecalcBBox();
        b->ComputeNormals();
        b->SurfaceLight();
        b->RemapAll();
    }
}

void World::RenderCurveEdges()
{
    for (int i = 0; i < brush_selection.GetItemCount(); i++) {
        Brush* b = brush[brush_selection.GetItem(i)];
        if (b->type == BRUSH_CUSTOM) continue;
        // RenderWire runs with the selection flag off so that the brush is drawn as an unselected
        // one. The old value is put back at once, since the selection list still names the brush.
        const uint8_t was = b->is_selected;
        b->is_selected = 0;
        b->RenderWire();
        b->is_selected = was;
    }
}

void World::AlignVertices()
{
    for (int i = 0; i < brush_selection.GetItemCount(); i++) brush[brush_selection.GetItem(i)]->AlignVertices();
    if (theInterface) theInterface->RedrawAllViews();
}
