// Whole-scene editing on a 10,000-brush scene: select all, move and undo; delete half; clone 1,000.
#include <benchmark/benchmark.h>

#include "scene/UndoAction.h"
#include "scene/World.h"
#include "shell/Interface.h"

#include <memory>

namespace {

constexpr int SCENE_BRUSHES = 10000;
constexpr int CLONED = 1000;

// A scene of `count` boxes on a grid, under the globals, with a controller.
struct BenchScene {
    explicit BenchScene(int count)
    {
        theInterface = &controller;
        scene = std::make_unique<World>();
        world = scene.get();
        for (int i = 0; i < count; i++) AddBox(i);
    }
    ~BenchScene()
    {
        scene.reset();
        world = nullptr;
        theInterface = nullptr;
    }
    void AddBox(int i)
    {
        const float x = float(i % 100) * 32.0f, z = float(i / 100) * 32.0f;
        _D3DVECTOR box[8] = {{x, 16, z + 16}, {x + 16, 16, z + 16}, {x + 16, 16, z}, {x, 16, z},
                             {x, 0, z + 16},  {x + 16, 0, z + 16},  {x + 16, 0, z},  {x, 0, z}};
        _D3DVECTOR pivot = {x + 8, 8, z + 8};
        _D3DCOLORVALUE color = {1, 1, 1, 1};
        uint32_t segments = 4;
        Brush* b =
            new Brush(BRUSH_BOX, box, pivot, color, segments, VIEW_TOP, nullptr, nullptr, nullptr, 0, 1.0f, nullptr);
        scene->AddBrush(b);
        b->GenerateNewObjectID();
    }
    CInterface controller;
    std::unique_ptr<World> scene;
};

// Select all, move by one grid step, record the move as the controller does, undo it.
void BM_SelectAllMoveUndo(benchmark::State& state)
{
    BenchScene s(SCENE_BRUSHES);
    for (auto _ : state) {
        s.scene->SelectAll();
        const _D3DVECTOR delta = {8, 0, 0};
        s.scene->MoveBrush(delta);
        CUndoActionMove* action = new CUndoActionMove(-delta);
        s.scene->AddSelectionToUndo(action);
        s.scene->AddUndoAction(action);
        s.scene->Undo();
        s.scene->ClearSelection();
        benchmark::DoNotOptimize(s.scene->GetBrush(0)->bbox[0].x);
    }
}
BENCHMARK(BM_SelectAllMoveUndo)->Unit(benchmark::kMillisecond);

// Delete every other brush of the scene (5,000), with two groups a brush, each group half deleted.
void BM_DeleteHalf(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<BenchScene>(SCENE_BRUSHES);
        for (int i = 0; i + 3 < SCENE_BRUSHES; i += 4) {
            Selection* b = new Selection;
            for (int k = 0; k < 4; k++) b->AddItem(i + k);
            s->scene->AddGroup(b, new Selection);
        }
        for (int i = 0; i < SCENE_BRUSHES; i += 2) {
            s->scene->brush_selection.AddItem(i);
            s->scene->GetBrush(i)->is_selected = 1;
        }
        state.ResumeTiming();
        s->scene->DeleteSelection();
        benchmark::DoNotOptimize(s->scene->GetBrushCount());
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteHalf)->Unit(benchmark::kMillisecond);

// Clone 1,000 selected brushes of the scene; the copies are deleted again outside the timing.
void BM_Clone1000(benchmark::State& state)
{
    BenchScene s(SCENE_BRUSHES);
    for (auto _ : state) {
        state.PauseTiming();
        s.scene->ClearSelection();
        for (int i = 0; i < CLONED; i++) {
            s.scene->brush_selection.AddItem(i * 7);
            s.scene->GetBrush(i * 7)->is_selected = 1;
        }
        state.ResumeTiming();
        s.scene->Clone();
        state.PauseTiming();
        s.scene->DeleteSelection();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Clone1000)->Unit(benchmark::kMillisecond);

}  // namespace
