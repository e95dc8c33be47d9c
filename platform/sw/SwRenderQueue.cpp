#include "platform/sw/SwRenderQueue.h"

#include "platform/sw/SwRasterizerImpl.h"
#include "platform/sw/SwSurface.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace bh::sw {

namespace {

constexpr uint32_t MAX_THREADS = 64;

// Threads that each run a job with their number and wait for the next; number 0 runs on the caller. A job
// takes its work from shared counters until none is left, so the caller's own run of it ends only when all
// of the work has been taken: Run then waits only for the threads still inside the job, and a thread that
// wakes after that (a busy machine may keep it off its core for a while) finds the job closed and goes back
// to waiting instead of holding up the frame.
class WorkerPool {
public:
    explicit WorkerPool(uint32_t count) : size(count)
    {
        for (uint32_t i = 1; i < count; ++i) threads.emplace_back([this, i] { Work(i); });
    }
    ~WorkerPool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& t : threads) t.join();
    }
    uint32_t Size() const { return size; }

    void Run(const std::function<void(uint32_t)>& job)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            current = &job;
            open = true;
            ++generation;
        }
        wake.notify_all();
        job(0);
        std::unique_lock<std::mutex> lock(mutex);
        open = false;
        done.wait(lock, [this] { return inside == 0; });
        current = nullptr;
    }

private:
    void Work(uint32_t thread)
    {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || generation != seen; });
            if (stopping) return;
            seen = generation;
            if (!open) continue;
            const std::function<void(uint32_t)>* job = current;
            ++inside;
            lock.unlock();
            (*job)(thread);
            lock.lock();
            if (--inside == 0) done.notify_one();
        }
    }

    uint32_t size;
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable wake, done;
    const std::function<void(uint32_t)>* current = nullptr;
    bool open = false;    // whether threads that wake may still join the current job
    uint32_t inside = 0;  // threads running the current job
    uint64_t generation = 0;
    bool stopping = false;
};

uint32_t EnvironmentThreads()
{
    const char* text = std::getenv("BH_SW_THREADS");
    if (text && *text) {
        char* end = nullptr;
        long n = std::strtol(text, &end, 10);
        if (end && *end == '\0' && n >= 1 && n <= long(MAX_THREADS)) return uint32_t(n);
    }
    uint32_t n = std::thread::hardware_concurrency();
    return std::clamp<uint32_t>(n, 1, MAX_THREADS);
}

uint32_t thread_override = 0;
constexpr uint32_t DEFAULT_TILE_SHIFT = 6;
uint32_t tile_shift_override = 0;
std::vector<SwRenderQueue*> pending;  // queues with commands
std::unique_ptr<WorkerPool> pool;

WorkerPool& Pool(uint32_t count)
{
    if (!pool || pool->Size() != count) {
        pool.reset();
        pool = std::make_unique<WorkerPool>(count);
    }
    return *pool;
}

void ClearRows(SwSurface* target, SwSurface* zbuffer, const SwRect& r, uint32_t flags, uint32_t stored, float z,
               uint32_t stencil)
{
    // Rows are filled from a block of the colour, as bytes (a padded pitch may leave them unaligned).
    constexpr int32_t BLOCK = 64;
    uint32_t block[BLOCK];
    std::fill(block, block + BLOCK, stored);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        if (flags & SW_CLEAR_TARGET) {
            uint8_t* row = target->RawBits() + size_t(y) * size_t(target->Pitch());
            for (int32_t x = r.left; x < r.right; x += BLOCK)
                std::memcpy(row + size_t(x) * 4, block, sizeof(uint32_t) * size_t(std::min(BLOCK, r.right - x)));
        }
        size_t base = size_t(y) * target->Width();
        if (flags & SW_CLEAR_ZBUFFER)
            std::fill(zbuffer->RawDepth() + base + r.left, zbuffer->RawDepth() + base + r.right, z);
        if (flags & SW_CLEAR_STENCIL)
            std::fill(zbuffer->RawStencil() + base + r.left, zbuffer->RawStencil() + base + r.right, uint8_t(stencil));
    }
}

}  // namespace

