// The lighting stage of a compile: light lists, the run over every brush on every core, the reset of a
// stopped run and the scene's material questions of the lighting.
#include "compiler/Lighting.h"
#include "compiler/LightingReport.h"

#include "compiler/ProgressDlg.h"
#include "compiler/WorldSubdivide.h"
#include "entities/Entity.h"
#include "objects/Brush.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "shell/Log.h"
#include "windows/TextureDlg.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

int lighting_thread_count = 0;

namespace {

bool IsCompilerBrush(const Brush& b)
{
    return b.type == BRUSH_PORTAL || b.type == BRUSH_CUSTOM || b.type == BRUSH_OCCLUDER;
}

// The box a light can reach: a cube of its range, or for a spot light the box of its apex and four points
// of its end disc.
void InfluenceBox(const LightEntity& l, _D3DVECTOR& min, _D3DVECTOR& max)
{
    const float r = l.range;
    const _D3DVECTOR p = l.position;
    if (!l.spotlight) {
        min = p - _D3DVECTOR(r), max = p + _D3DVECTOR(r);
        return;
    }
    const _D3DVECTOR d = l.spotlight_direction;
    const float w = r * std::tan(l.spotlight_angle * 0.5f * 0.017453292f);
    const _D3DVECTOR e = d * r;
    const _D3DVECTOR u(-d.z, 0.0f, d.x);
    const float length = Magnitude(u);
    _D3DVECTOR su(1.0f, 0.0f, 0.0f), sv(0.0f, 0.0f, 1.0f);
    if (length > 0.00001f) {
        su = u / length;
        sv = CrossProduct(d, su);
    }
    const _D3DVECTOR points[5] = {_D3DVECTOR(0.0f), e + su * w, e - su * w, e + sv * w, e - sv * w};
    min = max = points[0];
    for (const _D3DVECTOR& q : points) {
        min.x = std::min(min.x, q.x), min.y = std::min(min.y, q.y), min.z = std::min(min.z, q.z);
        max.x = std::max(max.x, q.x), max.y = std::max(max.y, q.y), max.z = std::max(max.z, q.z);
    }
    min = min + p, max = max + p;
}

int WorkerCount()
{
    if (lighting_thread_count > 0) return lighting_thread_count;
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// The surfaces of brush b the progress bar counts.
int ProgressUnits(const Brush& b)
{
    return b.surface_count + (b.type == BRUSH_CUSTOM ? 0 : b.curved_surface_count);
}

// The threads of the process's lighting runs: made when a run first needs them and kept, parked, between
// runs. Starting fifteen threads for every run and ending them after it cost milliseconds of a run that takes
// tens (each start maps a stack while the first workers already fault in their arrays, and the run waited for
// the last thread to end). The run's snapshot is kept with them too (`scene`), so that the next run captures
// into arrays whose room the process already has. One run at a time (the compile's).
class LightingThreads {
public:
    using Job = std::function<void(int)>;
    struct Run {
        Job job;
        int wanted = 0;
        int running = 0;  // under the threads' lock
    };

    static LightingThreads& Get()
    {
        static LightingThreads threads;
        return threads;
    }

    // Starts job(k) for k = 0..count-1, each on a thread of its own; Wait(run) waits for them. A thread
    // still busy with an earlier run's job takes the newest run's when it is done; one that has not taken an
    // earlier run by then passes over it, which only a run nobody waits for may see (the shared steps: their
    // caller does every item left).
    std::shared_ptr<Run> Start(int count, Job job)
    {
        auto run = std::make_shared<Run>();
        run->job = std::move(job);
        run->wanted = count;
        run->running = count;
        {
            std::lock_guard<std::mutex> lock(mutex);
            while (int(pool.size()) < count) {
                const int k = int(pool.size());
                pool.emplace_back([this, k, seen = generation] { Loop(k, seen); });
            }
            current = run;
            generation++;
        }
        wake.notify_all();
        return run;
    }

    // Waits until every job of the run has returned. Nothing else may start meanwhile.
    void Wait(const std::shared_ptr<Run>& run)
    {
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [&] { return run->running == 0; });
    }

    ~LightingThreads()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        wake.notify_all();
        for (std::thread& t : pool) t.join();
    }

