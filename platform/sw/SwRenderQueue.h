#pragma once
// The clears and draws a device has been asked for but not yet run, drawn in square tiles of the target so
// that a tile's colour and depth stay in the caches while every command touching it runs, and so that
// several threads can draw at once. A flush first transforms and bins every draw (its primitives, each
// with the tiles its pixels may touch; consecutive small draws are dealt to the threads together as they
// come free, a large draw in pieces: its vertices in ranges, then its primitives in ranges), then runs the
// tiles (dealt likewise): each tile runs only the commands binned into it, in call order (the threads' bins
// of the tile merged), its clears cut to the tile and its draws' binned primitives drawn with the scissor
// cut to the tile. A pixel's bytes depend only on its own plane values (rules 6 and 10-15 of SwDevice.h)
// and on the commands before it in call order, so the target gets exactly the bytes one draw after another
// would give it, whatever the tiles, pieces and threads.
//
// A queue is flushed (its commands run and its held textures released) at every point where pixels can be
// seen or changed from outside: a lock, blit, flip or raw access (Bits, Depth, Stencil) of any surface,
// restoring or losing surfaces, EndScene, the device's statistics, a change of the thread count or tile
// size, and the destruction of its device. FlushAll flushes every queue with work. Everything but the
// drawing runs on the calling (user-interface) thread.
//
// Thread count: BH_SW_THREADS in the environment when it is a number from 1 to 64, otherwise
// std::thread::hardware_concurrency() (at most 64); SetThreadCount overrides both. One thread draws the
// tiles on the calling thread.

#include "platform/sw/SwRasterizer.h"
#include "platform/sw/SwTypes.h"
#include "platform/sw/SwVertexLayout.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace bh::sw {

class SwSurface;
struct SwGeometry;

// Clears rectangle `r` (inside the target) of the target and z-buffer as `flags` say.
void SwClearRect(SwSurface* target, SwSurface* zbuffer, const SwRect& r, uint32_t flags, uint32_t color, float z,
                 uint32_t stencil);

class SwRenderQueue {
public:
    // `pixels_written` receives the pixels stored by each flush. Neither pointer is owned.
    SwRenderQueue(SwSurface* target, uint64_t* pixels_written);
    ~SwRenderQueue();
    SwRenderQueue(const SwRenderQueue&) = delete;
    SwRenderQueue& operator=(const SwRenderQueue&) = delete;

    static uint32_t ThreadCount();
    // Runs job(0) .. job(count - 1), each once, on the drawing threads (the caller's among them), and returns
    // when all are done; with one thread they run in order on the caller's. For work of the drawing thread
    // that needs no device (a view's gathering of brushes); the jobs must not call into a device.
    static void RunJobs(size_t count, const std::function<void(size_t)>& job);
    // 0 returns to the environment's or the machine's count. Flushes every queue first.
    static void SetThreadCount(uint32_t count);
    static void FlushAll();
    // Tiles of `size` x `size` pixels, a power of two from 8 to 4096 (tests); 0 returns to the default, 64.
    // Flushes every queue first.
    static void SetTileSize(uint32_t size);
    static uint32_t TileSize();

    // Whether draws of this queue's device are queued (a target that no texture stage can sample).
    bool IsDeferred() const;

    // Records a draw: the state is resolved now by `front` (the device's rasterizer), vertices and indices are
    // copied, and the bound textures are held until the flush.
    void RecordDraw(SwRasterizer& front, const SwDrawState& state, uint32_t primitive, const SwVertexLayout& layout,
                    const uint8_t* vertices, uint32_t vertex_count, const uint16_t* indices, uint32_t index_count);
    // Records a clear of rectangles already cut to the viewport.
    void RecordClear(SwSurface* zbuffer, const std::vector<SwRect>& rects, uint32_t flags, uint32_t color, float z,
                     uint32_t stencil);
    void Flush();

private:
    struct Command {
        bool is_clear;
        uint32_t setup;  // index into setups
        uint32_t primitive;
        SwVertexLayout layout;
        size_t vertex_offset, index_offset;
        uint32_t vertex_count, index_count;
        bool has_indices;
        // Clears.
        SwSurface* zbuffer;
        size_t rect_offset;
        uint32_t rect_count, flags, color, stencil;
        float z;
    };
    // What a setup was resolved from; a draw with the same key reuses the last setup.
    struct Key {
        uint32_t render[SW_RS_COUNT];
        uint32_t stage[SW_STAGE_COUNT][SW_TSS_COUNT];
        SwSurface* textures[SW_STAGE_COUNT];
        SwSurface* zbuffer;
        SwMatrix world, view, projection;
        SwViewport viewport;
        bool is_transformed;
    };

