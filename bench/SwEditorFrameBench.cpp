// The editor's frames at 1920 x 1080, drawn through the software device and, in the same run, through Mesa's
// llvmpipe (OSMesa, when libosmesa6-dev was found at configure time) from the same scene: a 64 x 12 x 64 box
// room with a fine floor and ceiling grid and 66 crates, one indexed draw per object.
//   textured  unit 0 a 256 x 256 texture with its full mip chain, trilinear, wrap; unit 1 a 64 x 64 lightmap,
//             bilinear, clamp; both modulate; vertex colours; depth less-equal; back faces culled.
//   wire      the edges and cell diagonals of every object as lines in a top view, no depth.
//   index     every object in its own flat index colour with depth, then the frame read back.
// Each row gives the median of 20 frames after 3 warm-up frames, for one thread (BH_SW_THREADS=1 for the
// device, LP_NUM_THREADS=0 for llvmpipe) and for all of the machine's threads. llvmpipe reads its thread count
// once per process, so each of its measurements runs in a child process of its own.
#include "SwBenchTarget.h"
#include "platform/sw/SwRenderQueue.h"

#include <benchmark/benchmark.h>

#ifdef BH_HAVE_OSMESA
#include <GL/osmesa.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace bh::sw;

constexpr uint32_t W = 1920, H = 1080;
// MedianMs averages the two middle times, so TIMED_FRAMES should stay even and at least 2.
constexpr int WARM_UP_FRAMES = 3, TIMED_FRAMES = 20;
// DrawnShare counts whatever differs from this colour as drawn. The flat index colours run from 1
// to 72 with red and green at zero, so none of them can be mistaken for it.
constexpr uint32_t CLEAR_COLOUR = 0xFF203040;
constexpr float CELL = 64.0f;  // world units per grid cell

// Both renderers read this struct as raw memory: the device through FVF, OpenGL through member
// addresses with sizeof(Vertex) as the stride. Reordering, adding or retyping a member means
// changing FVF and the pointer calls in MesaRig::Draw as well.
struct Vertex {  // SW_FVF_XYZ | SW_FVF_DIFFUSE | two coordinate sets
    float x, y, z;
    uint32_t diffuse;
    float u0, v0, u1, v1;
};
constexpr uint32_t FVF = SW_FVF_XYZ | SW_FVF_DIFFUSE | (2u << SW_FVF_TEXCOUNT_SHIFT);

struct Vec3 {
    float x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
float Dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The length must not be zero, otherwise the division gives an infinity and the result turns into
// NaN.
Vec3 Normalize(Vec3 a)
{
    return a * (1.0f / std::sqrt(Dot(a, a)));
}

// One draw call's worth of geometry. Both index lists refer to the same vertices, three indices
// per triangle and two per line. Indices are 16 bits wide, so an object can hold at most 65536
// vertices; the largest here, the floor and the ceiling, have 65 x 65 = 4225.
struct Object {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> triangles, lines;
    uint32_t index_colour;
};

// Everything both renderers draw from, built once by MakeScene and constant afterwards. The
// matrices follow the row-vector convention, with the translation in _41 to _43.
struct Scene {
    std::vector<Object> objects;
    size_t triangle_count = 0, line_count = 0;
    std::vector<std::vector<uint32_t>> texture;  // 0xAARRGGBB, level 0 (256 x 256) down to 1 x 1
    std::vector<uint32_t> lightmap;              // 64 x 64
    SwMatrix view, projection, top_view, top_projection;
};

// Appends geometry to objects and owns the random engine that MakeScene also draws from. The order
// of calls is part of the result: one more random number taken anywhere shifts every later vertex
// grey, crate and texel.
class SceneBuilder {
public:
    // A face of nu x nv cells from `origin` along `a` and `b`, front side towards `facing` (front faces are
    // clockwise on the screen, so their cross(p1 - p0, p2 - p0) points at the eye).
    void Grid(Object& o, Vec3 origin, Vec3 a, Vec3 b, int nu, int nv, Vec3 facing)
    {
        // Indices start after the vertices already present, which lets Crate put six faces into
        // one object.
        uint16_t first = uint16_t(o.vertices.size());
        for (int j = 0; j <= nv; ++j)
            for (int i = 0; i <= nu; ++i) {
                Vec3 p = origin + a * (float(i) / float(nu)) + b * (float(j) / float(nv));
                // A grey from 160 to 255, copied into red, green and blue by the multiplication:
                // 160 is 0xA0 and gives 0xFFA0A0A0. It must stay below 256 or it would carry into
                // the neighbouring channel.
                uint32_t grey = 160 + uint32_t(random() % 96);
                // The first coordinate set comes from the world position along each axis, so the
                // texture repeats every 256 units (four cells) whatever the size of the face. At
                // 4096 units s is 16, which relies on wrap addressing. The second set runs from 0
                // to 1 once across the whole face.
                float s = (Dot(p, Normalize(a))) / 256.0f, t = (Dot(p, Normalize(b))) / 256.0f;
                o.vertices.push_back(Vertex{p.x, p.y, p.z, 0xFF000000u | grey * 0x010101u, s, t, float(i) / float(nu),
                                            float(j) / float(nv)});
            }
        // For the floor, a is +x and b is +z, whose cross product points down, against the facing
        // of +y. The dot product is negative and the triangles are flipped: (p00, p11, p10) then
        // has an upward cross product, as the front side needs.
        bool flip = Dot(Cross(a, b), facing) < 0.0f;
        // Vertices were stored row by row with nu + 1 in each row, so on a 64 cell wide grid at(0,
        // 1) is first + 65.
        auto at = [&](int i, int j) { return uint16_t(first + j * (nu + 1) + i); };
        for (int j = 0; j < nv; ++j)
            for (int i = 0; i < nu; ++i) {
                uint16_t p00 = at(i, j), p10 = at(i + 1, j), p01 = at(i, j + 1), p11 = at(i + 1, j + 1);
                if (flip)
                    o.triangles.insert(o.triangles.end(), {p00, p11, p10, p00, p01, p11});
                else
                    o.triangles.insert(o.triangles.end(), {p00, p10, p11, p00, p11, p01});
                // Each cell adds only its edges at i and j, and the last column and row close the
                // outline, so neighbouring cells don't draw a shared edge twice. A grid gets 3 *
                // nu * nv + nu + nv lines: 5 for a single cell, 12416 for 64 x 64. The diagonal is
                // the one both windings split the cell along.
                o.lines.insert(o.lines.end(), {p00, p10, p00, p01, p00, p11});  // two edges and the diagonal
                if (i == nu - 1) o.lines.insert(o.lines.end(), {p10, p11});
                if (j == nv - 1) o.lines.insert(o.lines.end(), {p01, p11});
            }
    }

