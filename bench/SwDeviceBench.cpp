// Speed of the software device at 1920 x 1080: a textured, two-stage (texture times lightmap) perspective
// view of a large generated level, and a wire view of many lines. Reports milliseconds per frame and
// megapixels stored per second.
#include "SwBenchTarget.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace bh::sw;

constexpr uint32_t W = 1920, H = 1080;

// Handed to the device as raw memory, so the field order must follow FVF_LIT: position, colour,
// then two pairs of texture coordinates, 32 bytes with no padding.
struct LitVertex {  // XYZ | DIFFUSE | TEX2
    float x, y, z;
    uint32_t diffuse;
    float u0, v0, u1, v1;
};
constexpr uint32_t FVF_LIT = SW_FVF_XYZ | SW_FVF_DIFFUSE | (2u << SW_FVF_TEXCOUNT_SHIFT);

struct LineVertex {
    float x, y, z;
    uint32_t diffuse;
};

// Adds the two textures to the target. The derived destructor runs first, so they are released
// before the base lets go of the device and the DirectDraw object that made them.
struct Rig : SwBenchTarget {
    SwSurface* texture = nullptr;
    SwSurface* lightmap = nullptr;

    Rig() : SwBenchTarget(W, H)
    {
        // Nine levels are the full chain for 256, halving down to 1. The lightmap has the top
        // level only.
        texture = MakeTexture(256, 9, 1);
        lightmap = MakeTexture(256, 1, 2);
    }

    ~Rig()
    {
        SwRelease(texture);
        SwRelease(lightmap);
    }

    // Creates a 32-bit texture and fills it with noise from a fixed seed, so every run samples the
    // same texels. The caller owns the returned reference.
    SwSurface* MakeTexture(uint32_t size, uint32_t levels, uint32_t seed)
    {
        SwSurfaceDesc desc{};
        desc.flags = SW_SD_CAPS | SW_SD_WIDTH | SW_SD_HEIGHT | SW_SD_PIXELFORMAT | SW_SD_MIPMAPCOUNT;
        desc.caps.caps = SW_CAPS_TEXTURE | SW_CAPS_MIPMAP | SW_CAPS_COMPLEX;
        desc.width = desc.height = size;
        desc.mipmap_count = levels;
        desc.format = SwFormatX8R8G8B8();
        SwSurface* t = nullptr;
        ddraw->CreateSurface(desc, &t);
        std::mt19937 random(seed);
        // Every level gets noise of its own rather than a reduced copy of the one above.
        for (SwSurface* level = t; level; level = level->NextLevel()) {
            SwSurfaceDesc locked{};
            level->Lock(nullptr, &locked, SW_LOCK_WRITEONLY);
            // Rows are found through the pitch, which may be larger than width * 4. Each byte
            // falls in 128 to 255, so multiplying texture by lightmap never goes near black.
            for (uint32_t y = 0; y < locked.height; ++y)
                for (uint32_t x = 0; x < locked.width * 4; ++x)
                    locked.bits[size_t(y) * size_t(locked.pitch) + x] = uint8_t(128 + (random() & 127));
            level->Unlock(nullptr);
        }
        return t;
    }
};

SwMatrix Perspective(float fov, float aspect, float zn, float zf)
{
    // fov is the horizontal angle and aspect is height over width: at 90 degrees c is 1, and
    // 1080/1920 gives _22 = 1.78. Since w is the view depth, q maps zn to 0 and zf to 1 after the
    // division.
    float c = std::cos(fov / 2) / std::sin(fov / 2), q = zf / (zf - zn);
    SwMatrix m{};
    m._11 = c, m._22 = c / aspect, m._33 = q, m._34 = 1, m._43 = -q * zn;
    return m;
}

// Camera at (ex, ey, ez) turned by `yaw` about the vertical axis (looking along +z at yaw 0).
SwMatrix View(float ex, float ey, float ez, float yaw)
{
    // (dx, dz) is the direction of view on the ground. The last row subtracts the eye's own
    // coordinates along the turned axes, so the eye lands at the origin and a point one unit ahead
    // of it at (0, 0, 1).
    float dx = std::sin(yaw), dz = std::cos(yaw);
    SwMatrix m = SwIdentityMatrix();
    m._11 = dz, m._13 = dx;
    m._31 = -dx, m._33 = dz;
    m._41 = -(ex * dz - ez * dx), m._42 = -ey, m._43 = -(ex * dx + ez * dz);
    return m;
}

