// Reads the input as a preview mesh file: every surface kept must hold exactly its counts of positions,
// normals, texture coordinates and triangles, with every index below its vertex count, and a copy must
// hold the same.
#include "entities/EntityParser.h"
#include "entities/Mesh.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

void Touch(const Mesh& m)
{
    const size_t count = size_t(m.surface_count);
    Check(m.vertex_count.size() == count && m.tri_count.size() == count && m.vertices.size() == count &&
          m.normals.size() == count && m.uv.size() == count && m.tri_indices.size() == count &&
          m.texture.size() == count);
    volatile float sum = 0.0f;
    for (size_t s = 0; s < count; s++) {
        const size_t n = size_t(m.vertex_count[s]);
        Check(m.vertex_count[s] >= 0 && m.vertices[s].size() == n && m.normals[s].size() == n && m.uv[s].size() == n);
        Check(m.tri_count[s] >= 0 && m.tri_indices[s].size() == size_t(m.tri_count[s]));
        for (const TRIANGLE& t : m.tri_indices[s])
            for (uint16_t i : t.i) {
                Check(i < n);
                sum = sum + m.vertices[s][i].x + m.normals[s][i].y + m.uv[s][i].u;
            }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = bh_fuzz::WriteInput(data, size, ".msh");
    if (path.empty()) return 0;
    std::unique_ptr<Mesh> mesh(EntityParser::LoadMesh(path.c_str()));
    if (!mesh) return 0;
    Touch(*mesh);
    Mesh copy(mesh.get());
    Touch(copy);
    Check(copy.tri_count == mesh->tri_count && copy.vertex_count == mesh->vertex_count);
    for (int s = 0; s < copy.surface_count; s++)  // bytes, not values: NaN positions are kept as they are
        Check(copy.vertices[s].empty() || std::memcmp(copy.vertices[s].data(), mesh->vertices[s].data(),
                                                      mesh->vertices[s].size() * sizeof(_D3DVECTOR)) == 0);
    return 0;
}
