// Builds a terrain segment from arbitrary parameters and height-map bytes, applies arbitrary modifier steps
// (smoothing committed after each), then welds the small ones into a physics mesh: no parameter may make a
// read outside the map or the grid, and a segment that is generated has only finite vertices.
//
// Input, little-endian: u8 map width - 1, u8 map height - 1; f32 units per pixel x, y; f32 extent x, -z;
// f32 top height; i16 detail; f32 map corner x, z; f32 segment corner x, z; u8 step count (modulo 8), then per step
// u8 type, u8 up, f32 radius, intensity, centre x, y, z. The bytes after the header serve both as the steps
// and as the map (cut or zero-padded to width x height).
#include "objects/Brush.h"
#include "objects/PhysicsData.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The weld compares every vertex with every point: keep the fuzzed meshes small enough for quick runs.
constexpr int MAX_WELDED_VERTICES = 1024;

struct Header {
    uint8_t sx = 0, sy = 0;
    float tpu_x = 0, tpu_y = 0, ts_sx = 0, ts_sy = 0, ts_h = 0;
    uint16_t detail = 0;
    _D3DVECTOR origin = {0, 0, 0}, start = {0, 0, 0};
};

bool ReadHeader(bh::ByteCursor& in, Header& h)
{
    return in.ReadU8(h.sx) && in.ReadU8(h.sy) && in.ReadF32(h.tpu_x) && in.ReadF32(h.tpu_y) && in.ReadF32(h.ts_sx) &&
           in.ReadF32(h.ts_sy) && in.ReadF32(h.ts_h) && in.ReadU16(h.detail) && in.ReadF32(h.origin.x) &&
           in.ReadF32(h.origin.z) && in.ReadF32(h.start.x) && in.ReadF32(h.start.z);
}

void ApplySteps(bh::ByteCursor& in, Brush& b)
{
    std::vector<float> field(2500);
    for (size_t k = 0; k < field.size(); k++) field[k] = float(k % 100) * 0.01f;
    uint8_t steps = 0;
    if (!in.ReadU8(steps)) return;
    for (int s = 0; s < steps % 8; s++) {  // a few steps: each one rebuilds the whole grid
        uint8_t type = 0, up = 0;
        TERRAIN_MODIFIER tm = {};
        _D3DVECTOR centre = {0, 0, 0};
        if (!in.ReadU8(type) || !in.ReadU8(up) || !in.ReadF32(tm.radius) || !in.ReadF32(tm.intensity) ||
            !in.ReadF32(centre.x) || !in.ReadF32(centre.y) || !in.ReadF32(centre.z))
            return;
        tm.type = type % 6;
        b.ModifyTerrain(centre, tm, up, field.data());
        b.UpdateTerrainHeights();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bh::ByteCursor in(data, size);
    Header h;
    if (!ReadHeader(in, h)) return 0;
    const int sx = int(h.sx) + 1, sy = int(h.sy) + 1;
    std::vector<uint8_t> steps_and_map(data + (size - in.Remaining()), data + size);
    // An exact-size map: a read one byte past it is caught.
    auto map = std::make_unique<unsigned char[]>(size_t(sx) * size_t(sy));
    std::memset(map.get(), 0, size_t(sx) * size_t(sy));
    std::copy_n(steps_and_map.begin(), std::min(steps_and_map.size(), size_t(sx) * size_t(sy)), map.get());

    Brush b;
    if (!b.GenerateTerrainSegment(map.get(), sx, sy, h.tpu_x, h.tpu_y, h.origin, h.start, h.ts_sx, h.ts_sy, h.ts_h,
                                  int(int16_t(h.detail))))
        return 0;
    for (const _D3DVECTOR& v : b.surface_vertices[0])
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) std::abort();
    bh::ByteCursor steps(steps_and_map.data(), steps_and_map.size());
    ApplySteps(steps, b);
    if (b.surface_vertex_count[0] <= MAX_WELDED_VERTICES) {
        b.surface_texture[0].index = 1;
        b.properties = BRUSH_PROP_DYNAMIC;
        volatile unsigned char ok = b.CheckPhysics();
        (void)ok;
        b.ComputePhysicsData(1);
    }
    return 0;
}
