// Speed of the lighting: shadow segments per second through RayTraceFast on a generated level (one thread
// and every core), side by side with Embree 3 tracing the same triangles and segments with rtcOccluded1
// when it is installed, and whole lighting runs of the level with each method on 1 and all threads.
#include <benchmark/benchmark.h>

#include "bench/RoomsLevel.h"
#include "compiler/CompileDriver.h"
#include "compiler/Lighting.h"
#include "compiler/WorldSubdivide.h"
#include "entities/Entity.h"
#include "entities/EntityParser.h"
#include "foundation/CommonUtility.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "shell/ProjectFile.h"
#include "windows/TextureDlg.h"

#if BH_HAVE_EMBREE
#include <embree3/rtcore.h>
#endif

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int GRID = 24;          // GRID x GRID pillars of random height on a floor
constexpr int SEGMENTS = 200000;  // light-to-sample segments per pass

struct BenchLevel {
    BenchLevel()
    {
        theInterface = &controller;
        controller.write_settings_back = 0;  // a bench leaves the user's settings file alone
        scene = std::make_unique<World>();
        world = scene.get();
        subdivide = std::make_unique<WorldSubdivide>();
        ws = subdivide.get();
        std::mt19937 random(11);
        std::uniform_real_distribution<float> height(16.0f, 256.0f);
        AddBox({-32, -16, -32}, {GRID * 96.0f + 32, 0, GRID * 96.0f + 32});
        for (int i = 0; i < GRID * GRID; i++) {
            const float x = float(i % GRID) * 96.0f, z = float(i / GRID) * 96.0f;
            AddBox({x + 16, 0, z + 16}, {x + 64, height(random), z + 64});
        }
        for (int k = 0; k < 16; k++) AddLight({float(k % 4) * 600 + 300, 300, float(k / 4) * 600 + 300});
        ws->BuildOctalTree();
        for (int i = 0; i < scene->GetBrushCount(); i++) scene->GetBrush(i)->index = i;
        snapshot.Capture(*scene, ws);
        std::uniform_real_distribution<float> across(0.0f, GRID * 96.0f), up(200.0f, 400.0f);
        for (int s = 0; s < SEGMENTS; s++) {
            const _D3DVECTOR light(across(random), up(random), across(random));
            const _D3DVECTOR sample(across(random), 0.5f, across(random));
            segments.push_back({light, sample});
        }
    }
    ~BenchLevel()
    {
        ws = nullptr;
        world = nullptr;
        theInterface = nullptr;
    }
    // Makes this level's scene, controller and compile state the globals.
    void Install()
    {
        theInterface = &controller;
        world = scene.get();
        ws = subdivide.get();
    }
    void AddBox(_D3DVECTOR lo, _D3DVECTOR hi)
    {
        _D3DVECTOR box[8] = {{lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                             {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}};
        _D3DVECTOR pivot = (lo + hi) * 0.5f;
        _D3DCOLORVALUE color = {1, 1, 1, 1};
        uint32_t segs = 4;
        Brush* b = new Brush(BRUSH_BOX, box, pivot, color, segs, VIEW_TOP, nullptr, nullptr, nullptr, 0, 1.0f, nullptr);
        for (TEX_INFO& t : b->surface_texture) t.index = 1;
        scene->AddBrush(b);
        b->GenerateNewObjectID();
    }
    void AddLight(_D3DVECTOR p)
    {
        Entity* e = new Entity;
        e->SetStrType("POINT_LIGHT");
        e->SetPosition(p);
        auto param = [&](const char* name, EntityParameterType type) {
            EntityParameter par;
            par.name = CopyString(name);
            par.type = type;
            return par;
        };
        EntityParameter c = param("color", EPT_COLOR);
        c.p_color = {0, 1, 1, 1, 0};
        e->AddParameter(c, nullptr);
        for (const auto& [name, value] :
             {std::pair{"intensity", 1.0f}, std::pair{"range", 700.0f}, std::pair{"spotlight_angle", 45.0f}}) {
            EntityParameter f = param(name, EPT_FLOAT);
            f.p_float = value;
            e->AddParameter(f, nullptr);
        }
        for (const char* name : {"dynamic", "dynamic_lightmap", "spotlight_enable"}) {
            EntityParameter b = param(name, EPT_BOOL);
            b.p_bool = 0;
            e->AddParameter(b, nullptr);
        }
        scene->NewEntityCreated(e, 0);
    }

    CInterface controller;
    std::unique_ptr<World> scene;
    std::unique_ptr<WorldSubdivide> subdivide;
    LightingScene snapshot;
    std::vector<std::pair<_D3DVECTOR, _D3DVECTOR>> segments;
};

// The demo project loaded in a copy of the demo folder, under its own scene, controller and compile state.
struct DemoLevel {
    DemoLevel()
    {
        namespace fs = std::filesystem;
        folder = fs::temp_directory_path() / ("bh_lighting_bench_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::copy(fs::path(BH_SOURCE_DIR) / "demo", folder, fs::copy_options::recursive);
        previous = fs::current_path();
        fs::current_path(folder);
        theInterface = &controller;
        controller.write_settings_back = 0;
        controller.texture_dlg = &page;
        subdivide = std::make_unique<WorldSubdivide>();
        ws = subdivide.get();
        page.ParseTextures();
        world = nullptr;  // the load replaces (and deletes) the scene open before it
        EntityParser parser("Brackenhold\\entities.def");
        ProjectLoadContext context;
        context.materials = &page;
        context.entities = &parser;
        ProjectControllerState views;
        std::string error;
        loaded = LoadProjectFile("Brackenhold\\Projects\\demo.bhp", context, views, error);
        scene.reset(world);
    }
    void Install()
    {
        theInterface = &controller;
        world = scene.get();
        ws = subdivide.get();
    }
    ~DemoLevel()
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    CInterface controller;
    TextureDlg page;
    std::unique_ptr<WorldSubdivide> subdivide;
    std::unique_ptr<World> scene;
    std::filesystem::path folder, previous;
    bool loaded = false;
};

// One copy of the demo for every benchmark that uses it (the copy's folder is named by the process).
DemoLevel& Demo()
{
    static DemoLevel demo;
    return demo;
}

BenchLevel& Level()
{
    static BenchLevel level;
    return level;
}

// CPU time of the whole process (every thread), milliseconds.
double ProcessCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec) + double(u.ru_stime.tv_sec)) * 1e3 +
           (double(u.ru_utime.tv_usec) + double(u.ru_stime.tv_usec)) * 1e-3;
}