    // `lo` is the corner with the smallest coordinates. Each face is a single cell with four
    // vertices of its own, because the texture coordinates differ from face to face, which makes
    // 24 vertices and 12 triangles. The facings point outwards, so the far sides are culled.
    void Crate(Object& o, Vec3 lo, Vec3 size)
    {
        Vec3 x{size.x, 0, 0}, y{0, size.y, 0}, z{0, 0, size.z};
        Grid(o, lo, x, z, 1, 1, Vec3{0, -1, 0});
        Grid(o, lo + y, x, z, 1, 1, Vec3{0, 1, 0});
        Grid(o, lo, x, y, 1, 1, Vec3{0, 0, -1});
        Grid(o, lo + z, x, y, 1, 1, Vec3{0, 0, 1});
        Grid(o, lo, z, y, 1, 1, Vec3{-1, 0, 0});
        Grid(o, lo + x, z, y, 1, 1, Vec3{1, 0, 0});
    }

    // The fixed seed makes the engine deliver the same numbers in every run.
    std::mt19937 random{2000};
};

// Halves the level with a 2 x 2 box filter until one texel is left. `size` must be a power of two
// and `level` must hold size * size texels; 256 gives nine levels, and a size of 1 returns the
// input as the only level.
std::vector<std::vector<uint32_t>> MipChain(std::vector<uint32_t> level, uint32_t size)
{
    std::vector<std::vector<uint32_t>> chain{level};
    for (; size > 1; size /= 2) {
        // This reference is valid only until the push_back at the end of the round, which may move
        // the chain's storage. It is therefore taken anew in each round.
        const std::vector<uint32_t>& up = chain.back();
        uint32_t half = size / 2;
        std::vector<uint32_t> down(size_t(half) * half);
        for (uint32_t y = 0; y < half; ++y)
            for (uint32_t x = 0; x < half; ++x) {
                uint32_t out = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    uint32_t sum = 0;
                    // k / 2 picks the row and k % 2 the column of the four source texels.
                    for (uint32_t k = 0; k < 4; ++k)
                        sum += (up[size_t(2 * y + k / 2) * size + 2 * x + k % 2] >> shift) & 0xFF;
                    // Adding 2 rounds to nearest: 10, 11, 11, 11 sum to 43 and give 11, where
                    // plain division would give 10. Four times 255 gives (1020 + 2) / 4 = 255, so
                    // a channel never spills into the next.
                    out |= ((sum + 2) / 4) << shift;
                }
                down[size_t(y) * half + x] = out;
            }
        chain.push_back(down);
    }
    return chain;
}

