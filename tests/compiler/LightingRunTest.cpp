// A whole lighting run: light lists, the same bytes from any number of threads, the stop button, the
// cordon, and maps that never hold anything but numbers.
#include "compiler/LightingTestSetup.h"

#include "compiler/ProgressDlg.h"

#include <cstring>
#include <thread>

using namespace lighting_test;

namespace {

// Each test builds a small level through the fixture's helpers, calls Light with a method (0
// clears the maps, 1 lights without shadows, 2 traces shadows) and then reads the scene back as
// light lists, page texels, surface records or progress text. Brushes are looked up by the order
// of the AddBox calls, so reordering the boxes changes which brush a test inspects.
class LightingRunTest : public LightingTest {
protected:
    // A room of boxes, a patch-free set of walls, point, spot and dynamic lights.
    void BuildLevel()
    {
        // Tests call BuildLevel again before each run they compare, so it has to start from an
        // empty level; otherwise boxes and lights would pile up and brush numbers would shift.
        GlobalReset();
        const int glow = AddMaterial("glow", 0, {0, 0.05f, 0.02f, 0.0f, 0});
        AddBox({-512, -16, -512}, {512, 0, 512});
        AddBox({-512, 0, -512}, {-496, 256, 512}, glow);
        AddBox({496, 0, -512}, {512, 256, 512});
        // This is brush 3, counted from 0, and the next box is brush 4; the cordon test depends on
        // both numbers.
        AddBox({-100, 0, -100}, {-20, 80, -20});
        AddBox({50, 0, 60}, {150, 40, 200}, glow);
        // Six blocks of rising height: k = 0 spans x -400..-350 and is 30 high, k = 5 spans
        // 250..300 and is 130 high.
        for (int k = 0; k < 6; k++) AddBox({-400.0f + 130 * k, 0, 300}, {-350.0f + 130 * k, 30 + 20.0f * k, 350});
        LightSpec a;
        a.position = {0, 200, 0}, a.range = 700, a.color = {0, 1.0f, 0.9f, 0.8f, 0};
        AddLight(a);
        LightSpec b;
        b.position = {300, 150, 250}, b.range = 400, b.spot = true, b.angle = 70, b.intensity = 1.5f;
        AddLight(b);
        LightSpec c;
        c.position = {-300, 60, -300}, c.range = 300, c.dynamic = c.dynamic_lightmap = true;
        AddLight(c);
    }
};

}  // namespace

TEST_F(LightingRunTest, LightListsHoldTheLightsWhoseBoxTouchesTheBrush)
{
    Brush* touching = AddBox({100, 0, 0}, {110, 10, 10});  // the light's box ends at x = 100
    // A gap of 0.01 is enough to keep the brush out, while the shared face at x = 100 above counts
    // as touching.
    Brush* apart = AddBox({100.01f, 0, 0}, {110, 10, 10});
    LightSpec s;
    s.range = 100;
    AddLight(s);
    LightSpec dynamic_only = s;
    dynamic_only.dynamic = true;
    AddLight(dynamic_only);
    LightSpec with_map = s;
    with_map.dynamic = with_map.dynamic_lightmap = true;
    AddLight(with_map);
    scene->CreateLightBrushList();
    // The dynamic light without a lightmap is left out, yet it keeps its place in the numbering,
    // so the entries are 0 and 2 rather than 0 and 1.
    ASSERT_EQ(touching->light_list.GetItemCount(), 2);
    EXPECT_EQ(touching->light_list.GetItem(0), 0);
    EXPECT_EQ(touching->light_list.GetItem(1), 2);
    EXPECT_EQ(apart->light_list.GetItemCount(), 0);

    // A spot aimed straight down at its target: x and z from -w to w, y between the light and the axis end.
    GlobalReset();
    Brush* below = AddBox({-5, -300, -5}, {5, -299, 5});
    // Its near side at x = 60 lies just past the spot's half width of 52.9, though its height is
    // well within the spot's reach.
    Brush* beside = AddBox({60, -200, 0}, {70, -190, 10});
    LightSpec spot;
    spot.range = 300, spot.spot = true, spot.angle = 20;  // w = 300 tan 10 = 52.9
    Entity* light = AddLight(spot);
    Entity* target = AddEntity("target_position", {0, -100, 0});
    // The target only gives the direction. It stands at y = -100, but the reach comes from the
    // range of 300, which is why the brush at y -300..-299 is still listed.
    light->AddLinkedObjectID(target->GetObjectID());
    scene->CreateLightBrushList();
    EXPECT_EQ(below->light_list.GetItemCount(), 1);
    EXPECT_EQ(beside->light_list.GetItemCount(), 0);
}