    // The snapshot of the last run, captured anew by the next.
    LightingScene scene;

private:
    LightingThreads() = default;

    void Loop(int k, uint64_t seen)
    {
        for (;;) {
            std::shared_ptr<Run> run;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return quit || generation != seen; });
                if (quit) return;
                seen = generation;
                if (k >= current->wanted) continue;
                run = current;
            }
            run->job(k);
            std::lock_guard<std::mutex> lock(mutex);
            if (--run->running == 0) finished.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake, finished;
    std::vector<std::thread> pool;
    std::shared_ptr<Run> current;
    uint64_t generation = 0;
    bool quit = false;
};

// The box a listed light can reach.
struct ListedLight {
    int index;
    _D3DVECTOR min, max;
};

std::vector<ListedLight> ListedLights(const LightingScene& lights)
{
    std::vector<ListedLight> listed;
    for (size_t l = 0; l < lights.entities.size(); l++) {
        const LightEntity& light = lights.entities[l];
        if (!light.IsListed()) continue;
        ListedLight out{int(l), {}, {}};
        InfluenceBox(light, out.min, out.max);
        listed.push_back(out);
    }
    return listed;
}

// The brush's light list: the listed lights whose box touches the brush's box, in entity order.
void ListLights(Brush& b, const std::vector<ListedLight>& lights)
{
    b.light_list.ClearList();
    const _D3DVECTOR* bb = b.bbox;
    for (const ListedLight& l : lights)
        if (bb[1].x >= l.min.x && bb[1].y >= l.min.y && bb[1].z >= l.min.z && bb[7].x <= l.max.x &&
            bb[7].y <= l.max.y && bb[7].z <= l.max.z)
            b.light_list.AddItem(l.index);
}

// Lights the brushes on `threads` workers; the user-interface thread reports each brush in array order
// and stops the workers when the stop button was pressed. False when stopped.
bool LightBrushes(World& scene, const LightingScene& snapshot, LightmapStore& store, int detail, unsigned char smooth,
                  int method)
{
    const int n = scene.GetBrushCount();
    store.brushes.assign(size_t(n), BrushLightmaps{});
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<char> done(size_t(n), 0);
    // The brush the user-interface thread waits for (under `mutex`): only its worker wakes it, which then
    // reports every brush done by then without sleeping.
    int awaited = -1;
    const int threads = std::min(WorkerCount(), std::max(n, 1));
    LightingRowBoard board(threads, stop);
    const std::vector<ListedLight> listed = ListedLights(snapshot);
    const LightingThreads::Job worker = [&](int) {
        LightingWork work(snapshot);
        work.board = &board;
        for (;;) {
            // Rows of another worker's large map come before a brush of one's own.
            if (board.HelpOnce(work)) continue;
            const int i = next.fetch_add(1);
            if (i >= n || stop.load()) {
                board.BrushesAllTaken();
                break;
            }
            Brush& b = *scene.GetBrush(i);
            ListLights(b, listed);
            // Portals and occluders show no lightmap and are never paged.
            if (b.type != BRUSH_PORTAL && b.type != BRUSH_OCCLUDER) {
                work.out = &store.brushes[size_t(i)];
                b.CalculateLightmap(detail, smooth, method, i, work);
                work.out->log = std::move(work.shadow.log);
                work.shadow.log.clear();
            }
            bool wake = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                done[size_t(i)] = 1;
                wake = i == awaited;
            }
            if (wake) cv.notify_one();
        }
        board.HelpToTheEnd(work);
    };
    LightingThreads& pool = LightingThreads::Get();
    const std::shared_ptr<LightingThreads::Run> run = pool.Start(threads, worker);
    bool stopped = false;
    for (int i = 0; i < n && !stopped; i++) {
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex);
            awaited = i;
            if (cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return done[size_t(i)] != 0; })) break;
            lock.unlock();
            if (LightingPumpAndTestStop()) {
                stopped = true;
                break;
            }
        }
        if (stopped) break;
        for (const std::string& line : store.brushes[size_t(i)].log) LOG("%s", line.c_str());
        LightingIncrementProgress(ProgressUnits(*scene.GetBrush(i)));
        stopped = LightingPumpAndTestStop();
    }
    stop.store(true);
    pool.Wait(run);
    return !stopped;
}

}  // namespace