// A left-handed view matrix: x to the right, y up, z growing with the distance ahead. The axes
// stand in the columns because points are multiplied as row vectors, and the last row moves the
// eye to the origin. The line from eye to target must not be vertical, or the cross product with
// the up vector is zero and Normalize yields NaN.
SwMatrix LookAt(Vec3 eye, Vec3 at)
{
    Vec3 z = Normalize(at - eye), x = Normalize(Cross(Vec3{0, 1, 0}, z)), y = Cross(z, x);
    SwMatrix m = SwIdentityMatrix();
    m._11 = x.x, m._12 = y.x, m._13 = z.x;
    m._21 = x.y, m._22 = y.y, m._23 = z.y;
    m._31 = x.z, m._32 = y.z, m._33 = z.z;
    m._41 = -Dot(x, eye), m._42 = -Dot(y, eye), m._43 = -Dot(z, eye);
    return m;
}

Scene MakeScene()
{
    Scene scene;
    SceneBuilder b;
    const float size = 64 * CELL, height = 12 * CELL;
    // The returned reference points into scene.objects and dies with the next add, which may
    // reallocate the vector. Each use below hands it straight to a single Grid or Crate call.
    auto add = [&](uint32_t index) -> Object& {
        scene.objects.push_back(Object{});
        scene.objects.back().index_colour = 0xFF000000u | index;
        return scene.objects.back();
    };
    // Floor and ceiling have one grid cell per CELL. The walls are coarser, 32 x 8 cells of 128 x
    // 96 units. The facings point into the room, where the eye is.
    b.Grid(add(1), Vec3{0, 0, 0}, Vec3{size, 0, 0}, Vec3{0, 0, size}, 64, 64, Vec3{0, 1, 0});
    b.Grid(add(2), Vec3{0, height, 0}, Vec3{size, 0, 0}, Vec3{0, 0, size}, 64, 64, Vec3{0, -1, 0});
    b.Grid(add(3), Vec3{0, 0, 0}, Vec3{size, 0, 0}, Vec3{0, height, 0}, 32, 8, Vec3{0, 0, 1});
    b.Grid(add(4), Vec3{0, 0, size}, Vec3{size, 0, 0}, Vec3{0, height, 0}, 32, 8, Vec3{0, 0, -1});
    b.Grid(add(5), Vec3{0, 0, 0}, Vec3{0, 0, size}, Vec3{0, height, 0}, 32, 8, Vec3{1, 0, 0});
    b.Grid(add(6), Vec3{size, 0, 0}, Vec3{0, 0, size}, Vec3{0, height, 0}, 32, 8, Vec3{-1, 0, 0});
    // Corners lie between 256 and 3584 and edges are below 320, so a crate ends before 3904 and
    // stays inside the 4096 unit room.
    std::uniform_real_distribution<float> where(256, size - 512), edge(96, 320);
    std::vector<std::pair<Vec3, Vec3>> crates;
    for (uint32_t k = 0; k < 66; ++k) {
        // Braced initialisers are evaluated from left to right, which fixes the order in which the
        // random numbers are taken.
        Vec3 dims{edge(b.random), edge(b.random) * 0.75f, edge(b.random)};
        Vec3 lo{where(b.random), 0, where(b.random)};
        // Crates 2, 5, 8 and so on sit on the one before them, which itself stands on the floor,
        // so a stack is never more than two high: at most 2 * 240 = 480 units under the 768 unit
        // ceiling. The random position is drawn even when it is replaced here.
        if (k % 3 == 2) {  // stacked on the previous crate
            const auto& [below, below_size] = crates.back();
            lo = Vec3{below.x + 16, below.y + below_size.y, below.z + 16};
        }
        crates.emplace_back(lo, dims);
        b.Crate(add(7 + k), lo, dims);
    }
    // Totals for the benchmark label. Floor and ceiling give 16384 triangles, the walls 2048 and
    // the crates 792, 19224 together; the lines add up to 30044.
    for (const Object& o : scene.objects) {
        scene.triangle_count += o.triangles.size() / 3;
        scene.line_count += o.lines.size() / 2;
    }

    std::vector<uint32_t> texels(256 * 256);
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x) {
            // Planks of 128 x 32 texels in four shades; the right half is shifted by three shades
            // so that neighbours across the joint differ. At x = 130, y = 40 the shade is (1 + 3)
            // % 4 = 0. The brightest red is 120 + 60 + 39 = 219, so the packing below needs no
            // clamp.
            uint32_t plank = (y / 32 + (x / 128) * 3) % 4, grain = uint32_t(b.random() % 40);
            uint32_t r = 120 + plank * 20 + grain, g = 90 + plank * 15 + grain, bl = 60 + plank * 10 + grain / 2;
            if (x % 128 == 0 || y % 32 == 0) r /= 2, g /= 2, bl /= 2;  // the joints
            texels[y * 256 + x] = 0xFF000000u | r << 16 | g << 8 | bl;
        }
    scene.texture = MipChain(texels, 256);
    scene.lightmap.resize(64 * 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            // Brightest at texel (20, 40), where l is 255, and falling off linearly with distance:
            // the farthest corner, (63, 0), is about 0.918 away and gets 89.
            float d = std::hypot(float(x) - 20.0f, float(y) - 40.0f) / 64.0f;
            uint32_t l = uint32_t(std::clamp(255.0f - 180.0f * d, 60.0f, 255.0f));
            scene.lightmap[y * 64 + x] = 0xFF000000u | l * 0x010101u;
        }

    // A perspective eye in one corner looking across the room, 90 degrees wide.
    scene.view = LookAt(Vec3{200, 420, 260}, Vec3{size * 0.7f, 120, size * 0.8f});
    // Maps view depth zn to 0 and zf to 1 after the division by w. The room's diagonal is under
    // 5900 units, so the far plane cuts nothing off.
    const float zn = 4.0f, zf = 16384.0f, q = zf / (zf - zn);
    scene.projection = SwMatrix{};
    // With _11 at 1 the half width of the view equals the distance, hence the 90 degrees. _22 is
    // the aspect ratio, 1.78, which leaves about 59 degrees vertically and keeps pixels square.
    scene.projection._11 = 1.0f, scene.projection._22 = float(W) / float(H), scene.projection._33 = q;
    // _34 copies the view depth into w for the perspective division.
    scene.projection._34 = 1.0f, scene.projection._43 = -q * zn;
    // The top view: x across, z up the screen, the whole room in view.
    scene.top_view = SwIdentityMatrix();
    // Swaps y and z: world z becomes screen height and world y becomes depth. The translation
    // below puts the middle of the room at the origin.
    scene.top_view._22 = 0, scene.top_view._23 = 1, scene.top_view._32 = 1, scene.top_view._33 = 0;
    scene.top_view._41 = -size / 2, scene.top_view._42 = -size / 2;
    scene.top_projection = SwIdentityMatrix();
    // The visible height is 1.05 times the room, so a narrow margin stays free around it. _11 is
    // reduced by H / W to keep the room square on the wide target.
    const float scale = 2.0f / (size * 1.05f);
    scene.top_projection._11 = scale * float(H) / float(W), scene.top_projection._22 = scale;
    // Heights from 0 to 768 land between 0.5 and 0.508, well inside the clip range, so no line is
    // lost to the near or far plane.
    scene.top_projection._33 = 1.0f / 100000.0f, scene.top_projection._43 = 0.5f;
    return scene;
}