TEST_F(LightingRunTest, OneTwoAndAllThreadsGiveTheSameBytes)
{
    // hardware_concurrency may return 0 when the count is unknown, so at least two threads are
    // asked for.
    const int cores = int(std::max(2u, std::thread::hardware_concurrency()));
    for (int method : {1, 2}) {
        for (unsigned char smooth : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "method " << method << " smooth " << int(smooth));
            std::vector<uint32_t> first;
            for (int threads : {1, 2, cores}) {
                // The level is rebuilt for every thread count, so no run starts from the maps of
                // the one before; the single-threaded result is the reference.
                BuildLevel();
                lighting_thread_count = threads;
                ASSERT_TRUE(Light(method, 1, smooth));
                const std::vector<uint32_t> result = LightingResult(*scene);
                if (first.empty())
                    first = result;
                else
                    EXPECT_TRUE(result == first) << threads << " threads";
            }
            // Guards against a hollow pass, since runs that made no pages would also compare
            // equal.
            EXPECT_GT(scene->lightmap_count, 0);
        }
    }
}

TEST_F(LightingRunTest, AHugeFloorWhoseRowsManyWorkersShareGivesTheBytesOfOneWorker)
{
    // One floor whose top map is the largest a surface gets (128 x 128 texels, 256 x 256 samples with smooth
    // shadows), lit through pillars by a point light, a spot light and a dynamic light with its own map.
    auto build = [&] {
        GlobalReset();
        AddBox({-1024, -16, -1024}, {1024, 0, 1024});
        for (int k = 0; k < 9; k++) {
            // The pillars form a 3 x 3 grid: k = 4 gives column 1 and row 1, so x = -450, z = -430
            // and a height of 160.
            const float x = -600.0f + 150.0f * float(k % 3), z = -600.0f + 170.0f * float(k / 3);
            AddBox({x, 0, z}, {x + 40, 60.0f + 25.0f * float(k), z + 40});
        }
        LightSpec a;
        a.position = {-350, 180, -300}, a.range = 1400, a.color = {0, 1.0f, 0.7f, 0.4f, 0};
        AddLight(a);
        LightSpec b;
        b.position = {500, 300, 400}, b.range = 900, b.spot = true, b.angle = 80, b.intensity = 1.2f;
        AddLight(b);
        LightSpec c;
        c.position = {-200, 90, -450}, c.range = 600, c.dynamic = c.dynamic_lightmap = true;
        AddLight(c);
    };
    const int cores = int(std::max(2u, std::thread::hardware_concurrency()));
    struct ItemCost {
        // The item cost is a global, and a destructor puts it back even when an ASSERT leaves the
        // test early.
        ~ItemCost() { lighting_row_item_cost = LIGHTMAP_ROW_ITEM_COST; }
    } restore;
    // The run's own ranges of rows, and ranges so small that the lighting without shadows is shared too.
    for (const auto& [method, item_cost] :
         {std::pair{2, LIGHTMAP_ROW_ITEM_COST}, std::pair{1, int64_t(4096)}, std::pair{2, int64_t(4096)}}) {
        SCOPED_TRACE(testing::Message() << "method " << method << ", items of " << item_cost);
        lighting_row_item_cost = item_cost;
        std::vector<uint32_t> first;
        for (int threads : {1, 2, cores}) {
            build();
            lighting_thread_count = threads;
            ASSERT_TRUE(Light(method, 2, 1));
            // The floor's top keeps its full map (no uniform 4 x 4), so its rows were shared on 2 or more workers.
            const Brush& floor = *scene->GetBrush(0);
            int largest = 0;
            for (int s = 0; s < floor.surface_count; s++)
                largest = std::max(
                    largest, floor.surface_lightmap_size[size_t(s)].cx * floor.surface_lightmap_size[size_t(s)].cy);
            ASSERT_EQ(largest, 128 * 128);
            // A map is shared only from two items of work upwards. The 256 x 256 samples are
            // costed with the two static lights; the dynamic one is not counted here.
            ASSERT_GE(256 * 256 * LightmapSampleCost(2, method == 2), 2 * lighting_row_item_cost);
            bool dynamic = false;
            for (int s = 0; s < floor.surface_count; s++) dynamic |= floor.dynamic_lightmap_count[size_t(s)] > 0;
            EXPECT_TRUE(dynamic) << "the dynamic light's own map of the floor";
            const std::vector<uint32_t> result = LightingResult(*scene);
            if (first.empty())
                first = result;
            else
                EXPECT_TRUE(result == first) << threads << " threads";
        }
    }
}

