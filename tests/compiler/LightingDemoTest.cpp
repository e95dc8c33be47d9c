// The demo level lit with shadows: every stored texel and vertex colour is a number, every record lies in
// its page, and the lit rooms are lit.
#include "compiler/Lighting.h"
#include "compiler/LightingTestSetup.h"
#include "compiler/WorldSubdivide.h"
#include "entities/EntityParser.h"
#include "objects/Brush.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "shell/ProjectFile.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"
#include "windows/TextureDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

class LightingDemoTest : public bh_test::GlobalStateTest {
protected:
    void SetUp() override
    {
        std::filesystem::copy(std::filesystem::path(BH_SOURCE_DIR) / "demo", std::filesystem::path(dir.Path()),
                              std::filesystem::copy_options::recursive);
        globals.Controller().texture_dlg = &page;
        page.ParseTextures();
    }
    void TearDown() override
    {
        lighting_thread_count = 0;
        lighting_row_item_cost = LIGHTMAP_ROW_ITEM_COST;
    }

    bool Load()
    {
        EntityParser parser("Brackenhold\\entities.def");
        ProjectLoadContext context;
        context.materials = &page;
        context.entities = &parser;
        ProjectControllerState views;
        std::string error;
        const bool loaded = LoadProjectFile("Brackenhold\\Projects\\demo.bhp", context, views, error);
        EXPECT_TRUE(loaded) << error;
        return loaded;
    }

    bh_test::TempDir dir;
    TextureDlg page;
};

bool Finite(const LIGHTMAP_INFO& i)
{
    return std::isfinite(i.u_start) && std::isfinite(i.v_start) && std::isfinite(i.u_size) && std::isfinite(i.v_size);
}

}  // namespace

TEST_F(LightingDemoTest, RayTracedDemoLevelHoldsOnlyNumbers)
{
    ASSERT_TRUE(Load());
    World& w = *world;
    ws->BuildOctalTree();
    ASSERT_TRUE(w.CalculateLightmaps(0, 0, 2));
    ASSERT_GT(w.lightmap_count, 0);
    int lit = 0;
    for (const auto& page_texels : w.lightmaps)
        for (uint32_t t : page_texels) {
            ASSERT_EQ(t >> 24, 0u);
            lit += (t & 0xFFFFFF) != 0;
        }
    EXPECT_GT(lit, 0);
    // The lights reach the rooms: a good share of the floor of each room (hall, store, yard) is lit by its light
    // (the yard's spot light lights a patch of it).
    for (const float x : {256.0f, 776.0f, 1296.0f}) {
        SCOPED_TRACE(testing::Message() << "the room around x = " << x);
        int floors = 0;
        for (int i = 0; i < w.brush_count; i++) {
            const Brush& b = *w.brush[i];
            if (b.type != BRUSH_BOX || b.bbox[1].y != 0.0f || x < b.bbox[7].x || x > b.bbox[1].x) continue;
            if (b.bbox[7].z > 256.0f || b.bbox[1].z < 256.0f) continue;
            for (int s = 0; s < b.surface_count; s++) {
                if (b.surface_normal[size_t(s)].empty() || b.surface_normal[size_t(s)][0].y < 0.99f) continue;
                const LIGHTMAP_INFO& info = b.surface_lightmap_info[size_t(s)];
                ASSERT_LT(info.lightmap, w.lightmaps.size());
                const std::vector<uint32_t>& texels = w.lightmaps[info.lightmap];
                const int u0 = int(std::lround(info.u_start * 256.0f)), v0 = int(std::lround(info.v_start * 256.0f));
                const int us = int(std::lround(info.u_size * 256.0f)), vs = int(std::lround(info.v_size * 256.0f));
                int on = 0, all = 0;
                for (int v = v0; v < v0 + vs && v < 256; v++)
                    for (int u = u0; u < u0 + us && u < 256; u++, all++)
                        on += (texels[size_t(v) * 256 + size_t(u)] & 0xFFFFFF) != 0;
                EXPECT_GT(all, 0);
                EXPECT_GT(on * 4, all) << "floor brush " << i << ": " << on << " of " << all << " texels lit";
                ++floors;
            }
        }
        EXPECT_EQ(floors, 1) << "one floor under the room's middle";
    }
    for (int i = 0; i < w.brush_count; i++) {
        const Brush& b = *w.brush[i];
        if (b.type == BRUSH_PORTAL || b.type == BRUSH_OCCLUDER) continue;
        for (const LIGHTMAP_INFO& info : b.surface_lightmap_info) {
            ASSERT_TRUE(Finite(info));
            EXPECT_LT(info.lightmap, uint32_t(w.lightmap_count));
        }
        if (b.type == BRUSH_CUSTOM) continue;
        for (const LIGHTMAP_INFO& info : b.curved_surface_lightmap_info) {
            ASSERT_TRUE(Finite(info));
            EXPECT_LT(info.lightmap, uint32_t(w.lightmap_count));
        }
        for (const auto& uv : b.surface_lightmap_uv)
            for (const UVVector& c : uv) ASSERT_TRUE(std::isfinite(c.u) && std::isfinite(c.v));
    }
    EXPECT_EQ(w.render_mode, 2);
}

