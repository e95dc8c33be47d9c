/*
 * Keeps a mesh as parallel arrays in which entry s of each belongs to surface s, so copying,
 * clearing and appending handle all of them together.
 */
#include "entities/Mesh.h"

#include <utility>

Mesh::Mesh(const Mesh* src)
{
    if (src == nullptr) return;
    surface_count = src->surface_count;
    vertex_count = src->vertex_count;
    tri_count = src->tri_count;
    vertices = src->vertices;
    normals = src->normals;
    uv = src->uv;
    tri_indices = src->tri_indices;
    texture = src->texture;
}

Mesh::~Mesh()
{
    Destroy();
}

void Mesh::Destroy()
{
    // This returns the mesh to its default state, so AddSurface can fill it again from index 0.
    surface_count = 0;
    vertex_count.clear();
    tri_count.clear();
    vertices.clear();
    normals.clear();
    uv.clear();
    tri_indices.clear();
    texture.clear();
}

void Mesh::AddSurface(std::vector<_D3DVECTOR> positions, std::vector<UVVector> coordinates,
                      std::vector<_D3DVECTOR> surface_normals, std::vector<TRIANGLE> triangles, uint32_t tex)
{
    // Both counts are taken before the moves below empty the parameters: 4 positions and 2
    // triangles store 4 and 2.
    vertex_count.push_back(int(positions.size()));
    tri_count.push_back(int(triangles.size()));
    vertices.push_back(std::move(positions));
    uv.push_back(std::move(coordinates));
    normals.push_back(std::move(surface_normals));
    tri_indices.push_back(std::move(triangles));
    texture.push_back(tex);
    surface_count++;
}