TEST_F(LightingRunTest, EveryStoredTexelIsANumberAndEveryRecordInItsPage)
{
    BuildLevel();
    lighting_thread_count = 0;
    ASSERT_TRUE(Light(2, 2, 1));
    // A stored texel uses only its low 24 bits for colour, so anything in the top byte is not a
    // valid colour.
    for (const auto& page : scene->lightmaps)
        for (uint32_t t : page) ASSERT_EQ(t >> 24, 0u);
    for (int i = 0; i < scene->GetBrushCount(); i++) {
        const Brush& b = *scene->GetBrush(i);
        for (int s = 0; s < b.surface_count; s++) {
            const LIGHTMAP_INFO& info = b.surface_lightmap_info[size_t(s)];
            ASSERT_LT(info.lightmap, uint32_t(scene->lightmap_count));
            EXPECT_GE(info.u_start, 0.0f);
            EXPECT_LE(info.u_start + info.u_size, 1.0f);
            EXPECT_LE(info.v_start + info.v_size, 1.0f);
            for (const UVVector& uv : b.surface_lightmap_uv[size_t(s)]) {
                // Written as two comparisons that must both hold, so a NaN fails too, because
                // every ordered comparison with NaN is false.
                EXPECT_TRUE(uv.u >= 0.0f && uv.u <= 1.0f);
                EXPECT_TRUE(uv.v >= 0.0f && uv.v <= 1.0f);
            }
        }
    }
}

TEST_F(LightingRunTest, StopDuringLightingLeavesNoPagesAndTheDrawModeAlone)
{
    BuildLevel();
    CProgressDlg dlg;
    // Stop is pressed before the run starts, so Light has to notice the request and return false.
    dlg.OnStopCompilation();
    // A finished run leaves the draw mode at 2, so a value of 1 afterwards shows the stopped run
    // did not touch it.
    scene->render_mode = 1;
    EXPECT_FALSE(Light(1));
    scene->ResetLightmaps();
    EXPECT_EQ(scene->lightmap_count, 0);
    EXPECT_EQ(scene->render_mode, 1);
    for (int i = 0; i < scene->GetBrushCount(); i++)
        for (const LIGHTMAP_INFO& info : scene->GetBrush(i)->surface_lightmap_info) EXPECT_EQ(info.lightmap, 0u);
}

TEST_F(LightingRunTest, BrushesOutsideTheCordonGetWhiteMaps)
{
    BuildLevel();
    CInterface& c = globals.Controller();
    c.cordon_active = 1;
    // The box encloses brush 3 (-100..-20 in x and z, 0..80 in y) with a margin, and ends at x =
    // 0, short of brush 4 at x = 50. Corners 7 and 1 carry its low and high ends.
    const _D3DVECTOR lo(-110, -20, -110), hi(0, 100, 0);
    c.cordon_box[1] = hi, c.cordon_box[7] = lo;
    c.lighting_method = 2;
    ASSERT_TRUE(Light(2));
    EXPECT_EQ(c.lighting_method, 2);
    // Brush 4 (50..150 x 60..200) lies outside: white everywhere; brush 3 inside is lit.
    const Brush& outside = *scene->GetBrush(4);
    for (int s = 0; s < outside.surface_count; s++)
        EXPECT_EQ(PageTexel(outside.surface_lightmap_info[size_t(s)], 0, 0), 0xFFFFFFu);
    const Brush& inside = *scene->GetBrush(3);
    bool any_not_white = false;
    // One surface with a non-white first texel is enough, as white on every surface is what a
    // brush outside the cordon gets.
    for (int s = 0; s < inside.surface_count; s++)
        any_not_white = any_not_white || PageTexel(inside.surface_lightmap_info[size_t(s)], 0, 0) != 0xFFFFFFu;
    EXPECT_TRUE(any_not_white);
}

TEST_F(LightingRunTest, TheProgressWindowGetsTheStageTextsAndTimes)
{
    CProgressDlg dlg;
    // Run after the dialog exists, because its stage text is the first line expected below.
    scene->ComputeLightRange(128);
    ASSERT_TRUE(Light(1));
    // The zero times hold only while each stage takes under a second. One page of 256 x 256 texels
    // at 4 bytes is 262,144 bytes, hence 0.25 MB.
    EXPECT_EQ(dlg.GetText(),
              "Calculating Light Range...\t-> [00h 00m 00s]\r\n"
              "Illuminating Lightmaps...\t-> [00h 00m 00s]\r\n"
              "Paging Lightmaps...\t\t-> [00h 00m 00s]\r\n"
              "\r\n0.25 MB Lightmaps in 1 page(s)\r\n\r\n");
    for (const auto& [method, text] :
         {std::pair{0, "Clearing Lightmaps...  \t"}, std::pair{2, "Raytracing Lightmaps... \t"}}) {
        CProgressDlg next;
        ASSERT_TRUE(Light(method));
        // rfind with position 0 matches only at the start, so this checks the first stage's text
        // and leaves the rest of the log open.
        EXPECT_EQ(next.GetText().rfind(text, 0), 0u) << method;
    }
}
