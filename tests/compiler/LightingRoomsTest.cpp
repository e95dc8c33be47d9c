// Two rooms lit with shadows through the compiler's own octal tree: a light in one room leaves the other
// dark, and a pane of red glass in the wall lets red light through. The glass texture is a real texture
// of the renderer, read the way the lighting reads every see-through texture.
#include "compiler/LightingTestSetup.h"

#include "compiler/WorldSubdivide.h"
#include "platform/sw/SwSurface.h"
#include "renderer/GxFixture.h"
#include "renderer/gx_Texture.h"

using namespace lighting_test;

namespace {

class LightingRoomsTest : public LightingTestOn<gxtest::GxRunningTest> {
protected:
    // The largest red and green bytes over every texel of the brush's maps.
    std::pair<int, int> Brightest(const Brush& b) const
    {
        int red = 0, green = 0;
        for (int s = 0; s < b.surface_count; s++) {
            const LIGHTMAP_INFO& info = b.surface_lightmap_info[size_t(s)];
            const int w = int(std::lround(info.u_size * 256)), h = int(std::lround(info.v_size * 256));
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    const uint32_t t = PageTexel(info, x, y);
                    red = std::max(red, int(t >> 16) & 0xFF), green = std::max(green, int(t >> 8) & 0xFF);
                }
        }
        return {red, green};
    }

    // Two rooms split by a wall at x = 0 with a window (z -32..32, y 64..192) holding a pane of `pane`.
    void BuildRooms(int pane)
    {
        left_floor = AddBox({-512, -16, -256}, {-16, 0, 256});
        right_floor = AddBox({16, -16, -256}, {512, 0, 256});
        AddBox({-16, 0, -256}, {16, 256, -32});
        AddBox({-16, 0, 32}, {16, 256, 256});
        AddBox({-16, 0, -32}, {16, 64, 32});
        AddBox({-16, 192, -32}, {16, 256, 32});
        AddBox({-2, 64, -32}, {2, 192, 32}, pane);
        AddBox({-512, 256, -256}, {512, 272, 256});
        LightSpec s;
        s.position = {-200, 180, 0}, s.range = 900, s.intensity = 1.5f;
        AddLight(s);
        this->globals.Subdivide().BuildOctalTree();
    }

    Brush* left_floor = nullptr;
    Brush* right_floor = nullptr;
};

}  // namespace

TEST_F(LightingRoomsTest, ALightInOneRoomLeavesTheOtherDarkUnlessGlassLetsItThrough)
{
    const int stone = 1;
    BuildRooms(stone);
    ASSERT_TRUE(Light(2, 1));
    EXPECT_GT(Brightest(*left_floor).first, 100);
    EXPECT_EQ(Brightest(*right_floor), (std::pair{0, 0}));
    // Without shadows the light reaches the right room through the wall.
    ASSERT_TRUE(Light(1, 1));
    EXPECT_GT(Brightest(*right_floor).first, 30);
}

TEST_F(LightingRoomsTest, RedGlassTintsTheLightItLetsThrough)
{
    const int glass = AddMaterial("red glass");
    const uint32_t texture = gxTCreate(4, 4, 32, 4, GX_TT_COLOR_ALPHA, 0, 0, 2047);
    ASSERT_NE(texture, GX_NO_TEXTURE);
    std::vector<uint32_t> texels(16, 0x80FF0000);  // red, half opaque
    ASSERT_EQ(gxTComputeMipLevels(texture, texels.data()), 0);
    scene->texture_index[glass] = texture;
    scene->transparent_material[glass] = 1;
    BuildRooms(glass);
    ASSERT_TRUE(Light(2, 1));
    const auto [red, green] = Brightest(*right_floor);
    EXPECT_GT(red, 20) << "light passes the pane";
    EXPECT_LT(green * 3, red * 2) << "and comes out red";
    // The same pane with an opaque texel blocks.
    texels.assign(16, 0xFFFF0000);
    ASSERT_EQ(gxTComputeMipLevels(texture, texels.data()), 0);
    ASSERT_TRUE(Light(2, 1));
    EXPECT_EQ(Brightest(*right_floor), (std::pair{0, 0}));
}

TEST_F(LightingRoomsTest, ThePagesBecomeTexturesOfTheLightmappedView)
{
    BuildRooms(1);
    ASSERT_TRUE(Light(2, 1));
    ASSERT_EQ(scene->lightmap_index.size(), size_t(scene->lightmap_count));
    EXPECT_EQ(scene->render_mode, 2);
    for (int p = 0; p < scene->lightmap_count; p++) {
        const uint32_t handle = scene->lightmap_index[size_t(p)];
        ASSERT_LT(handle, GX_TEXTURE_COUNT);
        GXTexture& t = *gxvTTable[handle];
        EXPECT_EQ(t.width, 256u);
        EXPECT_EQ(t.level, 8u);
        bh::sw::SwSurfaceDesc desc{};
        ASSERT_EQ(t.surface->Lock(nullptr, &desc, 0), bh::sw::SW_OK);
        int differing = 0;
        for (uint32_t y = 0; y < 256; y += 3)
            for (uint32_t x = 0; x < 256; x += 5) {
                uint32_t pixel = 0;
                for (uint32_t b = 0; b < t.actformat->pixelsize; b++)
                    pixel |= uint32_t(desc.bits[size_t(y) * uint32_t(desc.pitch) + x * t.actformat->pixelsize + b])
                             << (8 * b);
                const uint32_t rgb = gxiTPixelToArgb(pixel, *t.actformat, false) & 0xFFFFFF;
                differing += rgb != scene->lightmaps[size_t(p)][y * 256 + x];
            }
        t.surface->Unlock(nullptr);
        EXPECT_EQ(differing, 0) << "page " << p;
    }
    // A new run destroys the old pages' textures (level 8) before making its own: never more than one set.
    ASSERT_TRUE(Light(0));
    int pages = 0;
    for (uint32_t h = 0; h < GX_TEXTURE_COUNT; h++) pages += gxvTTable[h] && (gxvTTable[h]->level & 8);
    EXPECT_EQ(pages, scene->lightmap_count);
}
