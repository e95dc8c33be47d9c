// A frame as an editor view makes it: thousands of small draws and large batches of lines and triangles
// scattered over a large target, with state changes, clears and viewport changes between them. Tiles and
// threads must give the bytes of a device drawing each command at once, one after another, over the whole
// target. Large
// batches are binned in pieces on several threads, so the batches here cross the piece sizes, clip against the
// near plane and the sides (their clipped vertices live in the pieces), and strips and fans start pieces at odd
// and even primitives.
#include "platform/sw/SwRenderQueue.h"

#include "SwTestSetup.h"

#include "platform/sw/SwCodePath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

using namespace bh::sw;
using namespace bh::sw::test;

namespace {

constexpr uint32_t W = 1283, H = 717;  // not a multiple of any tile size

using Frame = SwTestDevice::Frame;

SwMatrix Perspective()
{
    const float zn = 1.0f, zf = 400.0f, q = zf / (zf - zn);
    SwMatrix m{};
    m._11 = 1.0f, m._22 = float(W) / float(H), m._33 = q, m._34 = 1, m._43 = -q * zn;
    return m;
}

class CrowdMaker : SwChooser {
public:
    CrowdMaker(SwTestDevice& t_in, uint32_t seed) : SwChooser(seed), t(t_in)
    {
        std::vector<uint32_t> texels(16 * 16);
        for (uint32_t& c : texels) c = uint32_t(random()) | 0xFF000000u;
        texture = t.MakeTexture(16, 16, texels.data(), 5);
    }
    ~CrowdMaker() { SwRelease(texture); }

