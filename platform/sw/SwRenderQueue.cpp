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
// A draw of more vertices or primitives than these is binned in pieces of them, spread over the threads.
constexpr uint32_t VERTEX_PIECE = 4096;
constexpr uint32_t PRIMITIVE_PIECE = 2048;
// Consecutive small draws are dealt to a thread together, up to this many primitives (or draws).
constexpr uint32_t DEAL_PRIMITIVES = 2048;
constexpr uint32_t DEAL_DRAWS = 64;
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

void SwRenderQueue::RunJobs(size_t count, const std::function<void(size_t)>& job)
{
    const uint32_t threads = std::max<uint32_t>(1, ThreadCount());
    if (threads == 1 || count <= 1) {
        for (size_t i = 0; i < count; ++i) job(i);
        return;
    }
    std::atomic<size_t> next{0};
    Pool(threads).Run([&](uint32_t) {
        for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) job(i);
    });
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
    const uint32_t at = uint32_t(commands.size());
    commands.push_back(c);
    const uint32_t count = SwRasterizer::PrimitiveCount(primitive, indices ? index_count : vertex_count);
    if (vertex_count <= VERTEX_PIECE && count <= PRIMITIVE_PIECE) {
        AddPiece(Piece{at, 0, count, NO_PART}, count);
        return;
    }
    large.push_back(at);
    for (uint32_t first = 0; first < vertex_count; first += VERTEX_PIECE)
        vertex_ranges.push_back(VertexRange{at, first, std::min(VERTEX_PIECE, vertex_count - first)});
    for (uint32_t first = 0; first < count; first += PRIMITIVE_PIECE)
        AddPiece(Piece{at, first, std::min(count, first + PRIMITIVE_PIECE), part_count++}, PRIMITIVE_PIECE);
}

void SwRenderQueue::AddPiece(const Piece& piece, uint32_t primitives)
{
    // A piece starts a new deal when the open one is full.
    if (deals.empty() || deal_primitives + primitives > DEAL_PRIMITIVES ||
        uint32_t(pieces.size()) - deals.back() >= DEAL_DRAWS) {
        deals.push_back(uint32_t(pieces.size()));
        deal_primitives = 0;
    }
    deal_primitives += primitives + 1;
    pieces.push_back(piece);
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
    const uint32_t at = uint32_t(commands.size());
    commands.push_back(c);
    AddPiece(Piece{at, 0, 0, NO_PART}, c.rect_count);
}

void SwRenderQueue::FetchLarge(uint32_t thread)
{
    SwRasterizer& lane = *lanes[thread];
    for (;;) {
        const uint32_t at = next_draw.fetch_add(1, std::memory_order_relaxed);
        if (at >= vertex_ranges.size()) return;
        const VertexRange& r = vertex_ranges[at];
        const Command& c = commands[r.command];
        lane.FetchVertices(*setups[c.setup], c.layout, vertex_bytes.data() + c.vertex_offset, r.first, r.count,
                           *geometry[r.command]);
        fetched.fetch_add(1, std::memory_order_release);
    }
}

