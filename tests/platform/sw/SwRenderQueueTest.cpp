// Drawing in tiles and threads must give the same bytes as drawing one command after another over the whole
// target: random scenes of every kind of primitive, state, clear and texture change are drawn in one tile
// on one thread, then in tiles of several sizes with several threads, and compared exactly.
#include "platform/sw/SwRenderQueue.h"

#include "SwTestSetup.h"

#include "platform/sw/SwCodePath.h"
#include "platform/sw/SwVertexBuffer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace bh::sw;
using namespace bh::sw::test;

namespace {

// Handed to the device as raw bytes, so the field order must follow FVF_VERTEX: position, diffuse,
// specular, then the two coordinate sets. All nine fields are four bytes wide, giving 36 bytes a
// vertex with no gaps.
struct Vertex {  // SW_FVF_XYZ | SW_FVF_DIFFUSE | SW_FVF_SPECULAR | two coordinate sets
    float x, y, z;
    uint32_t diffuse, specular;
    float u0, v0, u1, v1;
};
// Laid out to match FVF_SCREEN2 in the same way. The fourth position value makes it 40 bytes, so
// the two vertex types cannot share a format code or a buffer stride.
struct ScreenVertex2 {  // SW_FVF_XYZRHW | SW_FVF_DIFFUSE | SW_FVF_SPECULAR | two coordinate sets
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u0, v0, u1, v1;
};
// The count of coordinate sets is a number shifted into the code, not a flag. Adding a set to
// Vertex means raising the 2 here as well, or the stride read from the code no longer fits the
// struct.
constexpr uint32_t FVF_VERTEX = SW_FVF_XYZ | SW_FVF_DIFFUSE | SW_FVF_SPECULAR | (2u << SW_FVF_TEXCOUNT_SHIFT);
constexpr uint32_t FVF_SCREEN2 = SW_FVF_XYZRHW | SW_FVF_DIFFUSE | SW_FVF_SPECULAR | (2u << SW_FVF_TEXCOUNT_SHIFT);

// Tiles at the right and bottom edges are therefore partly outside the target. With tiles of 128,
// the second column is 75 pixels wide and the second row 29 high.
constexpr uint32_t W = 203, H = 157;  // not a multiple of any tile size

// What a scene left behind.
using Picture = SwTestDevice::Frame;

SwMatrix Perspective()
{
    // For row vectors, depth comes out as (z * q - q * zn) / z: 0 at z = 1 and 1 at z = 200, where
    // q is 200 / 199.
    const float zn = 1.0f, zf = 200.0f, q = zf / (zf - zn);
    SwMatrix m{};
    // The factor W / H on _22 keeps shapes undistorted on a target wider than high. _34 copies
    // view depth into w for the perspective divide.
    m._11 = 1.2f, m._22 = 1.2f * float(W) / float(H), m._33 = q, m._34 = 1, m._43 = -q * zn;
    return m;
}

// What a random scene holds besides its seed and length.
enum class SceneKind {
    MIXED,       // everything
    LINES_ONLY,  // lines of every slope, rising and falling, across tiles of every size
    FILTERED,    // bilinear filters at every level, wrap or clamp, large coordinate ranges (minified mips)
};

// Issues a random but repeatable stream of device calls. Every choice comes from the one seeded
// generator, so two makers with the same seed and kind make the same calls, which is what lets
// Draw's pictures be compared. A choice must never depend on threads, tiles or code path, and
// adding or removing one Pick shifts everything after it.
class SceneMaker : SwChooser {
public:
    SceneMaker(SwTestDevice& t_in, uint32_t seed, SceneKind kind)
        : SwChooser(seed), t(t_in), lines_only(kind == SceneKind::LINES_ONLY), filtered(kind == SceneKind::FILTERED)
    {
        // The first texture has the full chain of six levels, 32 down to 1; the other two have a
        // single level. ChangeTexture relies on these three coming first in the list.
        for (uint32_t k = 0; k < 3; ++k) {
            std::vector<uint32_t> texels(32 * 32);
            for (uint32_t& c : texels) c = uint32_t(random());
            textures.push_back(t.MakeTexture(32, 32, texels.data(), k == 0 ? 6 : 1));
        }
        std::vector<uint32_t> odd(20 * 12);  // sizes that are no power of two, with mips
        for (uint32_t& c : odd) c = uint32_t(random());
        textures.push_back(t.MakeTexture(20, 12, odd.data(), 4));
        // Room for 64 vertices; WorldDraw limits its copy to this number and later overwrites
        // exactly this many.
        SwVertexBufferDesc desc{0, FVF_VERTEX, 64};
        t.d3d->CreateVertexBuffer(desc, &buffer, 0);
    }
    // Uses objects made through the test device, so the maker has to be destroyed before it. Draw
    // declares the device first for this reason.
    ~SceneMaker()
    {
        for (SwSurface*& texture : textures) SwRelease(texture);
        SwRelease(buffer);
    }

