// What a scene holds of the renderer: the black darkmap made with the first scene and shared by the scenes
// alive, and the material textures and lightmap pages given up when a scene goes, also while a loaded level
// in a fresh scene replaces it.
#include "scene/World.h"

#include "renderer/GxFixture.h"
#include "renderer/GxTextureSupport.h"
#include "renderer/gx_Texture.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A running renderer without any scene: the test makes and deletes its scenes itself.
class SceneTexturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bh::sw::SwSystem::Get().Reset();
        gxtest::ResetLayerGlobals();
        gxInit(gxtest::WINDOW);
        GX_D3DDevice* device = gxtest::FindDevice("Direct3D T&L HAL");
        ASSERT_NE(device, nullptr);
        gxiSetRenderer(device->top, device);
        ASSERT_EQ(gxSetMode(64, 64, 32, 32, 0, 0, 1), 0);
        gxtest::WriteTga("Textures/walls/brick.tga", 8, 4, 24, gxtest::Uniform(8, 4, {10, 20, 30}));
        gxtest::WriteTga("Textures/walls/stone.tga", 4, 4, 24, gxtest::Uniform(4, 4, {40, 50, 60}));
    }
    void TearDown() override
    {
        world = nullptr;
        gxtest::DestroyEveryTexture();
        gxEnd(0);
        gxRelease();
        bh::sw::SwSystem::Get().Reset();
        gxtest::ResetLayerGlobals();
    }
    static bool Live(uint32_t handle) { return handle < GX_TEXTURE_COUNT && gxvTTable[handle] != nullptr; }

    bh_test::GlobalState globals{bh_test::GlobalState::EMPTY};
    bh_test::TempDir dir;
};

TEST_F(SceneTexturesTest, TheFirstSceneMakesABlackFourByFourDarkmapThatTheLastSceneDestroys)
{
    ASSERT_EQ(darkmap, 0xFFFFFFFFu);
    auto first = std::make_unique<World>();
    ASSERT_EQ(darkmap, DARKMAP_SLOT);
    const GXTexture& t = *gxvTTable[darkmap];
    EXPECT_EQ(t.width, 4u);
    EXPECT_EQ(t.height, 4u);
    EXPECT_EQ(t.level, DARKMAP_LEVEL);
    EXPECT_EQ(gxvTForceMipmap, 0xFFFFFFFFu) << "the mip cap is lifted again";
    const std::vector<uint32_t> texels = gxtest::LevelTexels(darkmap, 0);
    ASSERT_EQ(texels.size(), 16u);
    for (uint32_t texel : texels) EXPECT_EQ(texel & 0xFFFFFF, 0u) << "black";

    auto second = std::make_unique<World>();
    EXPECT_EQ(darkmap, DARKMAP_SLOT) << "shared, not made again";
    first.reset();
    EXPECT_TRUE(Live(DARKMAP_SLOT)) << "the second scene still draws with it";
    second.reset();
    EXPECT_EQ(darkmap, 0xFFFFFFFFu);
    EXPECT_FALSE(Live(DARKMAP_SLOT));
}

TEST_F(SceneTexturesTest, WithoutARendererASceneHasNoDarkmap)
{
    gxtest::DestroyEveryTexture();
    gxEnd(0);
    gxRelease();
    auto scene = std::make_unique<World>();
    EXPECT_EQ(darkmap, 0xFFFFFFFFu);
}

TEST_F(SceneTexturesTest, ASceneReplacedByAnotherLeavesTheTexturesTheNewOneDrawsWith)
{
    // The open level, and a level loaded beside it into a fresh scene that uses one of the same textures.
    auto open = std::make_unique<World>();
    world = open.get();
    ASSERT_EQ(open->AddMaterial("walls", "brick", "walls", "brick"), 1);
    ASSERT_EQ(open->AddMaterial("walls", "stone", "walls", "stone"), 2);
    const uint32_t brick = open->texture_index[1], stone = open->texture_index[2];
    ASSERT_TRUE(Live(brick) && Live(stone));
    const uint32_t page = gxTCreate(8, 8, 32, 8, 0, 1, 0, 0xFFFFFFFF);  // a lightmap page of the open level
    const uint32_t preview = gxTGet("Textures\\walls", "stone", 0);     // an entity preview shares stone
    ASSERT_TRUE(Live(page));
    ASSERT_EQ(preview, stone);

    auto loaded = std::make_unique<World>();
    world = loaded.get();
    ASSERT_EQ(loaded->AddMaterial("walls", "brick", "walls", "brick"), 1);
    EXPECT_EQ(loaded->texture_index[1], brick) << "the loaded level shares the texture";

    open.reset();
    EXPECT_TRUE(Live(brick)) << "the loaded level draws with it";
    EXPECT_FALSE(Live(page)) << "the pages were the open level's";
    ASSERT_TRUE(Live(stone)) << "the preview keeps it";
    EXPECT_EQ(gxvTTable[stone]->level, 0u) << "with the preview as its only owner";
    EXPECT_TRUE(Live(DARKMAP_SLOT));

    loaded.reset();
    EXPECT_FALSE(Live(brick));
    EXPECT_FALSE(Live(DARKMAP_SLOT));
    EXPECT_TRUE(Live(stone)) << "level 0 is no scene's";
}

}  // namespace
