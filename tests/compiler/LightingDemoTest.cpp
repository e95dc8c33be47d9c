// The demo level lit with shadows: every stored texel and vertex colour is a number, every record lies in
// its page, and the lit rooms are lit.
#include "compiler/Lighting.h"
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

#include <cmath>
#include <filesystem>
#include <string>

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
    void TearDown() override { lighting_thread_count = 0; }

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
    EntityParser parser("Brackenhold\\entities.def");
    ProjectLoadContext context;
    context.materials = &page;
    context.entities = &parser;
    ProjectControllerState views;
    std::string error;
    ASSERT_TRUE(LoadProjectFile("Brackenhold\\Projects\\demo.bhp", context, views, error)) << error;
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
    EXPECT_GT(lit, 1000) << "the lights reach the rooms";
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