void SwRenderQueue::BinDraws(uint32_t thread)
{
    SwRasterizer& lane = *lanes[thread];
    Bins& own = bins[thread];
    auto bin_rect = [&](const SwRect& b, uint32_t at, uint32_t index) {
        const uint32_t x0 = uint32_t(b.left) >> tile_shift, x1 = uint32_t(b.right - 1) >> tile_shift;
        const uint32_t y0 = uint32_t(b.top) >> tile_shift, y1 = uint32_t(b.bottom - 1) >> tile_shift;
        for (uint32_t ty = y0; ty <= y1; ++ty)
            for (uint32_t tx = x0; tx <= x1; ++tx) own.tiles[ty * tiles_x + tx].push_back(Entry{at, index});
    };
    const uint32_t deal_count = uint32_t(deals.size());
    for (;;) {
        const uint32_t deal = next_deal.fetch_add(1, std::memory_order_relaxed);
        if (deal >= deal_count) return;
        const uint32_t end = deal + 1 < deal_count ? deals[deal + 1] : uint32_t(pieces.size());
        for (uint32_t at = deals[deal]; at < end; ++at) {
            const Piece& piece = pieces[at];
            const Command& c = commands[piece.command];
            if (c.is_clear) {
                // Each rectangle goes to the tiles it covers, as entries of the clear in call order.
                const SwRect whole{0, 0, int32_t(target->Width()), int32_t(target->Height())};
                for (uint32_t i = 0; i < c.rect_count; ++i) {
                    const SwRect& r = rect_data[c.rect_offset + i];
                    const SwRect cut{std::max(r.left, whole.left), std::max(r.top, whole.top),
                                     std::min(r.right, whole.right), std::min(r.bottom, whole.bottom)};
                    if (cut.left < cut.right && cut.top < cut.bottom) bin_rect(cut, at, i);
                }
                continue;
            }
            SwGeometry& g = PieceGeometry(piece);
            const uint16_t* indices = c.has_indices ? index_data.data() + c.index_offset : nullptr;
            if (piece.part == NO_PART)
                lane.Bin(*setups[c.setup], c.primitive, c.layout, vertex_bytes.data() + c.vertex_offset, c.vertex_count,
                         indices, c.index_count, g);
            else
                lane.BinPiece(*setups[c.setup], c.primitive, c.vertex_count, indices, c.index_count, piece.first,
                              piece.last, g);
            const bool lines = c.primitive == SW_PT_LINELIST || c.primitive == SW_PT_LINESTRIP;
            for (uint32_t p = 0; p < uint32_t(g.primitives.size()); ++p) {
                const SwRect& b = g.bounds[p];
                const bool one_row = (uint32_t(b.top) >> tile_shift) == (uint32_t(b.bottom - 1) >> tile_shift);
                const bool one_column = (uint32_t(b.left) >> tile_shift) == (uint32_t(b.right - 1) >> tile_shift);
                if (lines && !one_row && !one_column)
                    BinLine(own, g, b, at, p);
                else
                    bin_rect(b, at, p);
            }
        }
        binned.fetch_add(1, std::memory_order_release);
    }
}

// A line that crosses tile rows and columns goes only to the tiles its pixels fall in: per tile of its major
// axis, the minor tiles between the minor pixels at the two ends of its stretch there (its pixels' minor
// coordinate only moves one way), inside its bounds.
void SwRenderQueue::BinLine(Bins& own, const SwGeometry& g, const SwRect& b, uint32_t piece, uint32_t index)
{
    const SwBinnedPrimitive& p = g.primitives[index];
    const SwLineWalk walk(g.Screen(p.a), g.Screen(p.b));
    const int64_t major_lo = walk.x_major ? b.left : b.top, major_hi = (walk.x_major ? b.right : b.bottom) - 1;
    const int64_t minor_lo = walk.x_major ? b.top : b.left, minor_hi = (walk.x_major ? b.bottom : b.right) - 1;
    const int64_t c_lo = std::max(walk.c_first, major_lo), c_hi = std::min(walk.c_last, major_hi);
    const int64_t size = int64_t(1) << tile_shift;
    for (int64_t from = c_lo; from <= c_hi;) {
        const int64_t to = std::min(c_hi, ((from >> tile_shift) + 1) * size - 1);
        const int64_t n_from = walk.Minor(from), n_to = walk.Minor(to);
        const int64_t n_lo = std::max(minor_lo, std::min(n_from, n_to)),
                      n_hi = std::min(minor_hi, std::max(n_from, n_to));
        const uint32_t m = uint32_t(from >> tile_shift);
        for (int64_t n = n_lo >> tile_shift; n_lo <= n_hi && n <= (n_hi >> tile_shift); ++n) {
            const uint32_t tx = walk.x_major ? m : uint32_t(n), ty = walk.x_major ? uint32_t(n) : m;
            own.tiles[ty * tiles_x + tx].push_back(Entry{piece, index});
        }
        from = to + 1;
    }
}

