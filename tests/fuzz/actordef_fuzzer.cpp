// Actor previews from outside input. The first byte chooses what the rest is: even, an actor definition read
// with a fixed model beside it; odd, the model of a fixed definition (whose skins and materials exist). Either
// way every shown surface must hold exactly its counts and every index must lie below its vertex count.
#include "entities/EntityParser.h"
#include "entities/Mesh.h"
#include "foundation/UChunkFile.h"
#include "tests/fuzz/FuzzInput.h"

#include <unistd.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

void WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
}

// One surface chunk of three vertices and one triangle.
void WriteSurface(UChunkFile& file, const char* name, int32_t flags, const char* material)
{
    file.CreateChunk(name, 0);
    const int32_t info[4] = {flags, 3, 1, 0};
    file.WriteArray(info, sizeof info);
    file.WriteString(material);
    const float positions[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10}, uv[6] = {0, 0, 1, 0, 0, 1},
                normals[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    file.WriteArray(positions, sizeof positions);
    file.WriteArray(uv, sizeof uv);
    file.WriteArray(normals, sizeof normals);
    const uint16_t triangle[3] = {0, 1, 2};
    file.WriteArray(triangle, sizeof triangle);
    file.CloseChunk();
}

// A game folder of its own (the process's working directory from now on) with the fixed files.
void MakeGameFolder()
{
    char pattern[] = "/tmp/bh_actordef_XXXXXX";
    static std::string folder = mkdtemp(pattern) ? pattern : "";
    if (folder.empty() || chdir(folder.c_str()) != 0) std::abort();
    std::atexit([] { std::filesystem::remove_all(folder); });
    WriteText("Scripts/fixed.def",
              "#General\r\nModelPath = fuzz\r\nModel = model.msh\r\n}\r\n#Skin\r\nHead = "
              "Models\\skins\\head.mtl\r\nBody = Models\\skins\\missing.mtl\r\n}\r\n");
    WriteText("Models/skins/head.mtl", "#Basic Material Properties\r\ndiffuse_map = head\r\n}\r\n");
    WriteText("Models/soldier/soldier/metal.mtl", "#Basic Material Properties\r\ndiffuse_map = ..\\..\\x\r\n}\r\n");
    std::filesystem::create_directories("Models/soldier");
    UChunkFile model("Models\\soldier\\soldier.msh", CFM_Create);
    WriteSurface(model, "head", 4, "skin");
    WriteSurface(model, "gun", 5, "metal");
    WriteSurface(model, "hidden", 0, "metal");
    model.CloseChunkFile();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (MakeGameFolder(), true);
    (void)ready;
    if (size == 0) return 0;
    std::string definition = "Scripts\\fixed.def";
    if (data[0] % 2 == 0) {
        definition = bh_fuzz::WriteInput(data + 1, size - 1, ".def");
        if (definition.empty()) return 0;
    } else {
        std::filesystem::create_directories("Models/fuzz");
        FILE* out = std::fopen("Models/fuzz/model.msh", "wb");
        if (!out) return 0;
        std::fwrite(data + 1, 1, size - 1, out);
        std::fclose(out);
    }
    std::unique_ptr<Mesh> mesh(EntityParser::LoadActor(definition.c_str()));
    if (!mesh) return 0;
    const size_t count = size_t(mesh->surface_count);
    Check(mesh->vertices.size() == count && mesh->texture.size() == count && mesh->tri_indices.size() == count);
    for (size_t s = 0; s < count; s++) {
        const size_t n = size_t(mesh->vertex_count[s]);
        Check(mesh->vertices[s].size() == n && mesh->normals[s].size() == n && mesh->uv[s].size() == n);
        for (const TRIANGLE& t : mesh->tri_indices[s])
            for (uint16_t i : t.i) Check(i < n);
    }
    return 0;
}