TEST_F(LightingDemoTest, RayTracedDemoLevelGivesTheSameResultOnOneTwoAndAllThreads)
{
    // Ranges of rows far smaller than a run's own, so that every map lit with shadows is shared among the
    // workers (curved surfaces, terrain, the floors).
    lighting_row_item_cost = 4096;
    ASSERT_TRUE(Load());
    const int cores = int(std::max(2u, std::thread::hardware_concurrency()));
    std::vector<uint32_t> first;
    int shared = 0;
    for (int threads : {1, 2, cores}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        lighting_thread_count = threads;
        ws->BuildOctalTree();
        ASSERT_TRUE(world->CalculateLightmaps(0, 0, 2));
        const std::vector<uint32_t> result = lighting_test::LightingResult(*world);
        if (first.empty()) {
            first = result;
            for (int i = 0; i < world->brush_count; i++)
                for (const tagSIZE& size : world->brush[i]->surface_lightmap_size)
                    shared += size.cx * size.cy * LightmapSampleCost(1, true) >= 2 * lighting_row_item_cost;
        } else {
            EXPECT_TRUE(result == first);
        }
    }
    EXPECT_GT(shared, 0) << "no map of the demo level large enough to share";
}

TEST_F(LightingDemoTest, WorkArraysLeftFullOfAnotherRunsValuesChangeNoByte)
{
    // A run's workers take their arrays from the process's pool as the last worker left them. Every element
    // a map reads must be written first: arrays full of NaN give the bytes of the run before, on one worker and
    // on all of them (curved surfaces, terrain, floors, with and without smooth shadows).
    ASSERT_TRUE(Load());
    const int cores = int(std::max(2u, std::thread::hardware_concurrency()));
    // Leaves the pool holding cores + 1 sets, all poisoned (the sets it held beyond those are let go); the
    // poisoned storage is known by its address.
    std::set<const void*> poisoned;
    auto poison = [&] {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        std::vector<std::unique_ptr<LightingWorkArrays>> taken;
        while (std::unique_ptr<LightingWorkArrays> a = TakeWaitingLightingWorkArrays()) taken.push_back(std::move(a));
        taken.resize(size_t(cores + 1));
        for (auto& a : taken)
            if (!a) a = TakeLightingWorkArrays();
        // A map has at most 256 x 256 samples, its rows one after another.
        const size_t used = 256 * 256;
        poisoned.clear();
        for (const auto& a : taken) {
            poisoned.insert(a->lm_color.data());
            std::fill_n(a->lm_color.begin(), used, _D3DCOLORVALUE{nan, nan, nan, nan});
            std::fill_n(a->blur_color.begin(), used, _D3DCOLORVALUE{nan, nan, nan, nan});
            std::fill_n(a->texelpoints.begin(), used, _D3DVECTOR(nan));
            std::fill_n(a->texelnormals.begin(), used, _D3DVECTOR(nan));
        }
        for (auto& a : taken) GiveBackLightingWorkArrays(std::move(a));
    };
    // The sets waiting in the pool: how many, and how many of them are poisoned ones.
    auto pool_sets = [&] {
        std::vector<std::unique_ptr<LightingWorkArrays>> taken;
        while (std::unique_ptr<LightingWorkArrays> a = TakeWaitingLightingWorkArrays()) taken.push_back(std::move(a));
        std::pair<size_t, size_t> count{taken.size(), 0};
        for (const auto& a : taken) count.second += poisoned.count(a->lm_color.data());
        for (auto& a : taken) GiveBackLightingWorkArrays(std::move(a));
        return count;
    };
    for (const unsigned char smooth : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "smooth " << int(smooth));
        lighting_thread_count = cores;
        ws->BuildOctalTree();
        ASSERT_TRUE(world->CalculateLightmaps(0, smooth, 2));
        const std::vector<uint32_t> first = lighting_test::LightingResult(*world);
        for (int threads : {cores, 1}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            poison();
            lighting_thread_count = threads;
            ws->BuildOctalTree();
            ASSERT_TRUE(world->CalculateLightmaps(0, smooth, 2));
            EXPECT_TRUE(lighting_test::LightingResult(*world) == first);
            // The run's workers lit with poisoned sets: none made a set of its own, and all came back.
            EXPECT_EQ(pool_sets(), std::make_pair(size_t(cores + 1), size_t(cores + 1)));
        }
    }
}
