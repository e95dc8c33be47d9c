// Lightmap pages: first-fit placement in reading order, the order of cells, render groups and materials,
// the narrowing of uniform maps, and the halving that combines four pages into one.
#include "compiler/LightingTestSetup.h"

#include <cstring>
#include <functional>
#include <random>

using namespace lighting_test;

namespace {

class LightmapPagesTest : public LightingTest {
protected:
    // A brush of `count` flat surfaces, each with a w x h map in the store whose texel (x, y) is
    // `colour(surface, x, y)`.
    Brush* AddMaps(int count, int w, int h, const std::function<uint32_t(int, int, int)>& colour, int material = 1)
    {
        Brush* b = new Brush;
        b->type = BRUSH_BOX;
        b->surface_count = count;
        b->AllocMemoryForBrushData();
        EXPECT_TRUE(scene->AddBrush(b));
        const int slot = scene->GetBrushIndex(b);
        if (int(store.brushes.size()) <= slot) store.brushes.resize(size_t(slot + 1));
        BrushLightmaps& maps = store.brushes[size_t(slot)];
        maps.flat.resize(size_t(count));
        maps.flat_dynamic.resize(size_t(count));
        for (int s = 0; s < count; s++) {
            b->surface_texture[size_t(s)].index = material;
            LIGHTMAP_INFO& info = b->surface_lightmap_info[size_t(s)];
            info.lightmap = 0;
            info.u_size = float(w), info.v_size = float(h);
            info.light_index = -1;
            LightmapTexels& t = maps.flat[size_t(s)];
            t.state = LightmapState::TEXELS;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) t.texels.push_back(colour(s, x, y));
        }
        return b;
    }

    LightmapStore store;
};

}  // namespace

TEST_F(LightmapPagesTest, FreeSectorsAreFoundFirstFitInReadingOrder)
{
    std::vector<unsigned char> sectors(64 * 64, 0);
    int sector = 0;
    ASSERT_TRUE(World::FindFreeLightmapSector(sectors.data(), 128, 128, sector));
    EXPECT_EQ(sector, 0);
    ASSERT_TRUE(World::FindFreeLightmapSector(sectors.data(), 128, 128, sector));
    EXPECT_EQ(sector, 32);
    ASSERT_TRUE(World::FindFreeLightmapSector(sectors.data(), 4, 4, sector));
    EXPECT_EQ(sector, 32 * 64);
    // The marks cover exactly the blocks.
    EXPECT_EQ(sectors[31 * 64 + 63], 1);
    EXPECT_EQ(sectors[32 * 64 + 0], 1);
    EXPECT_EQ(sectors[32 * 64 + 1], 0);
    // A block as wide as the page no longer fits beside the first two.
    ASSERT_TRUE(World::FindFreeLightmapSector(sectors.data(), 256, 64, sector));
    EXPECT_EQ(sector, 33 * 64);
    ASSERT_TRUE(World::FindFreeLightmapSector(sectors.data(), 252, 4, sector));
    EXPECT_EQ(sector, 32 * 64 + 1);
    EXPECT_FALSE(World::FindFreeLightmapSector(sectors.data(), 128, 128, sector));
    EXPECT_EQ(sector, -1);
}

