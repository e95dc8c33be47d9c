// Places the input as a custom brush mesh (".msh") in every view: the reader must refuse what does not
// match its counts and never index outside a surface, and a refused file must leave an empty brush.
#include "objects/Brush.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/support/MaterialLibraryFake.h"
#include "windows/TextureDlg.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Sums into a volatile so the reads can't be optimised away. The bounds test is at(), which throws
// on an index past the end, and nothing here catches it, so the run ends there.
void Touch(const Brush& b)
{
    volatile float sum = 0.0f;
    for (int s = 0; s < b.curved_surface_count; s++) {
        const int n = b.curved_surface_vertex_count[s];
        // All four arrays must match the count before any index is followed: triangles are then
        // tried on the vertices and edges on the normals. A negative count turns into a huge
        // size_t and aborts too.
        if (b.curved_surface_vertices[s].size() != size_t(n) || b.curved_surface_normal[s].size() != size_t(n) ||
            b.curved_surface_uv[s].size() != size_t(n) || b.curved_surface_diffuse[s].size() != size_t(n))
            std::abort();
        for (const TRIANGLE& t : b.curved_surface_tri_indices[s])
            for (uint16_t i : t.i) sum = sum + b.curved_surface_vertices[s].at(i).x;
        for (const EDGE& e : b.curved_surface_edge_indices[s])
            for (uint16_t i : e.i) sum = sum + b.curved_surface_normal[s].at(i).y;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World scene;
    static CInterface controller;
    static TextureDlg textures;
    // The page outlives each input, so the material is added just once.
    if (textures.classes.empty()) bh_test::AddLibraryMaterial(textures, "walls", "stone");
    world = &scene;
    theInterface = &controller;
    controller.texture_dlg = &textures;

    std::string path = bh_fuzz::WriteInput(data, size, ".msh");
    if (path.empty()) return 0;
    // The range leaves out the string's terminator, so a zero is appended to this writable copy.
    std::vector<char> file(path.begin(), path.end());
    file.push_back(0);
    // Box, pivot, colour and segments start afresh for each view, so no pass sees another's
    // values.
    for (uint32_t view = 0; view < 4; view++) {
        _D3DVECTOR box[8] = {};
        _D3DVECTOR pivot(1.0f, 2.0f, 3.0f);
        _D3DCOLORVALUE color = {1.0f, 0.5f, 0.25f, 1.0f};
        uint32_t segments = 0;
        Brush b(BRUSH_CUSTOM, box, pivot, color, segments, view, nullptr, file.data(), nullptr, 0, 0.0f, nullptr);
        Touch(b);
        if (view == 0) {
            Brush copy(b);
            Touch(copy);
        }
    }
    return 0;
}
