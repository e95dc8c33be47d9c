// Terrain segments (type 14): one flat surface whose vertices form a regular grid in x and z, row y at
// index y * cx + x with rows running towards -z, heights from an 8-bit height map; and the per-vertex work
// of the terrain modifier tool.
#include "objects/Brush.h"

#include "objects/Brush_Internal.h"
#include "scene/World.h"
#include "shell/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A surface's triangles index its vertices with 16 bits.
constexpr int64_t MAX_TERRAIN_VERTICES = 65536;
constexpr float HALF_PI = BRUSH_TWO_PI / 4.0f;
constexpr int NOISE_FIELD_SIDE = 50;
constexpr float NOISE_CELLS_PER_RADIUS = 25.0f;

bool Finite(const _D3DVECTOR& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool PositiveFinite(float f)
{
    return f > 0.0f && std::isfinite(f);
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// The pixel whose integer part u is, kept inside 0 .. size - 1. Left of the map (and for the first pixel)
// this is pixel 0, so the fraction u - pixel goes negative there and heights extrapolate from the first two.
int Pixel(float u, int size)
{
    if (!(u > 0.0f)) return 0;
    if (u >= float(size - 1)) return size - 1;
    return int(u);
}

struct HeightMap {
    const unsigned char* bytes;
    int sx, sy;
    float tpu_x, tpu_y, top;
    _D3DVECTOR origin;

    float At(int i, int j) const { return float(bytes[size_t(j) * size_t(sx) + size_t(i)]) / 255.0f * top; }

    // Bilinear height at world (x, z); pixel x grows with world x, pixel y with -z.
    float Sample(float x, float z) const
    {
        const float u = (x - origin.x) / tpu_x;
        const float v = (origin.z - z) / tpu_y;
        const int x0 = Pixel(u, sx), y0 = Pixel(v, sy);
        const int x1 = std::min(x0 + 1, sx - 1), y1 = std::min(y0 + 1, sy - 1);
        const float fu = u - float(x0), fv = v - float(y0);
        return Lerp(Lerp(At(x0, y0), At(x1, y0), fu), Lerp(At(x0, y1), At(x1, y1), fu), fv);
    }
};

struct TerrainGrid {
    int xs = 0, ys = 0;  // cells along x and along -z
    float dx = 0.0f, dz = 0.0f;

    int Vertices() const { return (xs + 1) * (ys + 1); }
    int Triangles() const { return 2 * xs * ys; }
    int Edges() const { return (xs + 1) * ys + (ys + 1) * xs; }
};

// Cell counts by truncation, at least one cell a side (an extent below `detail` is one cell, not a division
// by a count of 0).
bool PlanGrid(float ts_sx, float ts_sy, int detail, TerrainGrid& grid)
{
    if (detail <= 0 || !PositiveFinite(ts_sx) || !PositiveFinite(ts_sy)) return false;
    const float qx = ts_sx / float(detail), qy = ts_sy / float(detail);
    if (!(qx < float(MAX_TERRAIN_VERTICES)) || !(qy < float(MAX_TERRAIN_VERTICES))) return false;
    grid.xs = std::max(1, int(qx));
    grid.ys = std::max(1, int(qy));
    if (int64_t(grid.xs + 1) * int64_t(grid.ys + 1) > MAX_TERRAIN_VERTICES) return false;
    grid.dx = ts_sx / float(grid.xs);
    grid.dz = ts_sy / float(grid.ys);
    return true;
}

// Full intensity at the centre, nothing at the radius and beyond (where the single-precision cos(pi/2) would
// still give -4.4e-8 of the intensity).
float RaiseChange(float d, const TERRAIN_MODIFIER& tm, unsigned char up)
{
    const float t = std::min(1.0f, d / tm.radius);
    if (!(t < 1.0f)) return 0.0f;
    return (up ? 1.0f : -1.0f) * tm.intensity * std::cos(t * HALF_PI);
}

// The field cell under the offset (ox, oz) from the centre: the field spans the circle's square, 25 cells a
// radius.
float NoiseChange(float ox, float oz, const TERRAIN_MODIFIER& tm, const float* random_field)
{
    const float a = std::clamp(ox / tm.radius + 1.0f, 0.0f, 2.0f);
    const float b = std::clamp(oz / tm.radius + 1.0f, 0.0f, 2.0f);
    const int column = std::min(int(NOISE_CELLS_PER_RADIUS * a), NOISE_FIELD_SIDE - 1);
    const int row = std::min(int(NOISE_CELLS_PER_RADIUS * b), NOISE_FIELD_SIDE - 1);
    return (random_field[row * NOISE_FIELD_SIDE + column] - 0.5f) * tm.intensity;
}

void FillGridTopology(const TerrainGrid& g, std::vector<TRIANGLE>& tris, std::vector<EDGE>& edges)
{
    const int row = g.xs + 1;
    size_t t = 0;
    for (int y = 0; y < g.ys; y++) {
        const int top = y * row, next = (y + 1) * row;
        for (int c = 0; c < g.xs; c++) {
            tris[t++] = MakeTri(next + c + 1, next + c, top + c);
            tris[t++] = MakeTri(top + c + 1, next + c + 1, top + c);
        }
    }
    size_t e = 0;
    for (int y = 0; y <= g.ys; y++)
        for (int c = 0; c < g.xs; c++) edges[e++] = MakeEdge(y * row + c, y * row + c + 1);
    for (int c = 0; c <= g.xs; c++)
        for (int r = 0; r < g.ys; r++) edges[e++] = MakeEdge(c + r * row, c + (r + 1) * row);
}

// The grid's vertices row by row, or nothing when a position or height is not finite (corners or map
// placements so far apart that their differences overflow).
std::vector<_D3DVECTOR> SampleGrid(const TerrainGrid& g, const HeightMap& map, const _D3DVECTOR& start)
{
    std::vector<_D3DVECTOR> vertices(size_t(g.Vertices()));
    size_t k = 0;
    for (int y = 0; y <= g.ys; y++) {
        for (int x = 0; x <= g.xs; x++) {
            const float px = start.x + float(x) * g.dx;
            const float pz = start.z - float(y) * g.dz;
            vertices[k] = {px, map.Sample(px, pz), pz};
            if (!Finite(vertices[k++])) return {};
        }
    }
    return vertices;
}

}  // namespace

bool Brush::GenerateTerrainSegment(unsigned char* hmap, int hmap_sx, int hmap_sy, float hmap_tpu_x, float hmap_tpu_y,
                                   _D3DVECTOR& t_origin, _D3DVECTOR& ts_start, float ts_sx, float ts_sy, float ts_h,
                                   int detail)
{
    TerrainGrid grid;
    const bool map_ok = hmap && hmap_sx > 0 && hmap_sy > 0 && PositiveFinite(hmap_tpu_x) &&
                        PositiveFinite(hmap_tpu_y) && std::isfinite(ts_h) && Finite(t_origin) && Finite(ts_start);
    std::vector<_D3DVECTOR> vertices;
    if (map_ok && PlanGrid(ts_sx, ts_sy, detail, grid)) {
        const HeightMap map{hmap, hmap_sx, hmap_sy, hmap_tpu_x, hmap_tpu_y, ts_h, t_origin};
        vertices = SampleGrid(grid, map, ts_start);
    }
    if (vertices.empty()) {
        LOG("Terrain segment not generated: map %dx%d, %g/%g units per pixel, extent %g x %g, detail %d", hmap_sx,
            hmap_sy, double(hmap_tpu_x), double(hmap_tpu_y), double(ts_sx), double(ts_sy), detail);
        return false;
    }

    type = BRUSH_TERRAIN;
    SetColor({1.0f, 1.0f, 1.0f, 1.0f});
    ReleaseAllCurvedSurfaceData();
    curved_surface_count = 0;
    surface_count = 1;
    AllocMemoryForBrushData();
    SetSurfaceCounts(0, grid.Vertices(), grid.Triangles(), grid.Edges());
    AllocMemoryForSurfaceData();
    surface_vertices[0] = std::move(vertices);
    FillGridTopology(grid, surface_tri_indices[0], surface_edge_indices[0]);
    terrain_vertex_size = {grid.xs + 1, grid.ys + 1};
    std::vector<float>().swap(temporary_terrain_height);
    RebuildAfter(Change::TERRAIN);
    return true;
}

// The grid size must describe the first surface exactly: it comes from files like the surface does.
bool Brush::HasTerrainGrid() const
{
    if (surface_count < 1 || surface_vertex_count.empty() || surface_vertices.empty()) return false;
    const int64_t cx = terrain_vertex_size.cx, cy = terrain_vertex_size.cy;
    if (cx <= 0 || cy <= 0) return false;
    return cx * cy == int64_t(surface_vertex_count[0]) && size_t(cx * cy) == surface_vertices[0].size();
}

void Brush::ModifyTerrain(_D3DVECTOR& center, TERRAIN_MODIFIER tm, unsigned char up, float* random_field)
{
    if (!HasTerrainGrid() || !PositiveFinite(tm.radius) || !std::isfinite(tm.intensity) || !Finite(center)) return;
    std::vector<_D3DVECTOR>& vertices = surface_vertices[0];
    const int cx = terrain_vertex_size.cx, cy = terrain_vertex_size.cy;
    if (tm.type == TERRAIN_MODIFIER_SMOOTH) {
        temporary_terrain_height.resize(vertices.size());
        for (size_t k = 0; k < vertices.size(); k++) temporary_terrain_height[k] = vertices[k].y;
    }
    for (int y = 0; y < cy; y++) {
        for (int x = 0; x < cx; x++) {
            _D3DVECTOR& p = vertices[size_t(y) * size_t(cx) + size_t(x)];
            const float ox = p.x - center.x, oz = p.z - center.z;
            const float d = std::sqrt(ox * ox + oz * oz);
            switch (tm.type) {
                case TERRAIN_MODIFIER_RAISE:
                    if (d < tm.radius) p.y += RaiseChange(d, tm, up);
                    break;
                case TERRAIN_MODIFIER_NOISE:
                    if (d <= tm.radius && random_field) p.y += NoiseChange(ox, oz, tm, random_field);
                    break;
                case TERRAIN_MODIFIER_SMOOTH:
                    if (d <= tm.radius)
                        temporary_terrain_height[size_t(y) * size_t(cx) + size_t(x)] = SmoothedTerrainHeight(x, y);
                    break;
                case TERRAIN_MODIFIER_FLATTEN:
                    if (d <= tm.radius) p.y = center.y;
                    break;
                default:
                    break;
            }
        }
    }
    if (tm.type != TERRAIN_MODIFIER_SMOOTH) RebuildAfter(Change::TERRAIN);
}

// (2 h + h above + h below + h left + h right) / 6, from the vertex heights (the staged ones are not read).
float Brush::SmoothedTerrainHeight(int x, int y)
{
    const float h = surface_vertices[0][size_t(y) * size_t(terrain_vertex_size.cx) + size_t(x)].y;
    return (2.0f * h + TerrainNeighbourHeight(x, y, 0, -1) + TerrainNeighbourHeight(x, y, 0, 1) +
            TerrainNeighbourHeight(x, y, -1, 0) + TerrainNeighbourHeight(x, y, 1, 0)) /
           6.0f;
}

// A neighbour outside this grid comes from the adjoining selected segment through the scene, which gives
// the vertex itself when there is none (as does the absence of a scene).
float Brush::TerrainNeighbourHeight(int x, int y, int dx, int dy)
{
    const int cx = terrain_vertex_size.cx, cy = terrain_vertex_size.cy;
    _D3DVECTOR& vertex = surface_vertices[0][size_t(y) * size_t(cx) + size_t(x)];
    const int nx = x + dx, ny = y + dy;
    if (nx >= 0 && nx < cx && ny >= 0 && ny < cy) return surface_vertices[0][size_t(ny) * size_t(cx) + size_t(nx)].y;
    const _D3DVECTOR* neighbour = world ? world->GetNeighbourTerrainVertex(vertex, this, dx, dy) : &vertex;
    return neighbour ? neighbour->y : vertex.y;
}

void Brush::UpdateTerrainHeights()
{
    if (!HasTerrainGrid() || temporary_terrain_height.size() != surface_vertices[0].size()) {
        std::vector<float>().swap(temporary_terrain_height);
        return;
    }
    std::vector<_D3DVECTOR>& vertices = surface_vertices[0];
    for (size_t k = 0; k < vertices.size(); k++) vertices[k].y = temporary_terrain_height[k];
    std::vector<float>().swap(temporary_terrain_height);
    RebuildAfter(Change::TERRAIN);
}