// Counts the CPU time of every thread between its making and Stop, beside the real time: on a machine shared
// with other work, cpu / (real x threads) tells how much of the cores the run had, so the speed-up it would
// have on free cores can be told from what the machine gave.
struct CpuClock {
    explicit CpuClock(benchmark::State& state) : state(state) {}
    void Start() { start = ProcessCpuMs(), wall = std::chrono::steady_clock::now(); }
    void Stop()
    {
        cpu += ProcessCpuMs() - start;
        real += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
    }
    void Report(int threads)
    {
        const double runs = double(std::max<int64_t>(state.iterations(), 1));
        state.counters["cpu_ms"] = cpu / runs;
        state.counters["busy"] = real > 0.0 ? cpu / (real * threads) : 0.0;
    }
    benchmark::State& state;
    double start = 0.0, cpu = 0.0, real = 0.0;
    std::chrono::steady_clock::time_point wall;
};

int Cores()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// Traces every segment on `threads` threads; the blocked count.
int TraceAll(const LightingScene& s, const std::vector<std::pair<_D3DVECTOR, _D3DVECTOR>>& segments, int threads)
{
    std::atomic<int> blocked{0};
    auto run = [&](int t) {
        SeeThroughHits hits;
        ShadowScratch leaves;
        int mine = 0;
        for (size_t k = size_t(t); k < segments.size(); k += size_t(threads)) {
            const auto& [a, b] = segments[k];
            mine += s.RayTraceFast(b, a, b - a, hits, leaves) ? 1 : 0;
        }
        blocked += mine;
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; t++) pool.emplace_back(run, t);
    run(0);
    for (std::thread& t : pool) t.join();
    return blocked.load();
}

void BM_ShadowSegmentsRayTraceFast(benchmark::State& state)
{
    BenchLevel& level = Level();
    level.Install();
    const int threads = state.range(0) ? Cores() : 1;
    int blocked = 0;
    for (auto _ : state) blocked = TraceAll(level.snapshot, level.segments, threads);
    state.SetItemsProcessed(int64_t(state.iterations()) * SEGMENTS);
    state.counters["threads"] = threads;
    state.counters["blocked"] = blocked;
    state.counters["triangles"] = double(level.snapshot.triangles.size());
}
BENCHMARK(BM_ShadowSegmentsRayTraceFast)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