void SwClearRect(SwSurface* target, SwSurface* zbuffer, const SwRect& r, uint32_t flags, uint32_t color, float z,
                 uint32_t stencil)
{
    // X8R8G8B8 targets keep 0xFF in the top byte (see the blending rule).
    uint32_t stored = target->Format().masks[3] ? color : (color | 0xFF000000u);
    ClearRows(target, zbuffer, r, flags, stored, z, stencil);
}

SwRenderQueue::SwRenderQueue(SwSurface* target_in, uint64_t* pixels_written_in)
    : target(target_in),
      pixels_written(pixels_written_in),
      last_key(std::make_unique<Key>()),
      scratch_key(std::make_unique<Key>())
{
    // Keys are compared as whole bytes with memcmp (RecordDraw), padding included: MakeKey assigns every
    // member but never the padding between them, so both keys start zeroed here and their padding stays 0.
    std::memset(static_cast<void*>(last_key.get()), 0, sizeof(Key));
    std::memset(static_cast<void*>(scratch_key.get()), 0, sizeof(Key));
}

SwRenderQueue::~SwRenderQueue()
{
    Flush();
}

uint32_t SwRenderQueue::ThreadCount()
{
    static const uint32_t from_environment = EnvironmentThreads();
    return thread_override ? thread_override : from_environment;
}

void SwRenderQueue::SetThreadCount(uint32_t count)
{
    FlushAll();
    thread_override = std::min(count, MAX_THREADS);
}

void SwRenderQueue::SetTileSize(uint32_t size)
{
    FlushAll();
    tile_shift_override = 0;
    for (uint32_t shift = 3; shift <= 12; ++shift)
        if (size == (1u << shift)) tile_shift_override = shift;
}

uint32_t SwRenderQueue::TileSize()
{
    return 1u << (tile_shift_override ? tile_shift_override : DEFAULT_TILE_SHIFT);
}

void SwRenderQueue::FlushAll()
{
    while (!pending.empty()) pending.back()->Flush();
}

bool SwRenderQueue::IsDeferred() const
{
    return (target->Caps().caps & SW_CAPS_TEXTURE) == 0;
}

void SwRenderQueue::MarkPending()
{
    if (commands.empty()) pending.push_back(this);
}

void SwRenderQueue::MakeKey(const SwDrawState& state, const SwVertexLayout& layout, Key& key) const
{
    std::memcpy(key.render, state.render, sizeof(key.render));
    std::memcpy(key.stage, state.stage, sizeof(key.stage));
    for (uint32_t s = 0; s < SW_STAGE_COUNT; ++s) key.textures[s] = state.textures[s];
    key.zbuffer = state.zbuffer;
    key.world = state.world;
    key.view = state.view;
    key.projection = state.projection;
    key.viewport = state.viewport;
    key.is_transformed = layout.is_transformed;
}

void SwRenderQueue::RecordDraw(SwRasterizer& front, const SwDrawState& state, uint32_t primitive,
                               const SwVertexLayout& layout, const uint8_t* vertices, uint32_t vertex_count,
                               const uint16_t* indices, uint32_t index_count)
{
    std::unique_ptr<Key>& key = scratch_key;
    MakeKey(state, layout, *key);
    // Byte equality relies on the zeroed padding of both keys (see the constructor). It is conservative for
    // floats: equal bytes are equal values; -0 against 0 only costs a new setup.
    if (!has_last_key || std::memcmp(key.get(), last_key.get(), sizeof(Key)) != 0) {
        setups.push_back(front.Prepare(state, layout));
        for (uint32_t s = 0; s < SW_STAGE_COUNT; ++s)
            if (state.textures[s]) {
                state.textures[s]->AddRef();
                held.push_back(state.textures[s]);
            }
        std::swap(last_key, scratch_key);
        has_last_key = true;
    }
    MarkPending();
    Command c{};
    c.is_clear = false;
    c.setup = uint32_t(setups.size() - 1);
    c.primitive = primitive;
    c.layout = layout;
    c.vertex_offset = vertex_bytes.size();
    c.vertex_count = vertex_count;
    vertex_bytes.insert(vertex_bytes.end(), vertices, vertices + size_t(vertex_count) * layout.size);
    c.has_indices = indices != nullptr;
    c.index_offset = index_data.size();
    c.index_count = index_count;
    if (indices) index_data.insert(index_data.end(), indices, indices + index_count);
    commands.push_back(c);
}