// A city of boxes on a floor: one two-triangle batch per box face, as brushes draw one batch per surface.
std::vector<std::vector<LitVertex>> Level()
{
    std::vector<std::vector<LitVertex>> faces;
    std::mt19937 random(7);
    // Takes the corners in order around the face and splits it along the diagonal from the first
    // to the third, giving the six vertices that TexturedLevel draws per batch.
    auto quad = [&](float ax, float ay, float az, float bx, float by, float bz, float cx, float cy, float cz, float dx,
                    float dy, float dz) {
        std::vector<LitVertex> v;
        const float p[4][3] = {{ax, ay, az}, {bx, by, bz}, {cx, cy, cz}, {dx, dy, dz}};
        for (int k : {0, 1, 2, 0, 2, 3}) {
            // Adding x and z makes u advance along walls of either direction; the texture repeats
            // every 128 units, so 1.25 times over a 160-unit wall. The second pair spreads the
            // lightmap once over the whole level, from -4096 at 0 to 4096 at 1.
            float u = (p[k][0] + p[k][2]) / 128.0f, w = p[k][1] / 128.0f;
            v.push_back(LitVertex{p[k][0], p[k][1], p[k][2], 0xFFFFFFFF, u, w, (p[k][0] + 4096) / 8192.0f,
                                  (p[k][2] + 4096) / 8192.0f});
        }
        faces.push_back(v);
    };
    // The corners of every quad run clockwise as seen from outside, the winding that Direct3D's
    // default culling keeps.
    quad(-4096, 0, 4096, 4096, 0, 4096, 4096, 0, -4096, -4096, 0, -4096);
    std::uniform_real_distribution<float> height(64, 768);
    for (int gz = -16; gz < 16; ++gz)
        for (int gx = -16; gx < 16; ++gx) {
            // Each 256-unit cell holds a box 160 wide, set in by 48 on every side, which leaves
            // streets of 96. The 1,024 boxes with five faces each, plus the floor, make 5,121
            // batches; undersides are left out because they rest on the floor.
            float x0 = gx * 256.0f + 48, x1 = x0 + 160, z0 = gz * 256.0f + 48, z1 = z0 + 160, h = height(random);
            quad(x0, h, z0, x1, h, z0, x1, 0, z0, x0, 0, z0);  // -z face
            quad(x1, h, z1, x0, h, z1, x0, 0, z1, x1, 0, z1);  // +z face
            quad(x0, h, z1, x0, h, z0, x0, 0, z0, x0, 0, z1);  // -x face
            quad(x1, h, z0, x1, h, z1, x1, 0, z1, x1, 0, z0);  // +x face
            quad(x0, h, z1, x1, h, z1, x1, h, z0, x0, h, z0);  // top
        }
    return faces;
}

// The two-stage state of the perspective view; `editor` selects the editor's filters, else the defaults.
void LightmappedState(Rig& rig, bool editor)
{
    // Sets only what differs from a new device's state. Each benchmark run makes its own Rig, so
    // the default filters are still in place when `editor` is false.
    SwDevice* d = rig.device;
    d->SetTexture(0, rig.texture);
    d->SetTexture(1, rig.lightmap);
    // The editor's stage set-up: stage 0 trilinear and wrapped, stage 1 bilinear and clamped.
    if (editor) {
        d->SetTextureStageState(0, SW_TSS_MINFILTER, SW_TFN_LINEAR);
        d->SetTextureStageState(0, SW_TSS_MAGFILTER, SW_TFG_LINEAR);
        d->SetTextureStageState(0, SW_TSS_MIPFILTER, SW_TFP_LINEAR);
        d->SetTextureStageState(1, SW_TSS_MINFILTER, SW_TFN_LINEAR);
        d->SetTextureStageState(1, SW_TSS_MAGFILTER, SW_TFG_LINEAR);
    }
    d->SetTextureStageState(1, SW_TSS_ADDRESS, SW_TADDRESS_CLAMP);
    // Stage 0 passes its first argument, by default the texture, straight on, so the vertex colour
    // plays no part. Stage 1 multiplies that result by the lightmap.
    d->SetTextureStageState(0, SW_TSS_COLOROP, SW_TOP_SELECTARG1);
    d->SetTextureStageState(1, SW_TSS_COLOROP, SW_TOP_MODULATE);
    d->SetTextureStageState(1, SW_TSS_COLORARG1, SW_TA_TEXTURE);
    d->SetTextureStageState(1, SW_TSS_COLORARG2, SW_TA_CURRENT);
    // Without this the lightmap would be read with the first pair of coordinates, which repeats,
    // instead of u1 and v1.
    d->SetTextureStageState(1, SW_TSS_TEXCOORDINDEX, 1);
}