    // The opening clear gives every pixel a known colour and the farthest depth before any random
    // step. The projection is set once and no step changes it, while states, textures and the
    // world matrix carry over from step to step.
    void Run(int steps)
    {
        SwDevice* d = t.device;
        d->SetTransform(SW_TRANSFORM_PROJECTION, Perspective());
        d->Clear(0, nullptr, SW_CLEAR_TARGET | SW_CLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
        d->BeginScene();
        for (int k = 0; k < steps; ++k) Step();
        d->EndScene();
    }

private:
    void Step()
    {
        // Values 7 to 10 fall to the default, so four of the eleven outcomes are world draws and
        // one is a screen draw. The rest change something between draws.
        switch (Pick(11)) {
            case 0:
                RenderStates();
                break;
            case 1:
                StageStates();
                break;
            case 2:
                Clear();
                break;
            case 3:
                ChangeTexture();
                break;
            case 4:
                Viewport();
                break;
            case 5:
                ScreenDraw();
                break;
            case 6:
                // Only the texture changes between two draws.
                t.device->SetTexture(Pick(2), textures[Pick(uint32_t(textures.size()))]);
                break;
            default:
                WorldDraw();
                break;
        }
    }

    // Sets all of these states together, and they hold until the next call. 1 + Pick(n) covers 1
    // to n, so zero is not passed for the blend, compare and cull choices.
    void RenderStates()
    {
        SwDevice* d = t.device;
        d->SetRenderState(SW_RS_ALPHABLENDENABLE, Pick(2));
        d->SetRenderState(SW_RS_SRCBLEND, 1 + Pick(13));
        d->SetRenderState(SW_RS_DESTBLEND, 1 + Pick(11));
        d->SetRenderState(SW_RS_ALPHATESTENABLE, Pick(2));
        d->SetRenderState(SW_RS_ALPHAREF, Pick(256));
        d->SetRenderState(SW_RS_ALPHAFUNC, 1 + Pick(8));
        // Three picks in four keep less-or-equal. An even choice among all eight functions would
        // leave the ordinary depth test, where the order of overlapping draws matters, in few of
        // the scenes' draws.
        d->SetRenderState(SW_RS_ZFUNC, Pick(4) == 0 ? 1 + Pick(8) : SW_CMP_LESSEQUAL);
        d->SetRenderState(SW_RS_ZWRITEENABLE, Pick(4) != 0);
        d->SetRenderState(SW_RS_ZENABLE, Pick(5) != 0);
        d->SetRenderState(SW_RS_CULLMODE, 1 + Pick(3));
        d->SetRenderState(SW_RS_SHADEMODE, Pick(4) == 0 ? SW_SHADE_FLAT : SW_SHADE_GOURAUD);
        d->SetRenderState(SW_RS_SPECULARENABLE, Pick(3) == 0);
        d->SetRenderState(SW_RS_LASTPIXEL, Pick(2));
        d->SetRenderState(SW_RS_TEXTUREFACTOR, uint32_t(random()));
    }

    void StageStates()
    {
        SwDevice* d = t.device;
        // The order counts: the alpha operation below picks from the first four entries only, so a
        // colour-only operation such as the dot product must stay behind them.
        const uint32_t ops[] = {SW_TOP_SELECTARG1, SW_TOP_SELECTARG2, SW_TOP_MODULATE,  SW_TOP_MODULATE2X,
                                SW_TOP_ADD,        SW_TOP_SUBTRACT,   SW_TOP_ADDSIGNED, SW_TOP_BLENDTEXTUREALPHA,
                                SW_TOP_ADDSMOOTH,  SW_TOP_DOTPRODUCT3};
        // The alpha arguments pick from the first five, which leaves the complement and
        // alpha-replicate forms to the colour arguments.
        const uint32_t args[] = {SW_TA_DIFFUSE,
                                 SW_TA_CURRENT,
                                 SW_TA_TEXTURE,
                                 SW_TA_TFACTOR,
                                 SW_TA_SPECULAR,
                                 SW_TA_TEXTURE | SW_TA_COMPLEMENT,
                                 SW_TA_TEXTURE | SW_TA_ALPHAREPLICATE};
        for (uint32_t s = 0; s < 2; ++s) {
            // Only stage 1 can be disabled, so stage 0 always has a colour operation. The short
            // circuit also means that stage 0 takes no random number for this test.
            d->SetTextureStageState(s, SW_TSS_COLOROP, s == 1 && Pick(3) == 0 ? SW_TOP_DISABLE : ops[Pick(10)]);
            d->SetTextureStageState(s, SW_TSS_COLORARG1, args[Pick(7)]);
            d->SetTextureStageState(s, SW_TSS_COLORARG2, args[Pick(7)]);
            d->SetTextureStageState(s, SW_TSS_ALPHAOP, ops[Pick(4)]);
            d->SetTextureStageState(s, SW_TSS_ALPHAARG1, args[Pick(5)]);
            d->SetTextureStageState(s, SW_TSS_ALPHAARG2, args[Pick(5)]);
            d->SetTextureStageState(s, SW_TSS_TEXCOORDINDEX, Pick(2));
            d->SetTextureStageState(s, SW_TSS_ADDRESS, 1 + Pick(4));
            // Comes after SW_TSS_ADDRESS, which covers both directions; in the other order the
            // separate V mode would be overwritten.
            if (Pick(3) == 0) d->SetTextureStageState(s, SW_TSS_ADDRESSV, 1 + Pick(4));
            d->SetTextureStageState(s, SW_TSS_BORDERCOLOR, uint32_t(random()));
            d->SetTextureStageState(s, SW_TSS_MAGFILTER, 1 + Pick(2));
            d->SetTextureStageState(s, SW_TSS_MINFILTER, 1 + Pick(2));
            d->SetTextureStageState(s, SW_TSS_MIPFILTER, 1 + Pick(3));
            // Replaces the filters and address modes chosen above, while the mip filter stays
            // random. The random numbers for the replaced values have already been used, and the
            // two Picks here make a filtered scene diverge from a mixed one with the same seed.
            if (filtered) {
                d->SetTextureStageState(s, SW_TSS_MAGFILTER, SW_TFG_LINEAR);
                d->SetTextureStageState(s, SW_TSS_MINFILTER, SW_TFN_LINEAR);
                d->SetTextureStageState(s, SW_TSS_ADDRESSU, Pick(2) ? SW_TADDRESS_WRAP : SW_TADDRESS_CLAMP);
                d->SetTextureStageState(s, SW_TSS_ADDRESSV, Pick(2) ? SW_TADDRESS_WRAP : SW_TADDRESS_CLAMP);
            }
            // Pick gives 0 to 1199, so the bias runs from -3.0 to 2.995. The cast to a signed type
            // has to come before the subtraction, since an unsigned value below 600 would wrap.
            float bias = Pick(4) == 0 ? float(int32_t(Pick(1200)) - 600) / 200.0f : 0.0f;
            // Stage states are plain uint32_t values, so the float travels as its bit pattern; a
            // numeric conversion would lose the fraction and the sign.
            d->SetTextureStageState(s, SW_TSS_MIPMAPLODBIAS, std::bit_cast<uint32_t>(bias));
            // One value more than there are textures: with four textures, a pick of 4 unbinds the
            // stage, so drawing without a texture is covered too.
            uint32_t which = Pick(uint32_t(textures.size()) + 1);
            d->SetTexture(s, which < textures.size() ? textures[which] : nullptr);
        }
    }

    void Clear()
    {
        // Both flags can be absent, which makes a clear that names no buffer one of the cases.
        const uint32_t flags = (Pick(2) ? SW_CLEAR_TARGET : 0) | (Pick(2) ? SW_CLEAR_ZBUFFER : 0);
        // Zero to two rectangles; with none, a null pointer is passed, as in the opening clear of
        // Run.
        std::vector<SwRect> rects(Pick(3));
        for (SwRect& r : rects) {
            r.left = int32_t(Pick(W)), r.top = int32_t(Pick(H));
            // The sides may be zero, giving an empty rectangle, and may pass the target's edge: a
            // left of 202 plus a width of 79 ends at 281, beyond the 203 columns.
            r.right = r.left + int32_t(Pick(80)), r.bottom = r.top + int32_t(Pick(60));
        }
        t.device->Clear(uint32_t(rects.size()), rects.empty() ? nullptr : rects.data(), flags, uint32_t(random()),
                        Real(0.2f, 1.0f), 0);
    }

    // Rewrites part of a texture between draws (the draws before it must still see the old texels).
    void ChangeTexture()
    {
        // Only the three 32 x 32 textures are rewritten, not the 20 x 12 one at the end of the
        // list.
        SwSurface* level = textures[Pick(3)];
        // Goes down at most two levels and stops early at the end of the chain, so a texture with
        // one level is changed at its top.
        for (uint32_t k = Pick(3); k > 0 && level->NextLevel(); --k) level = level->NextLevel();
        SwSurfaceDesc locked{};
        if (level->Lock(nullptr, &locked, 0) != SW_OK) return;
        // Each round changes one byte, a single channel of a four-byte texel. Rows are found by
        // the pitch but the column stays below width * 4, so bytes between the rows are not
        // touched.
        for (uint32_t n = 0; n < 40; ++n)
            locked.bits[size_t(Pick(locked.height)) * size_t(locked.pitch) + Pick(locked.width * 4)] =
                uint8_t(random());
        level->Unlock(nullptr);
    }

    void Viewport()
    {
        SwViewport v{Pick(40), Pick(30), 0, 0, 0.0f, 1.0f};
        // The origin is at most (39, 29), so the subtraction cannot wrap, and x + width is at most
        // W. The added 1 rules out an empty viewport.
        v.width = 1 + Pick(W - v.x);
        v.height = 1 + Pick(H - v.y);
        // Half the calls go back to the whole target; otherwise much of a long scene would be
        // drawn into small windows.
        if (Pick(2)) v = SwViewport{0, 0, W, H, 0.0f, 1.0f};
        t.device->SetViewport(v);
    }

    // The braces evaluate their values from left to right, so the random numbers go to the fields
    // in a fixed order. Only the first coordinate set grows to -40..40 in a filtered scene; the
    // second stays within 0..1.
    Vertex RandomVertex(float cx, float cy, float cz, float spread)
    {
        return Vertex{cx + Real(-spread, spread),
                      cy + Real(-spread, spread),
                      cz + Real(-spread, spread),
                      uint32_t(random()),
                      uint32_t(random()),
                      filtered ? Real(-40, 40) : Real(-2, 3),
                      filtered ? Real(-40, 40) : Real(-2, 3),
                      Real(0, 1),
                      Real(0, 1)};
    }

    void WorldDraw()
    {
        SwDevice* d = t.device;
        const uint32_t primitives[] = {SW_PT_POINTLIST,    SW_PT_LINELIST,      SW_PT_LINESTRIP,
                                       SW_PT_TRIANGLELIST, SW_PT_TRIANGLESTRIP, SW_PT_TRIANGLEFAN};
        // Entries 1 and 2 of the table are the two line kinds, so a lines-only scene depends on
        // their position there.
        const uint32_t primitive = lines_only ? primitives[1 + Pick(2)] : primitives[Pick(6)];
        // Near and far ones, some crossing the near plane and the sides.
        const float cz = Real(0.5f, 60.0f), spread = Pick(4) == 0 ? 40.0f : Real(1.0f, 12.0f);
        // The view at depth cz reaches cz / 1.2 to each side, so some centres lie outside it. With
        // cz = 30 and cx = 30, the projected x is 1.2, just past the edge at 1.
        const float cx = Real(-cz, cz), cy = Real(-cz, cz);
        // 3 to 32 vertices, whatever the primitive: a triangle list may get a number that is not a
        // multiple of three, and a line list an odd one.
        std::vector<Vertex> v(3 + Pick(30));
        for (Vertex& x : v) x = RandomVertex(cx, cy, cz, spread);
        if (Pick(3) == 0) {
            // Built from the identity each time, so shifts do not add up. The matrix stays in
            // force for the later world draws until another one replaces it.
            SwMatrix world = SwIdentityMatrix();
            world._41 = Real(-1, 1);
            d->SetTransform(SW_TRANSFORM_WORLD, world);
        }
        switch (Pick(4)) {
            case 0: {
                // 3 to 60 indices, each below the vertex count. Repeats are allowed, so some
                // triangles collapse to a line or a point.
                std::vector<uint16_t> indices(3 * (1 + Pick(20)));
                for (uint16_t& i : indices) i = uint16_t(Pick(uint32_t(v.size())));
                d->DrawIndexedPrimitive(primitive, FVF_VERTEX, v.data(), uint32_t(v.size()), indices.data(),
                                        uint32_t(indices.size()), 0);
                break;
            }
            case 1: {
                void* data = nullptr;
                if (buffer->Lock(0, &data, nullptr) != SW_OK) return;
                // Keeps the copy inside the buffer's 64 vertices. The 32 chosen at most above
                // already fit, so this matters only if that range grows.
                v.resize(std::min<size_t>(v.size(), 64));
                std::memcpy(data, v.data(), v.size() * sizeof(Vertex));
                buffer->Unlock();
                d->DrawPrimitiveVB(primitive, buffer, 0, uint32_t(v.size()), 0);
                // Overwritten at once: the queued draw must have kept its own copy.
                buffer->Lock(0, &data, nullptr);
                // Bytes of 0x7F make floats of about 3.4e38, so a draw that read the buffer late
                // would get positions far from the ones it was given.
                std::memset(data, 0x7F, 64 * sizeof(Vertex));
                buffer->Unlock();
                break;
            }
            default:
                d->DrawPrimitive(primitive, FVF_VERTEX, v.data(), uint32_t(v.size()), 0);
                break;
        }
    }

    // Positions are given directly in pixels. With a spread of up to 120 around a centre on the
    // target, many primitives cross its edges.
    void ScreenDraw()
    {
        std::vector<ScreenVertex2> v(3 + Pick(12));
        const float cx = Real(0, float(W)), cy = Real(0, float(H)), spread = Real(2, 120);
        for (ScreenVertex2& x : v) {
            // A separate value for each vertex makes texture coordinates vary in perspective
            // across the primitive, not just linearly.
            float rhw = Real(0.05f, 1.0f);
            x = ScreenVertex2{cx + Real(-spread, spread),
                              cy + Real(-spread, spread),
                              Real(0, 1),
                              rhw,
                              uint32_t(random()),
                              uint32_t(random()),
                              Real(-1, 2),
                              Real(-1, 2),
                              Real(0, 1),
                              Real(0, 1)};
        }
        const uint32_t primitives[] = {SW_PT_POINTLIST, SW_PT_LINESTRIP, SW_PT_TRIANGLESTRIP, SW_PT_TRIANGLEFAN};
        t.device->DrawPrimitive(lines_only ? SW_PT_LINESTRIP : primitives[Pick(4)], FVF_SCREEN2, v.data(),
                                uint32_t(v.size()), 0);
    }

    // Held by reference, so the device must outlive the maker.
    SwTestDevice& t;
    // The three 32 x 32 textures, then the 20 x 12 one; ChangeTexture depends on this order.
    std::vector<SwSurface*> textures;
    SwVertexBuffer* buffer = nullptr;
    bool lines_only;
    bool filtered;
};

// Tiles of this size hold the whole target: every command drawn over all of it before the next.
constexpr uint32_t ONE_TILE = 4096;

Picture Draw(uint32_t threads, uint32_t seed, int steps, bool alpha_target, SceneKind kind, uint32_t padding = 12,
             SwCodePath path = SwBestCodePath(), uint32_t tile_size = 0)
{
    // These three settings belong to the whole process, not to a device, so they are made before
    // the device exists and put back once it is gone.
    SwRenderQueue::SetThreadCount(threads);
    SwRenderQueue::SetTileSize(tile_size);
    SwSetCodePath(path);
    Picture picture;
    {
        SwTestDevice t;
        if (!t.Create(W, H, padding, alpha_target)) {
            ADD_FAILURE() << "no device";
            return picture;
        }
        // Declared after the device, hence destroyed before it, as the maker's destructor needs.
        SceneMaker scene(t, seed, kind);
        scene.Run(steps);
        // The frame is taken by value while the device still lives and outlasts it, so the caller
        // can compare pictures from devices that no longer exist.
        picture = t.Take();
    }
    SwRenderQueue::SetThreadCount(0);
    SwRenderQueue::SetTileSize(0);
    SwResetCodePath();
    return picture;
}

// Gives the index of the first unequal byte, or the common length when the buffers are equal: {1,
// 2, 3} against {1, 2, 4} gives 2, and against itself 3. Tests compare the result with the length,
// so a failure message shows where the pictures part.
size_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return i;
    return a.size() == b.size() ? a.size() : std::min(a.size(), b.size());
}

}  // namespace