    // What the threads bin: a whole command, or primitives first .. last - 1 of a large draw, which has its
    // own geometry (parts[part]) whose source is the draw's.
    static constexpr uint32_t NO_PART = UINT32_MAX;
    struct Piece {
        uint32_t command, first, last, part;
    };
    // Vertices first .. first + count - 1 of a large draw, fetched before its pieces are binned.
    struct VertexRange {
        uint32_t command, first, count;
    };
    // A binned primitive: piece `piece`'s primitive `primitive` (SwGeometry::primitives); for a clear, its
    // rectangle `primitive`.
    struct Entry {
        uint32_t piece, primitive;
    };
    // What each thread made of the draws it binned: per tile, its entries in call order.
    struct Bins {
        std::vector<std::vector<Entry>> tiles;
    };

    void MakeKey(const SwDrawState& state, const SwVertexLayout& layout, Key& key) const;
    void AddPiece(const Piece& piece, uint32_t primitives);
    SwGeometry& PieceGeometry(const Piece& piece);
    void FetchLarge(uint32_t thread);
    void BinLine(Bins& own, const SwGeometry& g, const SwRect& bounds, uint32_t piece, uint32_t index);
    void BinDraws(uint32_t thread);
    void DrawTiles(uint32_t thread);
    void RunFlush(uint32_t thread);
    void DrawTile(uint32_t thread, uint32_t tile);
    // Whether a draw's triangles may be drawn depth first and shaded afterwards: the colour each pixel gets
    // depends neither on the target nor on what else was drawn there.
    bool Deferrable(const Command& c) const;
    void MarkPending();

    SwSurface* target;
    uint64_t* pixels_written;
    std::vector<Command> commands;
    // Made as the commands are recorded: the pieces in call order, where each deal of pieces starts, the
    // large draws and their vertex ranges, and the number of pieces with a geometry of their own.
    std::vector<Piece> pieces;
    std::vector<uint32_t> deals;
    uint32_t deal_primitives = 0;  // in the last deal
    std::vector<uint32_t> large;
    std::vector<VertexRange> vertex_ranges;
    uint32_t part_count = 0;
    std::vector<std::unique_ptr<SwDrawSetup>> setups;
    std::vector<uint8_t> vertex_bytes;
    std::vector<uint16_t> index_data;
    std::vector<SwRect> rect_data;
    std::vector<SwSurface*> held;  // one reference each, released by the flush
    std::unique_ptr<Key> last_key, scratch_key;
    bool has_last_key = false;
    std::vector<std::unique_ptr<SwRasterizer>> lanes;  // one per thread
    // Flush state: the geometry of every draw command and of every piece with its own, each thread's bins,
    // the tile grid and the next vertex range, deal and tile to hand out.
    std::vector<std::unique_ptr<SwGeometry>> geometry, parts;
    std::vector<Bins> bins;
    uint32_t tile_shift = 0, tiles_x = 0, tiles_y = 0;
    std::atomic<uint32_t> next_draw{0}, next_deal{0}, next_tile{0};
    std::atomic<uint32_t> fetched{0}, binned{0};                 // vertex ranges and deals done
    uint32_t bin_count = 0;                                      // the threads of this flush: bins[0 .. bin_count - 1]
    std::vector<std::vector<uint32_t>> tile_order, tile_weight;  // per thread
    std::vector<uint64_t> lane_pixels;
    std::vector<std::vector<uint32_t>> deferred_scratch;  // per thread
};

}  // namespace bh::sw