TEST_F(LightmapPagesTest, FivePagesBecomeTwoAtHalfResolution)
{
    // Twenty 128 x 128 maps fill five pages; each texel encodes its map, column and row.
    auto colour = [](int s, int x, int y) { return uint32_t(s) << 16 | uint32_t(x) << 8 | uint32_t(y); };
    Brush* b = AddMaps(20, 128, 128, colour);
    scene->BatchLightmaps(store);
    ASSERT_EQ(scene->lightmap_count, 2);
    for (int s = 0; s < 20; s++) {
        SCOPED_TRACE(s);
        const LIGHTMAP_INFO& info = b->surface_lightmap_info[size_t(s)];
        const int full_page = s / 4, block = s % 4;
        // Before the halving: page s / 4, block s % 4 at (0, 0), (128, 0), (0, 128), (128, 128).
        const float bx = (block % 2) * 0.5f, by = (block / 2) * 0.5f;
        EXPECT_EQ(info.lightmap, uint32_t(full_page / 4));
        EXPECT_FLOAT_EQ(info.u_start, bx * 0.5f + ((full_page % 4) % 2 ? 0.5f : 0.0f));
        EXPECT_FLOAT_EQ(info.v_start, by * 0.5f + ((full_page % 4) >= 2 ? 0.5f : 0.0f));
        EXPECT_FLOAT_EQ(info.u_size, 0.25f);
        // The halved texel (x, y) of this map is the mean of its 2 x 2 block: x + 0.5 and y + 0.5 rounded down.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{10, 63}, std::pair{63, 5}}) {
            const uint32_t got = PageTexel(info, x, y);
            EXPECT_EQ(got >> 16, uint32_t(s));
            EXPECT_EQ((got >> 8) & 0xFF, uint32_t((8 * x + 2) >> 2));
            EXPECT_EQ(got & 0xFF, uint32_t((8 * y + 2) >> 2));
        }
    }
    // Page 4 went into the top-left quadrant of the second page; the rest of it holds nothing.
    EXPECT_EQ(scene->lightmaps[1][200 * 256 + 200], 0u);

    std::vector<unsigned char> bytes(196608);
    scene->GetLightmapData(0, bytes.data());
    const uint32_t t = scene->lightmaps[0][1 * 256 + 2];
    EXPECT_EQ(bytes[3 * (256 + 2)], t & 0xFF);
    EXPECT_EQ(bytes[3 * (256 + 2) + 1], (t >> 8) & 0xFF);
    EXPECT_EQ(bytes[3 * (256 + 2) + 2], (t >> 16) & 0xFF);
}

TEST_F(LightmapPagesTest, UniformMapsAreNarrowedAndSurfacesWithoutMapsPointNowhere)
{
    // Five full pages of 128 x 128 maps, then a uniform 4 x 4 map: it lands in sector 0 of page 5.
    AddMaps(20, 128, 128, [](int, int, int) { return 0x123456u; });
    Brush* small = AddMaps(
        1, 4, 4, [](int, int, int) { return 0x00FF00u; }, 2);
    scene->material_count = 3;
    // A bigger map that would not fit pushes nothing: the 4 x 4 map first fits page 5 only.
    Brush* bare = AddMaps(
        1, 4, 4, [](int, int, int) { return 0u; }, 3);
    bare->surface_lightmap_info[0].lightmap = LIGHTMAP_NONE;
    store.brushes[2].flat[0].state = LightmapState::NONE;
    scene->material_count = 4;
    scene->BatchLightmaps(store);
    const LIGHTMAP_INFO& info = small->surface_lightmap_info[0];
    EXPECT_EQ(info.lightmap, 1u);
    EXPECT_FLOAT_EQ(info.u_start, 0.5f + 0.5f / 256);
    EXPECT_FLOAT_EQ(info.v_start, 0.5f / 256);
    EXPECT_FLOAT_EQ(info.u_size, 1.0f / 256);
    EXPECT_FLOAT_EQ(info.v_size, 1.0f / 256);
    const LIGHTMAP_INFO& none = bare->surface_lightmap_info[0];
    EXPECT_EQ(none.lightmap, 0u);
    EXPECT_EQ(none.u_start, 0.0f);
    EXPECT_EQ(none.u_size, 2.0f);
}

TEST_F(LightmapPagesTest, MapsAreOrderedByRenderGroupAndMaterialKeepingTheirOrderOnTies)
{
    // Brush order 0, 1, 2 with render groups 5, 2, 2 and materials 1, 3, 1: the pages take brush 2 (group
    // 2, material 1), then 1 (group 2, material 3), then 0.
    Brush* a = AddMaps(
        2, 128, 128, [](int, int, int) { return 1u; }, 1);
    Brush* b = AddMaps(
        1, 128, 128, [](int, int, int) { return 2u; }, 3);
    Brush* c = AddMaps(
        1, 128, 128, [](int, int, int) { return 3u; }, 1);
    a->render_group = 5, b->render_group = 2, c->render_group = 2;
    scene->material_count = 4;
    scene->BatchLightmaps(store);
    auto place = [](const LIGHTMAP_INFO& i) { return std::pair{i.u_start, i.v_start}; };
    EXPECT_EQ(place(c->surface_lightmap_info[0]), (std::pair{0.0f, 0.0f}));
    EXPECT_EQ(place(b->surface_lightmap_info[0]), (std::pair{0.25f, 0.0f}));
    EXPECT_EQ(place(a->surface_lightmap_info[0]), (std::pair{0.0f, 0.25f}));
    EXPECT_EQ(place(a->surface_lightmap_info[1]), (std::pair{0.25f, 0.25f}));
}