// Every thread count, tile size and code path (one pixel at a time, four, eight, sixteen) must give the bytes
// of one thread drawing one pixel at a time with the whole target as its one tile. A path the processor lacks
// falls back to the widest it has.
TEST(SwRenderQueueTest, ThreadedScenesGiveTheBytesOfOneThread)
{
    // The seed, length, target kind and scene kind fix the picture; everything else passed to Draw
    // must leave it unchanged.
    struct Case {
        const char* name;
        uint32_t seed;
        int steps;
        bool alpha_target;
        SceneKind kind;
    };
    const Case cases[] = {
        {"mixed scene", 1, 300, false, SceneKind::MIXED},
        {"mixed scene, other seed", 2, 300, false, SceneKind::MIXED},
        {"long scene on an alpha target", 3, 600, true, SceneKind::MIXED},
        {"lines only", 4, 400, false, SceneKind::LINES_ONLY},
        {"filtered textures", 6, 300, false, SceneKind::FILTERED},
    };
    const SwCodePath paths[] = {SwCodePath::PLAIN, SwCodePath::SSE2, SwCodePath::AVX2, SwCodePath::AVX512};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference for every comparison in this case. The other draws leave the tile size at
        // 0 or set a small one, so even those with one thread differ from it in tiling.
        const Picture one = Draw(1, c.seed, c.steps, c.alpha_target, c.kind, 12, SwCodePath::PLAIN, ONE_TILE);
        ASSERT_GT(one.pixels, 10000u);  // the scene draws something worth comparing
        auto expect_same = [&](const Picture& many) {
            EXPECT_EQ(many.pixels, one.pixels);
            EXPECT_EQ(FirstDifference(many.colour, one.colour), one.colour.size());
            // Depth is compared bit by bit, which is stricter than comparing floats: 0.0 and -0.0
            // count as different.
            EXPECT_TRUE(std::memcmp(many.depth.data(), one.depth.data(), one.depth.size() * sizeof(float)) == 0);
        };
        for (SwCodePath path : paths) {
            for (uint32_t threads : {1u, 2u, 3u, 8u, 13u}) {
                SCOPED_TRACE(testing::Message() << "code path " << uint32_t(path) << ", threads " << threads);
                expect_same(Draw(threads, c.seed, c.steps, c.alpha_target, c.kind, 12, path));
            }
        }
        // Small tiles put tile edges through most primitives.
        for (uint32_t tile_size : {8u, 16u, 32u, 128u}) {
            // With tiles of 8 pixels the target needs 26 x 20 of them. One thread shows errors of
            // the tiling alone, three add those of sharing the tiles out.
            for (uint32_t threads : {1u, 3u}) {
                SCOPED_TRACE(testing::Message() << "tile size " << tile_size << ", threads " << threads);
                expect_same(Draw(threads, c.seed, c.steps, c.alpha_target, c.kind, 12, SwBestCodePath(), tile_size));
            }
        }
    }
}

