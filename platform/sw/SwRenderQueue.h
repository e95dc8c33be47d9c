#pragma once
// The clears and draws a device has been asked for but not yet run, so that several threads can run them
// together, each over its own rows of the target (rows dealt round robin in groups of 8). Every worker runs
// every queued command in call order over its rows, and a pixel's bytes depend only on its own plane values
// (rules 6 and 10-15 of SwDevice.h), so the target gets exactly the bytes one thread would give it.
//
// A queue is flushed (its commands run and its held textures released) at every point where pixels can be
// seen or changed from outside: a lock, blit, flip or raw access (Bits, Depth, Stencil) of any surface,
// restoring or losing surfaces, EndScene, the device's statistics, a change of the thread count, and the
// destruction of its device. FlushAll flushes every queue with work. Everything but the rows' work runs on
// the calling (user-interface) thread.
//
// Thread count: BH_SW_THREADS in the environment when it is a number from 1 to 64, otherwise
// std::thread::hardware_concurrency() (at most 64); SetThreadCount overrides both. One thread runs every
// draw at once, as it is called, without a queue.

#include "platform/sw/SwRasterizer.h"
#include "platform/sw/SwTypes.h"
#include "platform/sw/SwVertexLayout.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bh::sw {

class SwSurface;

// Clears rectangle `r` (inside the target) of the target and z-buffer as `flags` say, touching only the rows
// of band `band` of `bands`.
void SwClearRect(SwSurface* target, SwSurface* zbuffer, const SwRect& r, uint32_t flags, uint32_t color, float z,
                 uint32_t stencil, uint32_t band = 0, uint32_t bands = 1);

class SwRenderQueue {
public:
    // `pixels_written` receives the pixels stored by each flush. Neither pointer is owned.
    SwRenderQueue(SwSurface* target, uint64_t* pixels_written);
    ~SwRenderQueue();
    SwRenderQueue(const SwRenderQueue&) = delete;
    SwRenderQueue& operator=(const SwRenderQueue&) = delete;

    static uint32_t ThreadCount();
    // 0 returns to the environment's or the machine's count. Flushes every queue first.
    static void SetThreadCount(uint32_t count);
    static void FlushAll();

    // Whether draws of this queue's device are queued (more than one thread and a target that no texture
    // stage can sample).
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

    void MakeKey(const SwDrawState& state, const SwVertexLayout& layout, Key& key) const;
    void RunBand(uint32_t band, uint32_t bands, uint64_t* pixels);
    void MarkPending();

    SwSurface* target;
    uint64_t* pixels_written;
    std::vector<Command> commands;
    std::vector<std::unique_ptr<SwDrawSetup>> setups;
    std::vector<uint8_t> vertex_bytes;
    std::vector<uint16_t> index_data;
    std::vector<SwRect> rect_data;
    std::vector<SwSurface*> held;  // one reference each, released by the flush
    std::unique_ptr<Key> last_key, scratch_key;
    bool has_last_key = false;
    std::vector<std::unique_ptr<SwRasterizer>> lanes;  // one per band
};

}  // namespace bh::sw