// Argument 0: the editor's filters; 1: the device defaults (point sampling, no mips); both two stages.
void TexturedLevel(benchmark::State& state)
{
    Rig rig;
    SwDevice* d = rig.device;
    std::vector<std::vector<LitVertex>> level = Level();
    LightmappedState(rig, state.range(0) == 0);
    d->SetTransform(SW_TRANSFORM_PROJECTION, Perspective(float(M_PI / 2), float(H) / float(W), 10.0f, 10000.0f));
    // The camera stands in the street between x = -48 and 48. At a height of 120 it is below the
    // roofs of the taller boxes, so nearer walls hide much of the level and the depth test has
    // work to do.
    d->SetTransform(SW_TRANSFORM_VIEW, View(-40, 120, -3000, 0.5f));
    uint64_t pixels = 0;
    for (auto _ : state) {
        // Resetting per frame makes pixels_written the count of this frame alone, which is then
        // added to the total.
        d->ResetStats();
        d->Clear(0, nullptr, SW_CLEAR_TARGET | SW_CLEAR_ZBUFFER, 0x00203040, 1.0f, 0);
        d->BeginScene();
        for (const auto& face : level) d->DrawPrimitive(SW_PT_TRIANGLELIST, FVF_LIT, face.data(), 6, 0);
        d->EndScene();
        pixels += d->Stats().pixels_written;
    }
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["Mpix_per_s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
    // Stores are counted, not screen positions, so a pixel covered again by a nearer face counts
    // once more.
    state.counters["pixels_per_frame"] = double(pixels) / double(state.iterations());
}
BENCHMARK(TexturedLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Shading alone: one perspective floor quad filling the whole target, no hidden pixels.
void FillRate(benchmark::State& state)
{
    Rig rig;
    SwDevice* d = rig.device;
    LightmappedState(rig, state.range(0) == 0);
    // Both quads are drawn whatever their winding.
    d->SetRenderState(SW_RS_CULLMODE, SW_CULL_NONE);
    d->SetTransform(SW_TRANSFORM_PROJECTION, Perspective(float(M_PI / 2), float(H) / float(W), 10.0f, 10000.0f));
    d->SetTransform(SW_TRANSFORM_VIEW, View(0, 300, 0, 0.0f));
    std::vector<LitVertex> quad;
    // The floor starts at z = 11, just past the near plane at 10. From a height of 300 the bottom
    // edge of the screen meets it at about z = 533, so no gap shows below.
    const float c[4][2] = {{-20000, 20000}, {20000, 20000}, {20000, 11}, {-20000, 11}};
    for (int k : {0, 1, 2, 0, 2, 3})
        quad.push_back(LitVertex{c[k][0], 0, c[k][1], 0xFFFFFFFF, c[k][0] / 128.0f, c[k][1] / 128.0f,
                                 (c[k][0] + 20000) / 40000.0f, c[k][1] / 20000.0f});
    // A wall behind the horizon so that every pixel is drawn once.
    const float w[4][2] = {{-40000, 9000}, {40000, 9000}, {40000, -100}, {-40000, -100}};
    // At z = 9500 the view reaches 9500 * 0.5625 = 5344 units above the camera, well under the
    // wall's top at 9000. Its foot at -100 runs below the floor, so no seam opens between the two.
    for (int k : {0, 1, 2, 0, 2, 3})
        quad.push_back(LitVertex{w[k][0], w[k][1], 9500, 0xFFFFFFFF, w[k][0] / 128.0f, w[k][1] / 128.0f,
                                 (w[k][0] + 40000) / 80000.0f, (w[k][1] + 100) / 9100.0f});
    uint64_t pixels = 0;
    for (auto _ : state) {
        d->ResetStats();
        d->Clear(0, nullptr, SW_CLEAR_TARGET | SW_CLEAR_ZBUFFER, 0x00203040, 1.0f, 0);
        d->BeginScene();
        d->DrawPrimitive(SW_PT_TRIANGLELIST, FVF_LIT, quad.data(), uint32_t(quad.size()), 0);
        d->EndScene();
        pixels += d->Stats().pixels_written;
    }
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["Mpix_per_s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
    state.counters["pixels_per_frame"] = double(pixels) / double(state.iterations());
}
BENCHMARK(FillRate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The rig's textures stay unused here: stage 0 takes the vertex colour alone.
void WireLevel(benchmark::State& state)
{
    Rig rig;
    SwDevice* d = rig.device;
    // Flat line state; an orthographic top view of 20,000 random lines.
    d->SetTextureStageState(0, SW_TSS_COLOROP, SW_TOP_SELECTARG1);
    d->SetTextureStageState(0, SW_TSS_COLORARG1, SW_TA_DIFFUSE);
    d->SetTextureStageState(0, SW_TSS_ALPHAOP, SW_TOP_DISABLE);
    // With depth testing off, the Clear in the loop leaves the z-buffer out too.
    d->SetRenderState(SW_RS_ZENABLE, 0);
    SwMatrix view = SwIdentityMatrix();
    // Turns world z into the vertical axis of the screen. The depth this view yields does not
    // matter, because the projection's _33 of 0 drops it.
    view._22 = 0, view._23 = 1, view._32 = 1;
    SwMatrix proj = SwIdentityMatrix();
    // One unit is one pixel: x from 0 to 1920 maps to -1 to 1, and z from -1080 at the bottom to 0
    // at the top does the same, so x = 960 lands at 0.
    proj._11 = 2.0f / W, proj._22 = 2.0f / H, proj._33 = 0, proj._41 = -1, proj._42 = 1;
    d->SetTransform(SW_TRANSFORM_VIEW, view);
    d->SetTransform(SW_TRANSFORM_PROJECTION, proj);
    std::mt19937 random(3);
    // Starting points lie on the screen, but an end may be up to 200 units away on each axis, so
    // some lines cross the border and need clipping.
    std::uniform_real_distribution<float> x(0, float(W)), z(-float(H), 0), len(-200, 200);
    std::vector<LineVertex> lines;
    // The 40,000 vertices make 1,666 full batches of 24 and a last one of 16, which is 8 lines.
    for (int k = 0; k < 20000; ++k) {
        float ax = x(random), az = z(random);
        lines.push_back(LineVertex{ax, 0, az, 0xFFC0C0C0});
        lines.push_back(LineVertex{ax + len(random), 0, az + len(random), 0xFFC0C0C0});
    }
    uint64_t pixels = 0;
    for (auto _ : state) {
        d->ResetStats();
        d->Clear(0, nullptr, SW_CLEAR_TARGET, 0, 1.0f, 0);
        d->BeginScene();
        // Brushes draw a batch per surface: 12 lines per batch here (the last batch has the rest).
        for (size_t k = 0; k < lines.size(); k += 24)
            d->DrawPrimitive(SW_PT_LINELIST, SW_FVF_XYZ | SW_FVF_DIFFUSE, &lines[k],
                             uint32_t(std::min<size_t>(24, lines.size() - k)), 0);
        d->EndScene();
        // Nothing is hidden without a depth test, so where lines cross, the shared pixel is
        // counted for each of them.
        pixels += d->Stats().pixels_written;
    }
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["Mpix_per_s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
    state.counters["pixels_per_frame"] = double(pixels) / double(state.iterations());
}
BENCHMARK(WireLevel)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