// A padding that is not a multiple of four leaves every other row's pixels unaligned for uint32_t; the
// sanitizer build's alignment check sees any pixel read or written as a uint32_t there.
TEST(SwRenderQueueTest, OddPitchPaddingGivesTheBytesOfAnAlignedTarget)
{
    for (bool alpha_target : {false, true}) {
        SCOPED_TRACE(alpha_target ? "alpha target" : "opaque target");
        // Padding 0 gives rows of 203 * 4 = 812 bytes, so each row starts on a multiple of four
        // from the first.
        const Picture aligned = Draw(1, 5, 200, alpha_target, SceneKind::MIXED, 0);
        ASSERT_GT(aligned.pixels, 10000u);
        // A padding of 1 shifts each row by one more byte until the fourth row after the first
        // lines up again; 3 does the same backwards, and 6 alternates between aligned rows and
        // rows two bytes off.
        for (uint32_t padding : {1u, 3u, 6u}) {
            for (uint32_t threads : {1u, 3u}) {
                SCOPED_TRACE(testing::Message() << "padding " << padding << ", threads " << threads);
                const Picture padded = Draw(threads, 5, 200, alpha_target, SceneKind::MIXED, padding);
                EXPECT_EQ(padded.pixels, aligned.pixels);
                EXPECT_EQ(FirstDifference(padded.colour, aligned.colour), aligned.colour.size());
            }
        }
    }
}