// Built on the first call. EditorFrame makes that call before any timing and before MeasureMesa
// forks, so construction is in no measurement and the child process inherits the finished scene.
const Scene& TheScene()
{
    static const Scene scene = MakeScene();
    return scene;
}

// The values serve as benchmark arguments and as indices into FRAME_NAMES, so the two lists must
// keep the same order.
enum Frame { TEXTURED = 0, WIRE = 1, INDEX = 2 };
const char* const FRAME_NAMES[] = {"textured", "wire", "index"};

// Share of the frame's pixels that differ from the clear colour: both renderers must draw the same view.
double DrawnShare(const std::vector<uint32_t>& frame)
{
    size_t drawn = 0;
    // The top byte is masked off, so only the colour counts and differing alpha values between the
    // renderers don't matter.
    for (uint32_t c : frame) drawn += (c & 0xFFFFFF) != (CLEAR_COLOUR & 0xFFFFFF) ? 1 : 0;
    return double(drawn) / double(frame.size());
}

template <class DrawFrame>
double MedianMs(DrawFrame draw)
{
    // These frames are drawn but not timed, which keeps one-time costs such as first allocations
    // out of the median.
    for (int k = 0; k < WARM_UP_FRAMES; ++k) draw();
    std::vector<double> ms;
    for (int k = 0; k < TIMED_FRAMES; ++k) {
        auto start = std::chrono::steady_clock::now();
        draw();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    // With 20 sorted times the median is the mean of the tenth and eleventh, so a single slow
    // frame barely moves it.
    return (ms[TIMED_FRAMES / 2 - 1] + ms[TIMED_FRAMES / 2]) / 2;
}

// ---- The software device ----
class DeviceRig : SwBenchTarget {
public:
    DeviceRig() : SwBenchTarget(W, H)
    {
        const Scene& scene = TheScene();
        texture = MakeTexture(256, scene.texture);
        lightmap = MakeTexture(64, {scene.lightmap});
    }
    // This body runs before the base class destructor, so the textures are released while the base
    // part of the rig still exists.
    ~DeviceRig()
    {
        SwRelease(texture);
        SwRelease(lightmap);
    }

    // Draws one complete frame, including the state setup, so all of it is inside the measured
    // time. The statistics are reset first, which makes StoredPerPixel describe the last frame
    // only and not the sum of all 23.
    void Draw(Frame frame)
    {
        const Scene& scene = TheScene();
        SetState(frame);
        device->ResetStats();
        // Depth is cleared to the farthest value, so the first fragment at a pixel passes the
        // less-equal test.
        device->Clear(0, nullptr, SW_CLEAR_TARGET | SW_CLEAR_ZBUFFER, CLEAR_COLOUR, 1.0f, 0);
        device->BeginScene();
        for (const Object& o : scene.objects) {
            const std::vector<uint16_t>& indices = frame == WIRE ? o.lines : o.triangles;
            // The object's colour reaches the pixels as the texture factor, which SetState selects
            // as the only input of stage 0.
            if (frame == INDEX) device->SetRenderState(SW_RS_TEXTUREFACTOR, o.index_colour);
            device->DrawIndexedPrimitive(frame == WIRE ? SW_PT_LINELIST : SW_PT_TRIANGLELIST, FVF, o.vertices.data(),
                                         uint32_t(o.vertices.size()), indices.data(), uint32_t(indices.size()), 0);
        }
        device->EndScene();
        // The index frame includes the copy back to memory in its time, matching the glReadPixels
        // call in MesaRig::Draw.
        if (frame == INDEX) ReadBack();
    }

    std::vector<uint32_t> Pixels()
    {
        ReadBack();
        return pixels;
    }

    // Pixels stored by the last frame (every fragment that passed the depth test) per pixel of the target.
    double StoredPerPixel() const { return double(device->Stats().pixels_written) / (double(W) * H); }

private:
    // Creates a square texture and fills level k from levels[k], which must be tightly packed
    // 32-bit texels of that level's size. The caller owns the result and must release it. If no
    // surface comes back, the loop is skipped and null is returned.
    SwSurface* MakeTexture(uint32_t size, const std::vector<std::vector<uint32_t>>& levels)
    {
        SwSurfaceDesc desc{};
        desc.flags = SW_SD_CAPS | SW_SD_WIDTH | SW_SD_HEIGHT | SW_SD_PIXELFORMAT | SW_SD_MIPMAPCOUNT;
        // The mipmap flags are set only for a real chain: the plank texture has nine levels, the
        // lightmap one.
        desc.caps.caps = SW_CAPS_TEXTURE | (levels.size() > 1 ? SW_CAPS_MIPMAP | SW_CAPS_COMPLEX : 0);
        desc.width = desc.height = size;
        desc.mipmap_count = uint32_t(levels.size());
        desc.format = SwFormatX8R8G8B8();
        SwSurface* t = nullptr;
        ddraw->CreateSurface(desc, &t);
        size_t k = 0;
        for (SwSurface* level = t; level && k < levels.size(); level = level->NextLevel(), ++k) {
            SwSurfaceDesc locked{};
            level->Lock(nullptr, &locked, SW_LOCK_WRITEONLY);
            // Copied row by row because the surface's pitch may be larger than the width times
            // four bytes.
            for (uint32_t y = 0; y < locked.height; ++y)
                std::memcpy(locked.bits + size_t(y) * size_t(locked.pitch), &levels[k][size_t(y) * locked.width],
                            size_t(locked.width) * 4);
            level->Unlock(nullptr);
        }
        return t;
    }

    // Sets the whole state for each frame, including what must be switched off, so the result
    // doesn't depend on which kind was drawn before.
    void SetState(Frame frame)
    {
        const Scene& scene = TheScene();
        SwDevice* d = device;
        bool textured = frame == TEXTURED;
        d->SetTransform(SW_TRANSFORM_VIEW, frame == WIRE ? scene.top_view : scene.view);
        d->SetTransform(SW_TRANSFORM_PROJECTION, frame == WIRE ? scene.top_projection : scene.projection);
        d->SetRenderState(SW_RS_ZENABLE, frame == WIRE ? 0 : 1);
        d->SetRenderState(SW_RS_ZFUNC, SW_CMP_LESSEQUAL);
        // Front faces are clockwise, so the counter-clockwise ones are dropped.
        d->SetRenderState(SW_RS_CULLMODE, SW_CULL_CCW);
        d->SetRenderState(SW_RS_SHADEMODE, textured ? SW_SHADE_GOURAUD : SW_SHADE_FLAT);
        d->SetTexture(0, textured ? texture : nullptr);
        d->SetTexture(1, textured ? lightmap : nullptr);
        // Textured frames multiply the texture by the vertex colour. The others pass the texture
        // factor through alone, and the second argument has no effect.
        d->SetTextureStageState(0, SW_TSS_COLOROP, textured ? SW_TOP_MODULATE : SW_TOP_SELECTARG1);
        d->SetTextureStageState(0, SW_TSS_COLORARG1, textured ? SW_TA_TEXTURE : SW_TA_TFACTOR);
        d->SetTextureStageState(0, SW_TSS_COLORARG2, SW_TA_DIFFUSE);
        d->SetTextureStageState(0, SW_TSS_ALPHAOP, SW_TOP_DISABLE);
        d->SetTextureStageState(0, SW_TSS_MINFILTER, SW_TFN_LINEAR);
        d->SetTextureStageState(0, SW_TSS_MAGFILTER, SW_TFG_LINEAR);
        d->SetTextureStageState(0, SW_TSS_MIPFILTER, SW_TFP_LINEAR);
        d->SetTextureStageState(0, SW_TSS_ADDRESS, SW_TADDRESS_WRAP);
        // Stage 1 multiplies the result of stage 0 by the lightmap, read with the second
        // coordinate set (u1, v1).
        d->SetTextureStageState(1, SW_TSS_COLOROP, textured ? SW_TOP_MODULATE : SW_TOP_DISABLE);
        d->SetTextureStageState(1, SW_TSS_COLORARG1, SW_TA_TEXTURE);
        d->SetTextureStageState(1, SW_TSS_COLORARG2, SW_TA_CURRENT);
        d->SetTextureStageState(1, SW_TSS_ALPHAOP, SW_TOP_DISABLE);
        d->SetTextureStageState(1, SW_TSS_MINFILTER, SW_TFN_LINEAR);
        d->SetTextureStageState(1, SW_TSS_MAGFILTER, SW_TFG_LINEAR);
        d->SetTextureStageState(1, SW_TSS_MIPFILTER, SW_TFP_NONE);
        d->SetTextureStageState(1, SW_TSS_ADDRESS, SW_TADDRESS_CLAMP);
        d->SetTextureStageState(1, SW_TSS_TEXCOORDINDEX, 1);
    }

    // Copies the target into `pixels` without the padding a pitch may add. The resize does work
    // only on the first call; if the lock fails, `pixels` keeps its previous contents.
    void ReadBack()
    {
        pixels.resize(size_t(W) * H);
        SwSurfaceDesc locked{};
        if (target->Lock(nullptr, &locked, SW_LOCK_READONLY) != SW_OK) return;
        for (uint32_t y = 0; y < H; ++y)
            std::memcpy(&pixels[size_t(y) * W], locked.bits + size_t(y) * size_t(locked.pitch), size_t(W) * 4);
        target->Unlock(nullptr);
    }

    SwSurface* texture = nullptr;
    SwSurface* lightmap = nullptr;
    std::vector<uint32_t> pixels;
};

// ---- Mesa's llvmpipe ----
struct MesaResult {
    double median_ms = -1;  // -1: not measured
    double drawn_share = 0;
    // A fixed array, because MeasureMesa sends the struct through a pipe as raw bytes. A
    // std::string would carry a pointer that means nothing in the other process, so every member
    // must stay trivially copyable.
    char renderer[96] = {};
};

#ifdef BH_HAVE_OSMESA
// Row-vector matrices as the device takes them are the column-major matrices OpenGL loads. OpenGL clips z to
// -w..w where the device clips to 0..w: z' = 2z - w.
SwMatrix GlProjection(const SwMatrix& p)
{
    SwMatrix m = p;
    // Only the z column changes. A point on the near plane has z = 0 and becomes -w; one on the
    // far plane has z = w and stays w.
    m._13 = 2 * p._13 - p._14, m._23 = 2 * p._23 - p._24, m._33 = 2 * p._33 - p._34, m._43 = 2 * p._43 - p._44;
    return m;
}

// The OpenGL counterpart of DeviceRig. Open must succeed before Draw or Pixels is called. Mesa
// renders straight into `frame`, so that vector must not be resized or freed while the context is
// current.
class MesaRig {
public:
    bool Open()
    {
        // In little-endian memory BGRA bytes are 0xAARRGGBB words, the layout of the scene's
        // texels and of the device's pixels, so DrawnShare works on both. The context has 24 depth
        // bits and neither stencil nor accumulation buffer.
        context = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
        if (!context || !OSMesaMakeCurrent(context, frame.data(), GL_UNSIGNED_BYTE, W, H)) return false;
        // Rows top-down, as the device stores them. Mesa turns the picture over for that, which turns the
        // winding too: the device's front faces (clockwise on its screen) are clockwise for Mesa.
        OSMesaPixelStore(OSMESA_Y_UP, 0);
        glFrontFace(GL_CW);
        const Scene& scene = TheScene();
        glGenTextures(2, textures);
        glBindTexture(GL_TEXTURE_2D, textures[0]);
        // 256 >> k reaches 1 at k = 8, the last of the nine levels. OpenGL needs the chain down to
        // 1 x 1 for a mipmapping filter; otherwise the texture counts as incomplete and isn't
        // applied.
        for (size_t k = 0; k < scene.texture.size(); ++k)
            glTexImage2D(GL_TEXTURE_2D, GLint(k), GL_RGBA8, GLsizei(256 >> k), GLsizei(256 >> k), 0, GL_BGRA,
                         GL_UNSIGNED_BYTE, scene.texture[k].data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glBindTexture(GL_TEXTURE_2D, textures[1]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, scene.lightmap.data());
        // OpenGL's default minification filter uses mipmaps, which would make this single-level
        // texture incomplete, so it has to be set here.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glViewport(0, 0, W, H);
        // Dithering starts enabled in OpenGL.
        glDisable(GL_DITHER);
        glCullFace(GL_BACK);
        glDepthFunc(GL_LEQUAL);
        glClearDepth(1.0);
        glClearColor(float((CLEAR_COLOUR >> 16) & 0xFF) / 255.0f, float((CLEAR_COLOUR >> 8) & 0xFF) / 255.0f,
                     float(CLEAR_COLOUR & 0xFF) / 255.0f, 1.0f);
        return true;
    }
    ~MesaRig()
    {
        if (context) OSMesaDestroyContext(context);
    }

    // Mirrors DeviceRig::Draw. The vertex pointers refer to client memory, which glDrawElements
    // reads, so they are set again for each object.
    void Draw(Frame frame_kind)
    {
        const Scene& scene = TheScene();
        SetState(frame_kind);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (const Object& o : scene.objects) {
            const std::vector<uint16_t>& indices = frame_kind == WIRE ? o.lines : o.triangles;
            const Vertex* v = o.vertices.data();
            glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &v->x);
            if (frame_kind == TEXTURED) {
                glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(Vertex), &v->diffuse);
                // glTexCoordPointer applies to the client-active unit, so the unit has to be
                // chosen before each pointer.
                glClientActiveTexture(GL_TEXTURE0);
                glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &v->u0);
                glClientActiveTexture(GL_TEXTURE1);
                glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &v->u1);
            } else {
                // The colour array is off in these frames, so each vertex takes this current
                // colour.
                uint32_t c = o.index_colour;
                glColor4ub(GLubyte(c >> 16), GLubyte(c >> 8), GLubyte(c), 255);
            }
            glDrawElements(frame_kind == WIRE ? GL_LINES : GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT,
                           indices.data());
        }
        // Both branches wait until rendering is complete. Without that, the timer could stop while
        // llvmpipe still has work queued.
        if (frame_kind == INDEX)
            glReadPixels(0, 0, W, H, GL_BGRA, GL_UNSIGNED_BYTE, read_back.data());
        else
            glFinish();
    }

    std::vector<uint32_t> Pixels()
    {
        glFinish();
        return frame;
    }