SwGeometry& SwRenderQueue::PieceGeometry(const Piece& piece)
{
    return piece.part == NO_PART ? *geometry[piece.command] : *parts[piece.part];
}

void SwRenderQueue::DrawTile(uint32_t thread, uint32_t tile)
{
    SwRasterizer& lane = *lanes[thread];
    const uint32_t tx = tile % tiles_x, ty = tile / tiles_x;
    const SwRect area{int32_t(tx << tile_shift), int32_t(ty << tile_shift),
                      int32_t(std::min(target->Width(), (tx + 1) << tile_shift)),
                      int32_t(std::min(target->Height(), (ty + 1) << tile_shift))};
    // Only the pieces with entries here are run. Each thread's entries for this tile are in call order, so
    // merging the threads' lists by piece gives the tile's commands in call order.
    struct Cursor {
        const Entry* at;
        const Entry* end;
    };
    Cursor cursors[MAX_THREADS];
    uint32_t live = 0;
    for (uint32_t t = 0; t < bin_count; ++t) {
        const std::vector<Entry>& list = bins[t].tiles[tile];
        if (!list.empty()) cursors[live++] = Cursor{list.data(), list.data() + list.size()};
    }
    uint64_t stored = 0;
    // Runs of opaque triangle draws are drawn in two passes, depth first, so that each pixel is shaded once
    // (SwRasterizer::BeginVisibility); `deferred` holds the draws of the open run.
    std::vector<uint32_t>& deferred = deferred_scratch[thread];
    deferred.clear();
    bool open = false;
    auto shade_deferred = [&] {
        if (!open) return;
        for (uint32_t at : deferred) {
            const Piece& piece = pieces[at];
            lane.BeginTile(*setups[commands[piece.command].setup], PieceGeometry(piece), area);
            lane.ShadeVisible(at);
            lane.EndTile();
        }
        lane.EndVisibility();
        deferred.clear();
        open = false;
    };
    while (live > 0) {
        // The list whose next piece comes first; it runs that piece's entries.
        uint32_t pick = 0;
        for (uint32_t t = 1; t < live; ++t)
            if (cursors[t].at->piece < cursors[pick].at->piece) pick = t;
        Cursor& cur = cursors[pick];
        const uint32_t at = cur.at->piece;
        const Piece& piece = pieces[at];
        const Command& c = commands[piece.command];
        if (c.is_clear) {
            shade_deferred();
            for (; cur.at != cur.end && cur.at->piece == at; ++cur.at) {
                const SwRect& r = rect_data[c.rect_offset + cur.at->primitive];
                const SwRect cut{std::max(r.left, area.left), std::max(r.top, area.top), std::min(r.right, area.right),
                                 std::min(r.bottom, area.bottom)};
                if (cut.left < cut.right && cut.top < cut.bottom)
                    SwClearRect(target, c.zbuffer, cut, c.flags, c.color, c.z, c.stencil);
            }
        } else {
            const bool defer = Deferrable(c);
            if (!defer) {
                shade_deferred();
            } else if (!open) {
                lane.BeginVisibility(area);
                open = true;
            }
            lane.BeginTile(*setups[c.setup], PieceGeometry(piece), area);
            if (defer) {
                lane.SetVisibilityTag(at);
                deferred.push_back(at);
            }
            for (; cur.at != cur.end && cur.at->piece == at; ++cur.at) lane.DrawBinned(c.primitive, cur.at->primitive);
            stored += lane.EndTile();
        }
        if (cur.at == cur.end) cursors[pick] = cursors[--live];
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
    // With several threads the tiles with the most entries go first, so that the last tiles dealt out are
    // short ones and no thread is left with a long tile after the others have run out; every thread works
    // the order out alike. One thread keeps the rows in order (neighbouring tiles share texels in the caches).
    const uint32_t count = tiles_x * tiles_y;
    std::vector<uint32_t>& order = tile_order[thread];
    order.resize(count);
    for (uint32_t tile = 0; tile < count; ++tile) order[tile] = tile;
    if (bin_count > 1) {
        std::vector<uint32_t>& weight = tile_weight[thread];
        weight.assign(count, 0);
        for (uint32_t t = 0; t < bin_count; ++t)
            for (uint32_t tile = 0; tile < count; ++tile) weight[tile] += uint32_t(bins[t].tiles[tile].size());
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return weight[a] > weight[b]; });
    }
    for (;;) {
        const uint32_t at = next_tile.fetch_add(1, std::memory_order_relaxed);
        if (at >= count) return;
        DrawTile(thread, order[at]);
    }
}