TEST_F(LightmapPagesTest, DynamicMapsFollowLightByLightAndFillGaps)
{
    Brush* wall = AddMaps(1, 128, 64, [](int, int, int) { return 7u; });
    Entity* first = AddLight({});
    Entity* second = AddLight({});
    for (Entity* e : {first, second}) {
        SetBool(*e, "dynamic", true);
        SetBool(*e, "dynamic_lightmap", true);
    }
    // Two dynamic maps on the wall, for the second light and then the first: the first light's map is
    // placed first, into the gap beside the static map.
    BrushLightmaps& maps = store.brushes[0];
    for (int light : {1, 0}) {
        LIGHTMAP_INFO info{};
        info.u_size = 4.0f, info.v_size = 8.0f;
        info.light_index = light;
        wall->dynamic_lightmap_info[0].push_back(info);
        LightmapTexels t;
        t.state = LightmapState::TEXELS;
        t.texels.assign(32, 0x010101u * uint32_t(light + 1));
        maps.flat_dynamic[0].push_back(t);
    }
    wall->dynamic_lightmap_count[0] = 2;
    scene->BatchLightmaps(store);
    const LIGHTMAP_INFO& of_second = wall->dynamic_lightmap_info[0][0];
    const LIGHTMAP_INFO& of_first = wall->dynamic_lightmap_info[0][1];
    EXPECT_FLOAT_EQ(of_first.u_start, 0.25f);  // 128 texels in, halved
    EXPECT_FLOAT_EQ(of_first.v_start, 0.0f);
    EXPECT_FLOAT_EQ(of_second.u_start, 0.25f + 2.0f / 256);
    EXPECT_EQ(PageTexel(of_first, 0, 0), 0x010101u);
    EXPECT_EQ(PageTexel(of_second, 1, 3), 0x020202u);
    EXPECT_EQ(of_first.light_index, 0);
}

TEST_F(LightmapPagesTest, AnEmptySceneStillHasOnePage)
{
    ASSERT_TRUE(Light(1));
    EXPECT_EQ(scene->lightmap_count, 1);
    EXPECT_EQ(scene->render_mode, 2);
}

TEST_F(LightmapPagesTest, EveryBlockGoesWhereAPlainSearchOfEverySectorPutsIt)
{
    // The plain first fit: every sector in reading order, every sector of the block tested.
    auto plain = [](std::vector<unsigned char>& grid, int sx, int sy) {
        const int w = std::max(sx >> 2, 1), h = std::max(sy >> 2, 1);
        for (int y = 0; y + h <= 64; y++)
            for (int x = 0; x + w <= 64; x++) {
                bool free = true;
                for (int j = 0; j < h; j++)
                    for (int i = 0; i < w; i++) free = free && grid[size_t((y + j) * 64 + x + i)] == 0;
                if (!free) continue;
                for (int j = 0; j < h; j++)
                    for (int i = 0; i < w; i++) grid[size_t((y + j) * 64 + x + i)] = 1;
                return y * 64 + x;
            }
        return -1;
    };
    std::mt19937 random(5);
    for (int round = 0; round < 20; round++) {
        std::vector<unsigned char> mine(64 * 64, 0), theirs(64 * 64, 0);
        // Mostly small maps with now and then a large one, until the page is nearly full.
        for (int k = 0; k < 400; k++) {
            const int sx = 4 * int(1 + random() % (random() % 4 == 0 ? 32 : 4));
            const int sy = 4 * int(1 + random() % (random() % 4 == 0 ? 32 : 4));
            int sector = 0;
            const bool found = World::FindFreeLightmapSector(mine.data(), sx, sy, sector) != 0;
            const int want = plain(theirs, sx, sy);
            ASSERT_EQ(found, want >= 0) << round << " " << k;
            ASSERT_EQ(sector, want) << round << " " << k;
            ASSERT_EQ(mine, theirs) << round << " " << k;
        }
    }
}