private:
    void SetState(Frame frame_kind)
    {
        const Scene& scene = TheScene();
        bool textured = frame_kind == TEXTURED;
        glMatrixMode(GL_PROJECTION);
        const SwMatrix projection = GlProjection(frame_kind == WIRE ? scene.top_projection : scene.projection);
        // Passes the matrix as 16 consecutive floats, stored row by row. OpenGL reads them as
        // columns, so _41 to _43 arrive where it expects the translation and no transpose is
        // needed.
        glLoadMatrixf(&projection._11);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&(frame_kind == WIRE ? scene.top_view : scene.view)._11);
        if (frame_kind == WIRE)
            glDisable(GL_DEPTH_TEST), glDisable(GL_CULL_FACE);
        else
            glEnable(GL_DEPTH_TEST), glEnable(GL_CULL_FACE);
        glShadeModel(textured ? GL_SMOOTH : GL_FLAT);
        glEnableClientState(GL_VERTEX_ARRAY);
        // Enabling, binding and the environment mode are kept per texture unit, so both units are
        // set up in turn, and both are switched off for the untextured frames.
        for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
            glActiveTexture(unit);
            glClientActiveTexture(unit);
            glBindTexture(GL_TEXTURE_2D, textures[unit == GL_TEXTURE0 ? 0 : 1]);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            if (textured)
                glEnable(GL_TEXTURE_2D), glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            else
                glDisable(GL_TEXTURE_2D), glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        if (textured)
            glEnableClientState(GL_COLOR_ARRAY);
        else
            glDisableClientState(GL_COLOR_ARRAY);
    }

    OSMesaContext context = nullptr;
    // Allocated with the object, since Open hands its address to Mesa.
    std::vector<uint32_t> frame = std::vector<uint32_t>(size_t(W) * H);
    std::vector<uint32_t> read_back = std::vector<uint32_t>(size_t(W) * H);
    GLuint textures[2] = {};
};