void SwRenderQueue::RunFlush(uint32_t thread)
{
    // The three steps in one job: a thread that runs out of work in a step waits for the others to finish
    // theirs (the work it waits for is under way on threads already inside the job).
    auto wait_for = [](const std::atomic<uint32_t>& done, size_t total) {
        while (done.load(std::memory_order_acquire) < total) std::this_thread::yield();
    };
    FetchLarge(thread);
    wait_for(fetched, vertex_ranges.size());
    BinDraws(thread);
    wait_for(binned, deals.size());
    DrawTiles(thread);
}

void SwRenderQueue::Flush()
{
    if (commands.empty()) return;
    pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
    const uint32_t threads = std::max<uint32_t>(1, ThreadCount());
    while (lanes.size() < threads) lanes.push_back(std::make_unique<SwRasterizer>());
    for (std::unique_ptr<SwRasterizer>& lane : lanes) lane->ForgetSetup();
    while (geometry.size() < commands.size()) geometry.push_back(std::make_unique<SwGeometry>());
    while (parts.size() < part_count) parts.push_back(std::make_unique<SwGeometry>());
    // The vertices of large draws are fetched in ranges into room made for them here; their pieces read them.
    for (uint32_t at : large) {
        geometry[at]->source = nullptr;
        geometry[at]->SizeVertices(commands[at].vertex_count);
    }
    for (const Piece& piece : pieces)
        if (piece.part != NO_PART) parts[piece.part]->source = geometry[piece.command].get();
    tile_shift = uint32_t(std::countr_zero(TileSize()));
    tiles_x = (target->Width() + (1u << tile_shift) - 1) >> tile_shift;
    tiles_y = (target->Height() + (1u << tile_shift) - 1) >> tile_shift;
    if (bins.size() < threads) bins.resize(threads);
    bin_count = threads;
    for (uint32_t t = 0; t < threads; ++t) {
        bins[t].tiles.resize(size_t(tiles_x) * tiles_y);
        for (std::vector<Entry>& list : bins[t].tiles) list.clear();
    }
    next_draw.store(0);
    next_deal.store(0);
    next_tile.store(0);
    fetched.store(0);
    binned.store(0);
    if (tile_order.size() < threads) tile_order.resize(threads), tile_weight.resize(threads);
    lane_pixels.assign(threads, 0);
    deferred_scratch.resize(std::max<size_t>(deferred_scratch.size(), threads));
    if (threads == 1)
        RunFlush(0);
    else
        Pool(threads).Run([this](uint32_t thread) { RunFlush(thread); });
    for (uint64_t p : lane_pixels) *pixels_written += p;
    commands.clear();
    pieces.clear();
    deals.clear();
    large.clear();
    vertex_ranges.clear();
    part_count = 0;
    setups.clear();
    vertex_bytes.clear();
    index_data.clear();
    rect_data.clear();
    has_last_key = false;
    for (SwSurface* texture : held) SwRelease(texture);
    held.clear();
}

}  // namespace bh::sw