TEST(SwRenderQueueTest, QueuedDrawsAreSeenByLocksStatisticsAndTheirOwnLaterDraws)
{
    // A fixed count, so the test runs with several threads whatever the default is on the machine.
    SwRenderQueue::SetThreadCount(4);
    {
        SwTestDevice t;
        ASSERT_TRUE(t.Create(64, 48));
        t.FlatColourState();
        // Without a depth test or culling, neither the quad's depth nor the winding of the strip
        // can reject pixels, so the count of 200 depends on coverage alone.
        t.device->SetRenderState(SW_RS_ZENABLE, 0);
        t.device->SetRenderState(SW_RS_CULLMODE, SW_CULL_NONE);
        ASSERT_EQ(t.device->BeginScene(), SW_OK);
        // A quad of 20 x 10 pixels (centres 10..29, 5..14), then a clear of its left half inside the scene.
        const bh::sw::test::ScreenVertex quad[4] = {{9.5f, 4.5f, 0, 1, 0xFF00FF00},
                                                    {29.5f, 4.5f, 0, 1, 0xFF00FF00},
                                                    {9.5f, 14.5f, 0, 1, 0xFF00FF00},
                                                    {29.5f, 14.5f, 0, 1, 0xFF00FF00}};
        ASSERT_EQ(t.device->DrawPrimitive(SW_PT_TRIANGLESTRIP, FVF_SCREEN, quad, 4, 0), SW_OK);
        // Covers columns 0 to 19, which takes in columns 10 to 19 of the quad. The pixel count
        // expected below is still 20 * 10 = 200: cleared pixels neither add to it nor lower it.
        const SwRect left{0, 0, 20, 48};
        ASSERT_EQ(t.device->Clear(1, &left, SW_CLEAR_TARGET, 0xFF0000FF, 1.0f, 0), SW_OK);
        // Inside the scene, before any EndScene: the statistics and a lock see both.
        EXPECT_EQ(t.device->Stats().pixels_written, 200u);
        SwSurfaceDesc locked{};
        // The lock has to wait for the queued draw and clear, in that order, before it hands out
        // the bits.
        ASSERT_EQ(t.target->Lock(nullptr, &locked, SW_LOCK_READONLY), SW_OK);
        // Copies the four bytes out instead of casting the pointer, so the read does not depend on
        // the row's alignment.
        auto at = [&](int x, int y) {
            uint32_t c;
            std::memcpy(&c, locked.bits + size_t(y) * size_t(locked.pitch) + size_t(x) * 4, 4);
            return c;
        };
        EXPECT_EQ(at(15, 10), 0xFF0000FFu);  // cleared after the draw
        EXPECT_EQ(at(25, 10), 0xFF00FF00u);  // drawn
        EXPECT_EQ(at(25, 20), 0u);           // untouched: still as created
        t.target->Unlock(nullptr);
        t.device->EndScene();
    }
    SwRenderQueue::SetThreadCount(0);
}