#if BH_HAVE_EMBREE
void BM_ShadowSegmentsEmbree(benchmark::State& state)
{
    BenchLevel& level = Level();
    const int threads = state.range(0) ? Cores() : 1;
    RTCDevice device = rtcNewDevice(nullptr);
    RTCScene rtc = rtcNewScene(device);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    const std::vector<ShadowTriangle>& tris = level.snapshot.triangles;
    float* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
        geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), 3 * tris.size()));
    unsigned* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
        geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), tris.size()));
    for (size_t k = 0; k < tris.size(); k++) {
        const _D3DVECTOR p[3] = {tris[k].p0, tris[k].p1, tris[k].p2};
        for (int c = 0; c < 3; c++) {
            vertices[9 * k + 3 * c] = p[c].x, vertices[9 * k + 3 * c + 1] = p[c].y,
                                 vertices[9 * k + 3 * c + 2] = p[c].z;
            indices[3 * k + c] = unsigned(3 * k + c);
        }
    }
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(rtc, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(rtc);
    int blocked = 0;
    for (auto _ : state) {
        std::atomic<int> total{0};
        auto run = [&](int t) {
            RTCIntersectContext context;
            rtcInitIntersectContext(&context);
            int mine = 0;
            for (size_t k = size_t(t); k < level.segments.size(); k += size_t(threads)) {
                const auto& [a, b] = level.segments[k];
                RTCRay ray{};
                ray.org_x = a.x, ray.org_y = a.y, ray.org_z = a.z;
                ray.dir_x = b.x - a.x, ray.dir_y = b.y - a.y, ray.dir_z = b.z - a.z;
                ray.tnear = 0.0f, ray.tfar = 1.0f;
                ray.mask = 0xFFFFFFFF;
                rtcOccluded1(rtc, &context, &ray);
                mine += ray.tfar < 0.0f ? 1 : 0;
            }
            total += mine;
        };
        std::vector<std::thread> pool;
        for (int t = 1; t < threads; t++) pool.emplace_back(run, t);
        run(0);
        for (std::thread& t : pool) t.join();
        blocked = total.load();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SEGMENTS);
    state.counters["threads"] = threads;
    state.counters["blocked"] = blocked;
    rtcReleaseScene(rtc);
    rtcReleaseDevice(device);
}
BENCHMARK(BM_ShadowSegmentsEmbree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// A whole lighting run of the level (method 0, 1 or 2 at the finest detail with smooth shadows) on one
// thread or every core.
void BM_LightingRun(benchmark::State& state)
{
    BenchLevel& level = Level();
    level.Install();
    const int method = int(state.range(0));
    lighting_thread_count = state.range(1) ? Cores() : 1;
    CpuClock clock(state);
    for (auto _ : state) {
        clock.Start();
        level.scene->CalculateLightmaps(2, 1, method);
        clock.Stop();
    }
    clock.Report(lighting_thread_count);
    state.counters["threads"] = lighting_thread_count;
    state.counters["pages"] = level.scene->lightmap_count;
    lighting_thread_count = 0;
}
// Methods 0, 1 and 2, each on one thread and on every core, one run each.
void MethodsAndThreads(benchmark::internal::Benchmark* b)
{
    for (int method = 0; method <= 2; method++) b->Args({method, 0})->Args({method, 1});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}
BENCHMARK(BM_LightingRun)->Apply(MethodsAndThreads);

// The demo level (a copy of demo/ as the game folder): the lighting stage of its compile with each method
// on every core, after its octal tree, as the compile runs it.
void BM_DemoLevelLighting(benchmark::State& state)
{
    DemoLevel& demo = Demo();
    demo.Install();
    if (!demo.loaded) {
        state.SkipWithError("the demo level did not load");
        return;
    }
    lighting_thread_count = state.range(1) ? Cores() : 1;
    CpuClock clock(state);
    for (auto _ : state) {
        ws->BuildOctalTree();
        clock.Start();
        world->CalculateLightmaps(theInterface->lightmap_detail, theInterface->smooth_shadows, int(state.range(0)));
        clock.Stop();
    }
    clock.Report(lighting_thread_count);
    state.counters["threads"] = lighting_thread_count;
    state.counters["pages"] = world->lightmap_count;
    lighting_thread_count = 0;
}
BENCHMARK(BM_DemoLevelLighting)->Apply(MethodsAndThreads);

// The whole compile of the demo level (CInterface::Compile with every stage, the map written into the
// copy's "Maps") with each method, its lighting on one thread or on every core.
void BM_DemoLevelCompile(benchmark::State& state)
{
    DemoLevel& demo = Demo();
    demo.Install();
    if (!demo.loaded) return state.SkipWithError("the demo level did not load");
    if (!bh_bench::StartRenderer()) return state.SkipWithError("no device");
    const bool all_cores = state.range(1) != 0;
    lighting_thread_count = all_cores ? Cores() : 1;
    theInterface->lighting_method = int(state.range(0));
    theInterface->write_settings_back = 0;
    bkp_before_compile = 0;
    for (auto _ : state) {
        theInterface->Compile();
        if (GetLastCompileResult() != COMPILE_SUCCEEDED) {
            state.SkipWithError("compile failed");
            break;
        }
    }
    state.counters["threads"] = lighting_thread_count;
    state.counters["pages"] = world->lightmap_count;
    lighting_thread_count = 0;
    gxRelease();
}
BENCHMARK(BM_DemoLevelCompile)->Apply(MethodsAndThreads);

}  // namespace