// Measures llvmpipe in a child process with LP_NUM_THREADS = `threads`.
MesaResult MeasureMesa(Frame frame, uint32_t threads)
{
    MesaResult result;
    int fds[2];
    // Without a pipe nothing is measured, and the result keeps its -1.
    if (pipe(fds) != 0) return result;
    pid_t child = fork();
    if (child == 0) {
        // From here to _exit the code runs in the child. fork copies only the calling thread, so
        // the child uses Mesa and the scene that is already built, not the device.
        close(fds[0]);
        // The variables must be set before Open creates the context, since Mesa reads them while
        // starting up.
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
        MesaResult out;
        {
            // The inner block destroys the rig before the result is sent; _exit runs no
            // destructors.
            MesaRig rig;
            if (rig.Open()) {
                out.median_ms = MedianMs([&] { rig.Draw(frame); });
                out.drawn_share = DrawnShare(rig.Pixels());
                const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
                // Copies one byte less than the array holds. The array starts zeroed, so the name
                // is terminated even when it is cut short.
                std::strncpy(out.renderer, name ? name : "?", sizeof(out.renderer) - 1);
            }
        }
        // The struct is small enough for a pipe to take it in one piece, which is why a single
        // write and a single read are enough.
        ssize_t written = write(fds[1], &out, sizeof(out));
        // _exit instead of exit, so the child neither runs the parent's exit handlers nor flushes
        // its copied output buffers a second time.
        _exit(written == ssize_t(sizeof(out)) ? 0 : 1);
    }
    // The parent must close its write end before reading. Otherwise a child that died without
    // writing would leave the read blocked forever instead of returning 0.
    close(fds[1]);
    if (child > 0) {
        // A short or failed read discards partial data and reports the frame as not measured. The
        // wait then collects the child, so no zombie process remains.
        if (read(fds[0], &result, sizeof(result)) != ssize_t(sizeof(result))) result = MesaResult{};
        waitpid(child, nullptr, 0);
    }
    close(fds[0]);
    return result;
}
#else
// Without OSMesa the median stays at -1, and EditorFrame leaves out the llvmpipe counters.
MesaResult MeasureMesa(Frame, uint32_t)
{
    return MesaResult{};
}
#endif