void LightingForEach(int count, const std::function<void(int)>& each)
{
    const int threads = std::min(WorkerCount(), count);
    if (threads <= 1) {
        for (int k = 0; k < count; k++) each(k);
        return;
    }
    // A thread of the pool may wake after the caller has returned: it then finds no item left and never
    // touches `each`, and what it does touch it shares.
    struct Shared {
        std::atomic<int> next{0}, done{0};
        std::mutex mutex;
        std::condition_variable all_done;
    };
    const auto shared = std::make_shared<Shared>();
    const auto run = [shared, count, &each] {
        for (int k; (k = shared->next.fetch_add(1)) < count;) {
            each(k);
            if (shared->done.fetch_add(1) + 1 == count) {
                std::lock_guard<std::mutex> lock(shared->mutex);
                shared->all_done.notify_all();
            }
        }
    };
    LightingThreads::Get().Start(threads - 1, [run](int) { run(); });
    run();
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->all_done.wait(lock, [&] { return shared->done.load() == count; });
}

void LightingAfterRun(std::function<void()> job)
{
    LightingThreads::Get().Start(1, [job = std::move(job)](int) { job(); });
}

namespace {

const char* MethodText(int method)
{
    switch (method) {
        case 0:
            return "Clearing Lightmaps...  ";
        case 1:
            return "Illuminating Lightmaps...";
        case 2:
            return "Raytracing Lightmaps... ";
        default:
            return nullptr;
    }
}

}  // namespace

void World::ComputeLightRange(int /*voxel_size*/)
{
    const LightingClock clock;
    LightingAddText("Calculating Light Range...");
    LightingInitProgress(entity_count);
    for (int i = 0; i < entity_count; i++) LightingIncrementProgress(1);
    LightingTimeLine("\t", clock);
}

void World::CreateLightBrushList()
{
    LightingScene lights;
    lights.CaptureLights(*this);
    const std::vector<ListedLight> listed = ListedLights(lights);
    for (int i = 0; i < brush_count; i++) ListLights(*brush[i], listed);
}

unsigned char World::CalculateLightmaps(int detail, unsigned char smooth, int method)
{
    const LightingClock clock;
    LightingAddText(MethodText(method));
    gxTDestroyAll(8);
    // The old pages' textures are gone: nothing may bind their handles any more.
    lightmap_index.clear();
    int total = 0;
    for (int x = 0; x < brush_count; x++) {
        Brush& b = *brush[x];
        if (IsCompilerBrush(b)) continue;
        for (LIGHTMAP_INFO& info : b.surface_lightmap_info) info.lightmap = 0;
        for (LIGHTMAP_INFO& info : b.curved_surface_lightmap_info) info.lightmap = 0;
        // The dynamic records of the last run name its pages; this run makes its own.
        for (size_t s = 0; s < b.dynamic_lightmap_info.size(); s++) b.dynamic_lightmap_info[s].clear();
        std::fill(b.dynamic_lightmap_count.begin(), b.dynamic_lightmap_count.end(), 0);
        for (size_t s = 0; s < b.curved_dynamic_lightmap_info.size(); s++) b.curved_dynamic_lightmap_info[s].clear();
        std::fill(b.curved_dynamic_lightmap_count.begin(), b.curved_dynamic_lightmap_count.end(), 0);
        b.ChangeCurveDetail(0);
        b.index = x;
        total += b.surface_count + b.curved_surface_count;
    }
    SmoothTerrainEdgeNormals();
    LightingInitProgress(total);
    lightmaps.clear();
    lightmap_count = 0;

    // Each brush's light list is made by the worker that lights it. The snapshot is kept with the threads
    // until the next run captures into it again: its arrays' room is then already the process's, where
    // fresh arrays of that size (megabytes of triangles and of the walk's blocks) are faulted in again.
    LightingScene& snapshot = LightingThreads::Get().scene;
    snapshot.Capture(*this, ws);
    LightmapStore store;
    if (!LightBrushes(*this, snapshot, store, detail, smooth, method)) return 0;
    LightingTimeLine("\t", clock);

    LightingAddText("Paging Lightmaps...");
    BatchLightmaps(store);
    for (int i = 0; i < brush_count; i++) {
        brush[i]->ChangeCurveDetail(curve_detail);
        if (LightingPumpAndTestStop()) return 0;
    }
    render_mode = 2;
    return 1;
}

