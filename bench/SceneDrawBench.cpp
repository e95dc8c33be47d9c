// Drawing the four views of a 10,000-brush scene into the software device, wire and solid, as one redraw of
// the editor does: the three flat views in wire and the perspective view in solid (or wire in mode 0).
#include <benchmark/benchmark.h>

#include "objects/Brush.h"
#include "platform/sw/SwDevice.h"
#include "platform/sw/SwSystem.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/Interface.h"

#include <cstring>
#include <memory>

namespace {

// Walks each driver's list of devices and returns the first whose name matches exactly, or null
// when none does.
GX_D3DDevice* FindDevice(const char* name)
{
    for (GX_DDDevice* dd = gxGetRootDevice(); dd; dd = dd->next)
        for (GX_D3DDevice* d3d = dd->devices; d3d; d3d = d3d->next)
            if (std::strcmp(d3d->name, name) == 0) return d3d;
    return nullptr;
}

// 100 x 100 boxes of 16 units on a 24-unit grid in the plane y = 0, every tenth one a portal.
void FillScene(World& scene)
{
    _D3DCOLORVALUE color = {0.8f, 0.6f, 0.4f, 1.0f};
    for (int i = 0; i < 10000; i++) {
        // The grid spans x from -1200 to 1192 and z from 50 to 2442, box widths included: i = 205
        // gives x = 5 * 24 - 1200 = -1080 and z = 2 * 24 + 50 = 98.
        const float x = float(i % 100) * 24.0f - 1200.0f, z = float(i / 100) * 24.0f + 50.0f;
        _D3DVECTOR box[8] = {{x, 16, z + 16}, {x + 16, 16, z + 16}, {x + 16, 16, z}, {x, 16, z},
                             {x, 0, z + 16},  {x + 16, 0, z + 16},  {x + 16, 0, z},  {x, 0, z}};
        _D3DVECTOR pivot(x + 8, 8, z + 8);
        uint32_t segments = 4;
        auto* b = new Brush(i % 10 == 9 ? BRUSH_PORTAL : BRUSH_BOX, box, pivot, color, segments, VIEW_TOP, nullptr,
                            nullptr, nullptr, 0, 1.0f, nullptr);
        // 200 brushes are selected, none of them a portal, since a multiple of 50 never ends in 9.
        b->is_selected = i % 50 == 0;
        scene.AddBrush(b);
        // The loop counter serves as the brush index, which holds only because the scene was empty
        // at the start.
        if (b->is_selected) scene.brush_selection.AddItem(i);
    }
}

// gxMCurrent picks the matrix that the calls after it change, so each one must precede its own
// settings. The world matrix is left current for the drawing that follows.
void SetView(int view)
{
    gxMCurrent(GXM_WORLD);
    gxMSetIdentity();
    gxMCurrent(GXM_VIEW);
    gxMSetIdentity();
    if (view == VIEW_PERSPECTIVE) {
        gxMViewTo(D3DVECTOR(0, 300, -200), D3DVECTOR(0, 0, 600), D3DVECTOR(0, 1, 0), 0.0f);
        gxMCurrent(GXM_PROJ);
        gxMSetIdentity();
        gxMProj(3.14159265f / 2, -1.0f, 1.0f, 5000.0f);
    } else {
        gxMCurrent(GXM_PROJ);
        // Scales x and y by 1/1400 and drops z, with w fixed at 1, so there is no perspective. The
        // grid's x range lands at about -0.86 to 0.85, inside the clip range of -1 to 1.
        gxMSet(D3DMATRIX(1.0f / 1400, 0, 0, 0, 0, 1.0f / 1400, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1));
    }
    gxMUpdate();
    gxMCurrent(GXM_WORLD);
}

void BM_DrawFourViews(benchmark::State& state)
{
    bh::sw::SwSystem::Get().Reset();
    gxInit(7);
    GX_D3DDevice* d3d = FindDevice("Direct3D T&L HAL");
    if (!d3d) {
        state.SkipWithError("no device");
        return;
    }
    gxiSetRenderer(d3d->top, d3d);
    gxSetMode(1024, 768, 32, 32, 0, 0, 1);
    gxvTryRestore = 1;
    auto controller = std::make_unique<CInterface>();
    auto scene = std::make_unique<World>();
    theInterface = controller.get();
    world = scene.get();
    FillScene(*scene);
    scene->render_mode = int(state.range(0));
    for (auto _ : state) {
        // One iteration covers all four views, so the reported time is that of a whole redraw.
        for (int view = 0; view < 4; view++) {
            gxBeginFrame();
            SetView(view);
            scene->RenderBrushes(uint32_t(view));
            gxvD3DDevice->EndScene();
        }
    }
    state.SetLabel(state.range(0) ? "perspective solid" : "perspective wire");
    // The scene is destroyed while the controller and the renderer still exist; only then are the
    // renderer and the software machine shut down.
    world = nullptr;
    scene.reset();
    theInterface = nullptr;
    gxEnd(0);
    gxRelease();
    bh::sw::SwSystem::Get().Reset();
}
BENCHMARK(BM_DrawFourViews)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
