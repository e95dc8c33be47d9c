#pragma once
// Mesh: the editor preview of an entity template: a few surfaces, each a textured triangle list. Read from a
// preview mesh file or an actor definition and its model (EntityParser::LoadMesh, LoadActor); an entity
// owns its mesh, and copies of a template get deep copies.
//
// Every array holds exactly its count of entries (vertex_count[s] positions, normals and texture
// coordinates, tri_count[s] triangles, each index below vertex_count[s]): the loaders keep only surfaces of
// which that holds. The textures belong to the texture manager, not to the mesh.

#include "foundation/SpecialMath.h"
#include "objects/Brush.h"

#include <cstdint>
#include <vector>

class Mesh {
public:
    // No surfaces.
    Mesh() = default;
    // A deep copy of src (null: no surfaces); the texture handles are shared.
    explicit Mesh(const Mesh* src);
    // Calls Destroy.
    virtual ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Releases every surface; the textures are not released.
    void Destroy();
    // Appends a surface (the arrays are taken over) with its texture handle.
    void AddSurface(std::vector<_D3DVECTOR> positions, std::vector<UVVector> coordinates,
                    std::vector<_D3DVECTOR> surface_normals, std::vector<TRIANGLE> triangles, uint32_t tex);

    int surface_count = 0;
    std::vector<int> vertex_count;  // per surface
    std::vector<int> tri_count;
    std::vector<std::vector<_D3DVECTOR>> vertices;
    std::vector<std::vector<_D3DVECTOR>> normals;
    std::vector<std::vector<UVVector>> uv;
    std::vector<std::vector<TRIANGLE>> tri_indices;
    std::vector<uint32_t> texture;  // 0xFFFFFFFF: none was found
};