void World::ResetLightmaps()
{
    for (int x = 0; x < brush_count; x++) {
        Brush& b = *brush[x];
        if (IsCompilerBrush(b)) continue;
        for (LIGHTMAP_INFO& info : b.surface_lightmap_info) info.lightmap = 0;
        for (LIGHTMAP_INFO& info : b.curved_surface_lightmap_info) info.lightmap = 0;
        for (size_t s = 0; s < b.dynamic_lightmap_info.size(); s++) b.dynamic_lightmap_info[s].clear();
        std::fill(b.dynamic_lightmap_count.begin(), b.dynamic_lightmap_count.end(), 0);
        for (size_t s = 0; s < b.curved_dynamic_lightmap_info.size(); s++) b.curved_dynamic_lightmap_info[s].clear();
        std::fill(b.curved_dynamic_lightmap_count.begin(), b.curved_dynamic_lightmap_count.end(), 0);
    }
    lightmaps.clear();
    lightmap_index.clear();
    lightmap_count = 0;
}

namespace {

TextureDlg* Library()
{
    return theInterface ? theInterface->texture_dlg : nullptr;
}

}  // namespace

unsigned char World::IsLightIllumination(int index)
{
    if (index < 0 || index >= MAX_MATERIALS || !Library()) return 0;
    return Library()->IsLightIllumination(material_class[index], material_name[index]) ? 1 : 0;
}

float World::GetAmbientIntensity(int index)
{
    if (index < 0 || index >= MAX_MATERIALS || !Library()) return 1.0f;
    return Library()->GetAmbientIntensity(material_class[index], material_name[index]);
}

COLOR World::GetSelfIllumination(int index)
{
    if (index < 0 || index >= MAX_MATERIALS || !Library()) return COLOR{0, 0.0f, 0.0f, 0.0f, 0.0f};
    return Library()->GetSelfIllumination(material_class[index], material_name[index]);
}

// ---------------------------------------------------------------------------------------------------------
// Reports to the compile (progress window, stop button, cells)

void LightingAddText(const char* text)
{
    if (progress_dlg && text) progress_dlg->AddText(text);
}

void LightingInitProgress(int n)
{
    if (progress_dlg) progress_dlg->InitProgress(n);
}

void LightingIncrementProgress(int n)
{
    if (progress_dlg && n > 0) progress_dlg->IncrementProgress(n);
}

bool LightingPumpAndTestStop()
{
    if (ws)
        ws->CheckMessages();
    else if (progress_dlg)
        progress_dlg->PumpMessages();
    return progress_dlg && progress_dlg->CompilationCancelled();
}

void LightingTimeLine(const char* tabs, const LightingClock& clock)
{
    const uint32_t seconds = clock.ElapsedMs() / 1000;
    const uint32_t hours = seconds / 3600, minutes = (seconds - hours * 3600) / 60;
    char line[64];
    std::snprintf(line, sizeof line, "%s-> [%02uh %02um %02us]\r\n", tabs, hours, minutes,
                  seconds - hours * 3600 - minutes * 60);
    LightingAddText(line);
}

int LightingCell(int brush_index)
{
    return ws ? ws->GetBrushCell(brush_index) : -1;
}