void SwRenderQueue::RecordClear(SwSurface* zbuffer, const std::vector<SwRect>& rects, uint32_t flags, uint32_t color,
                                float z, uint32_t stencil)
{
    MarkPending();
    Command c{};
    c.is_clear = true;
    c.zbuffer = zbuffer;
    c.rect_offset = rect_data.size();
    c.rect_count = uint32_t(rects.size());
    rect_data.insert(rect_data.end(), rects.begin(), rects.end());
    c.flags = flags;
    c.color = color;
    c.z = z;
    c.stencil = stencil;
    commands.push_back(c);
}

void SwRenderQueue::BinDraws(uint32_t thread)
{
    SwRasterizer& lane = *lanes[thread];
    Bins& own = bins[thread];
    for (;;) {
        const uint32_t at = next_draw.fetch_add(1, std::memory_order_relaxed);
        if (at >= commands.size()) return;
        const Command& c = commands[at];
        if (c.is_clear) continue;
        binned_by[at] = thread;
        SwGeometry& g = *geometry[at];
        const uint16_t* indices = c.has_indices ? index_data.data() + c.index_offset : nullptr;
        lane.Bin(*setups[c.setup], c.primitive, c.layout, vertex_bytes.data() + c.vertex_offset, c.vertex_count,
                 indices, c.index_count, g);
        for (uint32_t p = 0; p < uint32_t(g.primitives.size()); ++p) {
            const SwRect& b = g.bounds[p];
            const uint32_t x0 = uint32_t(b.left) >> tile_shift, x1 = uint32_t(b.right - 1) >> tile_shift;
            const uint32_t y0 = uint32_t(b.top) >> tile_shift, y1 = uint32_t(b.bottom - 1) >> tile_shift;
            for (uint32_t ty = y0; ty <= y1; ++ty)
                for (uint32_t tx = x0; tx <= x1; ++tx) own.tiles[ty * tiles_x + tx].push_back(Entry{at, p});
        }
    }
}

void SwRenderQueue::DrawTile(uint32_t thread, uint32_t tile)
{
    SwRasterizer& lane = *lanes[thread];
    const uint32_t tx = tile % tiles_x, ty = tile / tiles_x;
    const SwRect area{int32_t(tx << tile_shift), int32_t(ty << tile_shift),
                      int32_t(std::min(target->Width(), (tx + 1) << tile_shift)),
                      int32_t(std::min(target->Height(), (ty + 1) << tile_shift))};
    // Each thread's entries for this tile are in call order: one read position per thread.
    size_t cursor[MAX_THREADS] = {};
    uint64_t stored = 0;
    // Runs of opaque triangle draws are drawn in two passes, depth first, so that each pixel is shaded once
    // (SwRasterizer::BeginVisibility); `deferred` holds the draws of the open run.
    std::vector<uint32_t>& deferred = deferred_scratch[thread];
    deferred.clear();
    bool open = false;
    auto shade_deferred = [&] {
        if (!open) return;
        for (uint32_t at : deferred) {
            const Command& c = commands[at];
            lane.BeginTile(*setups[c.setup], *geometry[at], area);
            lane.ShadeVisible(at);
            lane.EndTile();
        }
        lane.EndVisibility();
        deferred.clear();
        open = false;
    };
    for (uint32_t at = 0; at < uint32_t(commands.size()); ++at) {
        const Command& c = commands[at];
        if (c.is_clear) {
            shade_deferred();
            for (uint32_t i = 0; i < c.rect_count; ++i) {
                const SwRect& r = rect_data[c.rect_offset + i];
                const SwRect cut{std::max(r.left, area.left), std::max(r.top, area.top), std::min(r.right, area.right),
                                 std::min(r.bottom, area.bottom)};
                if (cut.left < cut.right && cut.top < cut.bottom)
                    SwClearRect(target, c.zbuffer, cut, c.flags, c.color, c.z, c.stencil);
            }
            continue;
        }
        const std::vector<Entry>& list = bins[binned_by[at]].tiles[tile];
        size_t& k = cursor[binned_by[at]];
        if (k >= list.size() || list[k].command != at) continue;
        const bool defer = Deferrable(c);
        if (!defer) {
            shade_deferred();
        } else if (!open) {
            lane.BeginVisibility(area);
            open = true;
        }
        lane.BeginTile(*setups[c.setup], *geometry[at], area);
        if (defer) {
            lane.SetVisibilityTag(at);
            deferred.push_back(at);
        }
        for (; k < list.size() && list[k].command == at; ++k) lane.DrawBinned(c.primitive, list[k].primitive);
        stored += lane.EndTile();
    }
    shade_deferred();
    lane_pixels[thread] += stored;
}