    void Run(int steps)
    {
        SwDevice* d = t.device;
        d->SetTransform(SW_TRANSFORM_PROJECTION, Perspective());
        d->SetRenderState(SW_RS_CULLMODE, SW_CULL_NONE);
        d->Clear(0, nullptr, SW_CLEAR_TARGET | SW_CLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
        d->BeginScene();
        for (int k = 0; k < steps; ++k) Step();
        d->EndScene();
    }

private:
    void Step()
    {
        const uint32_t what = Pick(100);
        if (what < 60)
            SmallScreenDraw();
        else if (what < 75)
            SmallWorldDraw();
        else if (what < 80)
            States();
        else if (what < 83)
            Clear();
        else if (what < 85)
            Viewport();
        else if (what < 92)
            LineBatch();
        else
            TriangleBatch();
    }

    void States()
    {
        SwDevice* d = t.device;
        d->SetRenderState(SW_RS_ZFUNC, Pick(3) == 0 ? 1 + Pick(8) : SW_CMP_LESSEQUAL);
        d->SetRenderState(SW_RS_ZWRITEENABLE, Pick(4) != 0);
        d->SetRenderState(SW_RS_ALPHABLENDENABLE, Pick(4) == 0);
        d->SetRenderState(SW_RS_SRCBLEND, SW_BLEND_SRCALPHA);
        d->SetRenderState(SW_RS_DESTBLEND, SW_BLEND_INVSRCALPHA);
        d->SetRenderState(SW_RS_SHADEMODE, Pick(3) == 0 ? SW_SHADE_FLAT : SW_SHADE_GOURAUD);
        d->SetRenderState(SW_RS_LASTPIXEL, Pick(2));
        d->SetRenderState(SW_RS_CULLMODE, 1 + Pick(3));
        // Textured (the opaque ones drawn depth first in a tile) or the diffuse colour alone.
        if (Pick(2)) {
            d->SetTextureStageState(0, SW_TSS_COLOROP, SW_TOP_MODULATE);
            d->SetTextureStageState(0, SW_TSS_COLORARG1, SW_TA_TEXTURE);
            d->SetTextureStageState(0, SW_TSS_COLORARG2, SW_TA_DIFFUSE);
            d->SetTextureStageState(0, SW_TSS_MINFILTER, 1 + Pick(2));
            d->SetTextureStageState(0, SW_TSS_MAGFILTER, 1 + Pick(2));
            d->SetTextureStageState(0, SW_TSS_MIPFILTER, 1 + Pick(3));
            d->SetTexture(0, texture);
        } else {
            t.FlatColourState();
            d->SetTexture(0, nullptr);
        }
    }

    void Clear()
    {
        const uint32_t flags = (Pick(2) ? SW_CLEAR_TARGET : 0) | (Pick(2) ? SW_CLEAR_ZBUFFER : 0);
        std::vector<SwRect> rects(1 + Pick(3));
        for (SwRect& r : rects) {
            r.left = int32_t(Pick(W)), r.top = int32_t(Pick(H));
            r.right = r.left + int32_t(Pick(300)), r.bottom = r.top + int32_t(Pick(200));
        }
        t.device->Clear(uint32_t(rects.size()), rects.data(), flags, uint32_t(random()), Real(0.3f, 1.0f), 0);
    }

    void Viewport()
    {
        SwViewport v{Pick(200), Pick(150), 0, 0, 0.0f, 1.0f};
        v.width = 1 + Pick(W - v.x);
        v.height = 1 + Pick(H - v.y);
        if (Pick(2)) v = SwViewport{0, 0, W, H, 0.0f, 1.0f};
        t.device->SetViewport(v);
    }

    ScreenTexVertex ScreenPoint(float cx, float cy, float spread)
    {
        return ScreenTexVertex{cx + Real(-spread, spread),
                               cy + Real(-spread, spread),
                               Real(0, 1),
                               Real(0.1f, 1.0f),
                               uint32_t(random()),
                               Real(-1, 2),
                               Real(-1, 2)};
    }

    WorldTexVertex WorldPoint(float cx, float cy, float cz, float spread)
    {
        return WorldTexVertex{cx + Real(-spread, spread),
                              cy + Real(-spread, spread),
                              cz + Real(-spread, spread),
                              uint32_t(random()),
                              Real(-1, 2),
                              Real(-1, 2)};
    }

    // A few pixels' worth of primitives somewhere on the target: the draws of one brush surface.
    void SmallScreenDraw()
    {
        std::vector<ScreenTexVertex> v(3 + Pick(5));
        const float cx = Real(-10, float(W) + 10), cy = Real(-10, float(H) + 10), spread = Real(1, 12);
        for (ScreenTexVertex& x : v) x = ScreenPoint(cx, cy, spread);
        const uint32_t primitives[] = {SW_PT_TRIANGLESTRIP, SW_PT_TRIANGLEFAN, SW_PT_TRIANGLELIST,
                                       SW_PT_LINELIST,      SW_PT_LINESTRIP,   SW_PT_POINTLIST};
        t.device->DrawPrimitive(primitives[Pick(6)], FVF_SCREEN_TEX, v.data(), uint32_t(v.size()), 0);
    }

    // A depth in front of the camera: now and then one that puts primitives through the near plane.
    float Depth() { return Pick(60) == 0 ? Real(0.3f, 2.0f) : Real(5.0f, 300.0f); }

    void SmallWorldDraw()
    {
        std::vector<WorldTexVertex> v(3 + Pick(6));
        const float cz = Depth(), cx = Real(-cz, cz), cy = Real(-cz, cz);
        for (WorldTexVertex& x : v) x = WorldPoint(cx, cy, cz, 0.02f * cz);
        std::vector<uint16_t> indices(6);
        for (uint16_t& i : indices) i = uint16_t(Pick(uint32_t(v.size())));
        t.device->DrawIndexedPrimitive(Pick(2) ? SW_PT_TRIANGLELIST : SW_PT_LINELIST, FVF_WORLD_TEX, v.data(),
                                       uint32_t(v.size()), indices.data(), uint32_t(indices.size()), 0);
    }

    // A wire view's batch: thousands of short lines (the edges of many brushes), some long ones across the
    // target, some through the near plane, indexed or not.
    void LineBatch()
    {
        const uint32_t count = 500 + Pick(7000);
        std::vector<WorldTexVertex> v(count);
        for (uint32_t k = 0; k + 1 < count; k += 2) {
            const float cz = Depth(), cx = Real(-cz, cz), cy = Real(-cz, cz);
            v[k] = WorldPoint(cx, cy, cz, 0.01f * cz);
            v[k + 1] = Pick(50) == 0 ? WorldPoint(0, 0, Real(-50, 300), 300.0f) : WorldPoint(cx, cy, cz, 0.03f * cz);
        }
        if (count % 2) v.back() = WorldPoint(0, 0, 50, 40);
        if (Pick(2)) {
            std::vector<uint16_t> indices(2 * count);
            for (uint32_t k = 0; k < indices.size(); ++k)
                indices[k] = Pick(10) == 0 ? uint16_t(Pick(count)) : uint16_t((k / 2 + k % 2) % count);
            t.device->DrawIndexedPrimitive(SW_PT_LINELIST, FVF_WORLD_TEX, v.data(), count, indices.data(),
                                           uint32_t(indices.size()), 0);
        } else {
            t.device->DrawPrimitive(Pick(4) == 0 ? SW_PT_LINESTRIP : SW_PT_LINELIST, FVF_WORLD_TEX, v.data(), count, 0);
        }
    }

    // A solid view's batch of many small triangles (some through the near plane), or a long strip or fan.
    void TriangleBatch()
    {
        const uint32_t primitives[] = {SW_PT_TRIANGLELIST, SW_PT_TRIANGLESTRIP, SW_PT_TRIANGLEFAN, SW_PT_POINTLIST};
        const uint32_t primitive = primitives[Pick(4)];
        const uint32_t count = 500 + Pick(6000);
        std::vector<WorldTexVertex> v(count);
        float cz = Depth(), cx = Real(-cz, cz), cy = Real(-cz, cz);
        for (uint32_t k = 0; k < count; ++k) {
            // A list jumps about every triangle; strips and fans wander.
            if (primitive == SW_PT_TRIANGLELIST && k % 3 == 0) cz = Depth(), cx = Real(-cz, cz), cy = Real(-cz, cz);
            if (primitive != SW_PT_TRIANGLELIST)
                cx += Real(-0.01f, 0.01f) * cz, cy += Real(-0.01f, 0.01f) * cz,
                    cz = std::max(cz + Real(-0.4f, 0.4f), 0.3f);
            v[k] = WorldPoint(cx, cy, cz, (primitive == SW_PT_TRIANGLEFAN ? 0.05f : 0.015f) * cz);
        }
        if (Pick(2)) {
            std::vector<uint16_t> indices(count);
            for (uint32_t k = 0; k < count; ++k) indices[k] = Pick(8) == 0 ? uint16_t(Pick(count)) : uint16_t(k);
            t.device->DrawIndexedPrimitive(primitive, FVF_WORLD_TEX, v.data(), count, indices.data(), count, 0);
        } else {
            t.device->DrawPrimitive(primitive, FVF_WORLD_TEX, v.data(), count, 0);
        }
    }

    SwTestDevice& t;
    SwSurface* texture = nullptr;
};

// A device whose target is also a texture: it draws every command at once, over the whole target, one
// after another, without queue, tiles or pieces.
bool CreateDrawingAtOnce(SwTestDevice& t)
{
    SwSystem::Get().Install(SwSystem::DefaultConfiguration());
    if (SwDirectDrawCreate(nullptr, &t.ddraw) != SW_OK || t.ddraw->QueryDirect3D(&t.d3d) != SW_OK) return false;
    if (t.ddraw->SetCooperativeLevel(1, SW_SCL_NORMAL) != SW_OK) return false;
    SwSurfaceDesc desc{};
    desc.flags = SW_SD_CAPS | SW_SD_WIDTH | SW_SD_HEIGHT | SW_SD_PIXELFORMAT;
    desc.caps.caps = SW_CAPS_TEXTURE | SW_CAPS_3DDEVICE;
    desc.width = W;
    desc.height = H;
    desc.format = SwFormatX8R8G8B8();
    if (t.ddraw->CreateSurface(desc, &t.target) != SW_OK) return false;
    desc.caps.caps = SW_CAPS_ZBUFFER;
    desc.format = SwFormatDepth(32, 0);
    if (t.ddraw->CreateSurface(desc, &t.zbuffer) != SW_OK) return false;
    if (t.target->AddAttachedSurface(t.zbuffer) != SW_OK) return false;
    const SwGuid guid = SwSystem::Get().Configuration().drivers[0].devices[0].desc.device_guid;
    return t.d3d->CreateDevice(guid, t.target, &t.device) == SW_OK;
}

// threads 0: drawn at once, one command after another.
Frame DrawCrowd(uint32_t threads, uint32_t seed, int steps, SwCodePath path, uint32_t tile_size = 0)
{
    SwRenderQueue::SetThreadCount(std::max(threads, 1u));
    SwRenderQueue::SetTileSize(tile_size);
    SwSetCodePath(path);
    Frame frame;
    {
        SwTestDevice t;
        if (!(threads == 0 ? CreateDrawingAtOnce(t) : t.Create(W, H, 8))) {
            ADD_FAILURE() << "no device";
            return frame;
        }
        CrowdMaker scene(t, seed);
        scene.Run(steps);
        frame = t.Take();
    }
    SwRenderQueue::SetThreadCount(0);
    SwRenderQueue::SetTileSize(0);
    SwResetCodePath();
    return frame;
}

size_t DifferentPixels(const Frame& a, const Frame& b)
{
    size_t n = 0;
    for (size_t i = 0; i + 3 < std::min(a.colour.size(), b.colour.size()); i += 4)
        n += std::memcmp(&a.colour[i], &b.colour[i], 4) != 0;
    return n + (a.colour.size() != b.colour.size() ? 1 : 0);
}

}  // namespace

TEST(SwRenderQueueCrowdTest, ManySmallDrawsAndLargeBatchesGiveTheBytesOfOneThread)
{
    for (uint32_t seed : {11u, 12u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const int steps = 200;
        const Frame one = DrawCrowd(0, seed, steps, SwCodePath::PLAIN);
        ASSERT_GT(one.pixels, 100000u);
        auto expect_same = [&](const Frame& many) {
            EXPECT_EQ(many.pixels, one.pixels);
            EXPECT_EQ(DifferentPixels(many, one), 0u);
            EXPECT_TRUE(std::memcmp(many.depth.data(), one.depth.data(), one.depth.size() * sizeof(float)) == 0);
        };
        for (uint32_t threads : {1u, 3u, 8u, 13u}) {
            SCOPED_TRACE(testing::Message() << "threads " << threads);
            expect_same(DrawCrowd(threads, seed, steps, SwBestCodePath()));
        }
        for (uint32_t tile_size : {8u, 32u, 128u}) {
            for (uint32_t threads : {2u, 5u}) {
                SCOPED_TRACE(testing::Message() << "tile size " << tile_size << ", threads " << threads);
                expect_same(DrawCrowd(threads, seed, steps, SwBestCodePath(), tile_size));
            }
        }
    }
}