uint32_t AllThreads()
{
    // hardware_concurrency may return 0 when the number is unknown. Passed on to llvmpipe, that 0
    // would select rendering on the calling thread.
    return std::max(1u, std::thread::hardware_concurrency());
}

// Arguments: the frame (TEXTURED, WIRE, INDEX) and 1 for one thread, 0 for all.
void EditorFrame(benchmark::State& state)
{
    const Frame frame = Frame(state.range(0));
    const bool one_thread = state.range(1) == 1;
    const Scene& scene = TheScene();
    double device_ms = 0, drawn = 0, stored = 0;
    for (auto _ : state) {
        // Set before the rig is constructed and changed again only after the block below has
        // destroyed it.
        SwRenderQueue::SetThreadCount(one_thread ? 1 : AllThreads());
        {
            DeviceRig rig;
            device_ms = MedianMs([&] { rig.Draw(frame); });
            drawn = DrawnShare(rig.Pixels());
            stored = rig.StoredPerPixel();
        }
        SwRenderQueue::SetThreadCount(0);
        // The reported time is the median of one frame, in seconds, not the duration of the loop
        // body: 12.5 ms becomes 0.0125.
        state.SetIterationTime(device_ms / 1000.0);
    }
    // llvmpipe's one thread: LP_NUM_THREADS=0 rasterizes on the calling thread.
    MesaResult mesa = MeasureMesa(frame, one_thread ? 0 : AllThreads());
    state.counters["threads"] = one_thread ? 1 : AllThreads();
    state.counters["device_ms"] = device_ms;
    state.counters["drawn_%"] = 100 * drawn;
    state.counters["stored_per_pixel"] = stored;
    // Skipped when llvmpipe wasn't measured, which also keeps -1 out of the division. A ratio
    // above 1 means the device is slower: 30 ms against 20 ms gives 1.5.
    if (mesa.median_ms > 0) {
        state.counters["llvmpipe_ms"] = mesa.median_ms;
        state.counters["llvmpipe_drawn_%"] = 100 * mesa.drawn_share;
        state.counters["ratio"] = device_ms / mesa.median_ms;
    }
    state.SetLabel(std::string(FRAME_NAMES[frame]) + ", " + std::to_string(scene.triangle_count) + " triangles, " +
                   std::to_string(scene.line_count) + " lines" +
                   (mesa.median_ms > 0 ? std::string(", ") + mesa.renderer : std::string(", no OSMesa")));
}
// Three frames times two thread settings give six rows. One iteration is enough because MedianMs
// repeats the frame itself.
BENCHMARK(EditorFrame)
    ->ArgsProduct({{TEXTURED, WIRE, INDEX}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