bool SwRenderQueue::Deferrable(const Command& c) const
{
    const SwPipelineConfig& cfg = setups[c.setup]->cfg;
    const bool triangles =
        c.primitive == SW_PT_TRIANGLELIST || c.primitive == SW_PT_TRIANGLESTRIP || c.primitive == SW_PT_TRIANGLEFAN;
    // Worth a second pass only where shading a pixel costs more than finding it again: textured draws.
    bool samples = false;
    for (uint32_t s = 0; s < cfg.stage_count; ++s)
        samples = samples || (cfg.stages[s].samples && cfg.stages[s].has_texture);
    return triangles && samples && cfg.path != SwCodePath::PLAIN && !cfg.blend && !cfg.alpha_test;
}

void SwRenderQueue::DrawTiles(uint32_t thread)
{
    const uint32_t count = tiles_x * tiles_y;
    for (;;) {
        const uint32_t tile = next_tile.fetch_add(1, std::memory_order_relaxed);
        if (tile >= count) return;
        DrawTile(thread, tile);
    }
}

void SwRenderQueue::Flush()
{
    if (commands.empty()) return;
    pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
    const uint32_t threads = std::max<uint32_t>(1, ThreadCount());
    while (lanes.size() < threads) lanes.push_back(std::make_unique<SwRasterizer>());
    for (std::unique_ptr<SwRasterizer>& lane : lanes) lane->ForgetSetup();
    while (geometry.size() < commands.size()) geometry.push_back(std::make_unique<SwGeometry>());
    binned_by.assign(commands.size(), 0);
    tile_shift = uint32_t(std::countr_zero(TileSize()));
    tiles_x = (target->Width() + (1u << tile_shift) - 1) >> tile_shift;
    tiles_y = (target->Height() + (1u << tile_shift) - 1) >> tile_shift;
    if (bins.size() < threads) bins.resize(threads);
    for (uint32_t t = 0; t < threads; ++t) {
        bins[t].tiles.resize(size_t(tiles_x) * tiles_y);
        for (std::vector<Entry>& list : bins[t].tiles) list.clear();
    }
    next_draw.store(0);
    next_tile.store(0);
    lane_pixels.assign(threads, 0);
    deferred_scratch.resize(std::max<size_t>(deferred_scratch.size(), threads));
    if (threads == 1) {
        BinDraws(0);
        DrawTiles(0);
    } else {
        WorkerPool& workers = Pool(threads);
        workers.Run([this](uint32_t thread) { BinDraws(thread); });
        workers.Run([this](uint32_t thread) { DrawTiles(thread); });
    }
    for (uint64_t p : lane_pixels) *pixels_written += p;
    commands.clear();
    setups.clear();
    vertex_bytes.clear();
    index_data.clear();
    rect_data.clear();
    has_last_key = false;
    for (SwSurface* texture : held) SwRelease(texture);
    held.clear();
}

}  // namespace bh::sw
