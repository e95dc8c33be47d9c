// The scene's material table (adding, sharing textures, refusing, logging, dropping unused entries) and the
// surface operations of the texture page, against a running software renderer with textures on disk.
#include "scene/World.h"

#include "entities/DecalTemplate.h"
#include "objects/BrushRenderSetup.h"
#include "platform/DialogHost.h"
#include "renderer/GxTextureSupport.h"
#include "renderer/gx_Texture.h"
#include "support/MaterialLibraryFake.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace brush_render;

namespace {

class SceneMaterialsTest : public BrushRenderTest {
protected:
    void SetUp() override
    {
        BrushRenderTest::SetUp();
        std::filesystem::create_directory("Brackenhold");
        // Five textures of distinct sizes; "grey" is 8-bit.
        gxtest::WriteTga("Textures/walls/brick.tga", 8, 4, 24, gxtest::Uniform(8, 4, {10, 20, 30}));
        gxtest::WriteTga("Textures/walls/stone.tga", 4, 4, 24, gxtest::Uniform(4, 4, {40, 50, 60}));
        gxtest::WriteTga("Textures/walls/glass.tga", 2, 2, 32, gxtest::Uniform(2, 2, {1, 2, 3, 128}));
        gxtest::WriteTga("Textures/walls/grey.tga", 2, 2, 8, gxtest::Uniform(2, 2, {99}));
        gxtest::WriteTga("Textures/walls/moss.tga", 4, 2, 24, gxtest::Uniform(4, 2, {7, 8, 9}));
    }
    Brush* Add(_D3DVECTOR lo, _D3DVECTOR hi)
    {
        auto b = brush_test::MakeBrush(BRUSH_BOX, lo, hi, (lo + hi) * 0.5f);
        Brush* raw = b.release();
        raw->is_selected = 0;
        EXPECT_TRUE(scene.AddBrush(raw));
        raw->GenerateNewObjectID();
        return raw;
    }
    // Every flat surface of `b` gets material `index`.
    static void Paint(Brush* b, int index)
    {
        for (TEX_INFO& t : b->surface_texture) t.index = index;
    }
    void SelectSurface(int b, int s)
    {
        scene.selected_surface_brush = b;
        scene.GetBrush(b)->selected_surface = s;
        scene.GetBrush(b)->selected_surface_curved = 0;
    }
    std::string TextureLog() const { return bh_test::ReadBytes("Brackenhold/texture.log"); }

    bh_test::TempDir dir;
    ScriptedDialogHost prompts;
};

TEST_F(SceneMaterialsTest, MaterialsAreFoundIgnoringCaseAndShareTheirTextureButNotTheirFlags)
{
    bh_test::AddLibraryMaterial(texture_dlg, "walls", "brick_a", "walls", "brick");
    bh_test::AddLibraryMaterial(texture_dlg, "walls", "brick_b", "walls", "brick");
    texture_dlg.classes[0].materials[1].transparent_material = 1;
    texture_dlg.classes[0].materials[1].volumetric_fog = 1;

    const int a = scene.AddMaterial("walls", "brick_a", "walls", "brick");
    ASSERT_EQ(a, 1);
    EXPECT_EQ(scene.AddMaterial("WALLS", "Brick_A", "walls", "brick"), 1);
    const int b = scene.AddMaterial("walls", "brick_b", "Walls", "BRICK");
    ASSERT_EQ(b, 2);
    EXPECT_EQ(scene.GetMaterialCount(), 3);
    EXPECT_NE(scene.GetTextureIndex(a), GX_NO_TEXTURE);
    EXPECT_EQ(scene.GetTextureIndex(b), scene.GetTextureIndex(a));
    EXPECT_EQ(scene.IsMaterialTransparent(a), 0);
    EXPECT_EQ(scene.IsMaterialTransparent(b), 1);
    EXPECT_EQ(scene.IsMaterialVolumetricFog(b), 1);
    EXPECT_EQ(scene.IsMaterialDoublesided(b), 0);
    EXPECT_STREQ(scene.GetTextureName(b), "BRICK");
}

TEST_F(SceneMaterialsTest, TexturesComeFromTgaThenDdsAndFailuresAreRefusedOrLogged)
{
    std::filesystem::create_directories("Textures/sky");
    std::filesystem::copy_file(std::string(BH_FIXTURE_DIR) + "/foundation/TGAClass/argb32.dds", "Textures/sky/day.dds");

    const int dds = scene.AddMaterial("sky", "day", "sky", "day");
    ASSERT_EQ(dds, 1);
    EXPECT_NE(scene.GetTextureIndex(dds), GX_NO_TEXTURE);
    EXPECT_EQ(TextureLog(), "");

    // 8 bits per pixel: refused, nothing added.
    EXPECT_EQ(scene.AddMaterial("walls", "grey", "walls", "grey"), -1);
    EXPECT_EQ(scene.GetMaterialCount(), 2);

    // A texture that is nowhere: one log line, and still a usable material.
    const int missing = scene.AddMaterial("walls", "lost", "walls", "nothere");
    EXPECT_EQ(missing, 2);
    EXPECT_EQ(scene.GetTextureIndex(missing), GX_NO_TEXTURE);
    EXPECT_EQ(TextureLog(), "Missing texture: Textures\\walls\\nothere\n");

    // Names that do not fit the 32-byte columns are refused rather than cut into another material's name.
    const std::string long_name(32, 'n');
    EXPECT_EQ(scene.AddMaterial("walls", long_name.c_str(), "walls", "brick"), -1);
    EXPECT_EQ(scene.AddMaterial("walls", std::string(31, 'n').c_str(), "walls", "brick"), 3);
}

TEST_F(SceneMaterialsTest, FlushDropsUnusedEntriesAndMovesLaterOnesDownWithTheirFlags)
{
    const char* names[] = {"brick", "stone", "glass", "moss", "brick2"};
    for (int k = 0; k < 5; k++) {
        bh_test::AddLibraryMaterial(texture_dlg, "walls", names[k], "walls", k == 4 ? "brick" : names[k]);
        texture_dlg.classes[0].materials[size_t(k)].doublesided_material = uint8_t(k == 3);
        texture_dlg.classes[0].materials[size_t(k)].transparent_material = uint8_t(k == 4);
        ASSERT_EQ(scene.AddMaterial("walls", names[k], "walls", k == 4 ? "brick" : names[k]), k + 1);
    }
    const uint32_t moss = scene.GetTextureIndex(4);
    const uint32_t glass = scene.GetTextureIndex(3);
    Brush* b0 = Add({0, 0, 0}, {16, 16, 16});
    Brush* b1 = Add({32, 0, 0}, {48, 16, 16});
    Paint(b0, 1);
    Paint(b1, 5);
    b1->surface_texture[0].index = 4;
    b0->surface_texture[2].index = 2;

    // Material 3 has no surface: four are left, 4 and 5 become 3 and 4 with their flags.
    scene.FlushUnusedMaterials();
    ASSERT_EQ(scene.GetMaterialCount(), 5);
    EXPECT_STREQ(scene.GetMaterialName(3), "moss");
    EXPECT_STREQ(scene.GetMaterialName(4), "brick2");
    EXPECT_EQ(scene.GetTextureIndex(3), moss);
    EXPECT_EQ(scene.IsMaterialDoublesided(3), 1);
    EXPECT_EQ(scene.IsMaterialTransparent(4), 1);
    EXPECT_EQ(b1->surface_texture[0].index, 3);
    EXPECT_EQ(b1->surface_texture[1].index, 4);
    EXPECT_EQ(b0->surface_texture[2].index, 2);
    EXPECT_EQ(b0->surface_texture[0].index, 1);
    // The scene was the only owner of the dropped texture.
    EXPECT_EQ(gxvTTable[glass], nullptr);

    // Two neighbours without surfaces go in one flush; a texture another entry draws with stays.
    const uint32_t brick = scene.GetTextureIndex(1);
    Paint(b0, 4);
    Paint(b1, 4);
    scene.FlushUnusedMaterials();
    ASSERT_EQ(scene.GetMaterialCount(), 2);
    EXPECT_STREQ(scene.GetMaterialName(1), "brick2");
    EXPECT_EQ(b0->surface_texture[3].index, 1);
    EXPECT_NE(gxvTTable[brick], nullptr);
    EXPECT_EQ(gxvTTable[moss], nullptr);
}

TEST_F(SceneMaterialsTest, FlushKeepsATextureADecalTemplateShows)
{
    ASSERT_EQ(scene.AddMaterial("walls", "stone", "walls", "stone"), 1);
    const uint32_t stone = scene.GetTextureIndex(1);
    // The decal fetched the same texture at the same level: the renderer handed it the same slot.
    ASSERT_EQ(gxTGet("Textures\\walls", "stone", 4), stone);
    auto* decal = new DecalTemplate;
    decal->texture = stone;
    scene.decal_template[0] = decal;
    scene.decal_template_count = 1;
    scene.FlushUnusedMaterials();
    EXPECT_EQ(scene.GetMaterialCount(), 1);
    EXPECT_NE(gxvTTable[stone], nullptr);
}

TEST_F(SceneMaterialsTest, PuttingOnReplacingAndRemovingMaterials)
{
    bh_test::AddLibraryMaterial(texture_dlg, "walls", "brick", "walls", "brick");
    bh_test::AddLibraryMaterial(texture_dlg, "walls", "stone", "walls", "stone");
    Brush* b0 = Add({0, 0, 0}, {16, 16, 16});
    Brush* b1 = Add({32, 0, 0}, {48, 16, 16});

    // On the selected surface, with the texture's size in texels; an 8-bit texture leaves no material.
    SelectSurface(0, 1);
    scene.ChangeTexture("walls", "brick", "walls", "brick");
    EXPECT_EQ(b0->surface_texture[1].index, 1);
    EXPECT_EQ(b0->surface_texture[1].size.u, 8.0f);
    EXPECT_EQ(b0->surface_texture[1].size.v, 4.0f);
    EXPECT_EQ(controller.project_file_need_save, 1);
    scene.ChangeTexture("walls", "grey", "walls", "grey");
    EXPECT_EQ(b0->surface_texture[1].index, 0);
    scene.ChangeTexture("walls", "brick", "walls", "brick");

    // On every surface of the selected brushes.
    scene.DeselectSurface();
    scene.brush_selection.AddItem(1);
    b1->is_selected = 1;
    scene.ChangeTextureToAll("walls", "stone", "walls", "stone");
    for (const TEX_INFO& t : b1->surface_texture) {
        EXPECT_EQ(t.index, 2);
        EXPECT_EQ(t.size.u, 4.0f);
    }
    b0->surface_texture[4].index = 2;

    // Replacing answered No changes no surface; Yes changes every use, then the unused entry goes.
    SelectSurface(1, 0);
    prompts.QueueMessageBoxAnswer(IDNO);
    scene.ReplaceTextureOnSurface("walls", "brick", "walls", "brick", 0);
    EXPECT_EQ(b1->surface_texture[3].index, 2);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "Do you really want to replace this material?");
    EXPECT_EQ(prompts.asked[0].caption, "Brackenhold 2000");
    EXPECT_EQ(prompts.asked[0].type, MB_YESNO | MB_ICONWARNING);
    prompts.QueueMessageBoxAnswer(IDYES);
    scene.ReplaceTextureOnSurface("walls", "brick", "walls", "brick", 1);
    // Only the selected brush: brush 0 keeps stone on surface 4, so stone stays in the table.
    EXPECT_EQ(b1->surface_texture[3].index, 1);
    EXPECT_EQ(b0->surface_texture[4].index, 2);
    EXPECT_EQ(scene.GetMaterialCount(), 3);

    // Removing with nothing selected asks, clears every use and drops the entry.
    scene.DeselectSurface();
    scene.ClearSelection();
    prompts.QueueMessageBoxAnswer(IDYES);
    scene.RemoveTextureFromSurface("WALLS", "stone");
    EXPECT_EQ(b0->surface_texture[4].index, 0);
    EXPECT_EQ(scene.GetMaterialCount(), 2);
    EXPECT_EQ(b0->surface_texture[1].index, 1);
    EXPECT_EQ(prompts.asked.back().text, "Do you really want to remove this material?");
    // With a surface selected only that surface loses its material, without a question.
    const size_t asked = prompts.asked.size();
    SelectSurface(0, 1);
    scene.RemoveTextureFromSurface(nullptr, nullptr);
    EXPECT_EQ(b0->surface_texture[1].index, 0);
    EXPECT_EQ(b1->surface_texture[0].index, 1);
    EXPECT_EQ(prompts.asked.size(), asked);
}

TEST_F(SceneMaterialsTest, RemappingWithoutASelectedSurfaceTakesOnlyTheLock)
{
    Brush* b = Add({0, 0, 0}, {16, 16, 16});
    Paint(b, 0);
    const std::vector<TEX_INFO> before = b->surface_texture;
    scene.brush_selection.AddItem(0);
    b->is_selected = 1;
    TEX_INFO ti = {};
    ti.shift = {3, 4};
    ti.scale = {2, 2};
    ti.rotation = 45;
    ti.flip_u = 1;
    ti.locked = 1;
    ti.index = 7;
    scene.RemapSurface(ti);
    ASSERT_EQ(b->surface_texture.size(), before.size());
    for (size_t s = 0; s < before.size(); s++) {
        TEX_INFO want = before[s];
        want.locked = 1;
        EXPECT_EQ(std::memcmp(&b->surface_texture[s], &want, sizeof want), 0) << "surface " << s;
    }

    // With a surface selected it takes the whole mapping but keeps its material and size.
    b->surface_texture[2].index = 0;
    b->surface_texture[2].size = {16, 32};
    SelectSurface(0, 2);
    scene.RemapSurface(ti);
    EXPECT_EQ(b->surface_texture[2].shift.u, 3.0f);
    EXPECT_EQ(b->surface_texture[2].rotation, 45.0f);
    EXPECT_EQ(b->surface_texture[2].index, 0);
    EXPECT_EQ(b->surface_texture[2].size.v, 32.0f);
}

TEST_F(SceneMaterialsTest, TheNearestSurfaceUnderTheMouseIsSelectedPickedAndCopiedOnto)
{
    bh_test::AddLibraryMaterial(texture_dlg, "walls", "brick", "walls", "brick");
    bh_test::AddLibraryMaterial(texture_dlg, "walls", "stone", "walls", "stone");
    gxtest::SetCameraAlongZ();
    scene.camera_position = {0, 0, 0};
    Add({-40, -40, 60}, {40, 40, 70});
    Brush* near = Add({-10, -10, 20}, {10, 10, 30});
    ASSERT_EQ(scene.AddMaterial("walls", "brick", "walls", "brick"), 1);
    ASSERT_EQ(scene.AddMaterial("walls", "stone", "walls", "stone"), 2);
    Paint(scene.GetBrush(0), 2);
    Paint(near, 1);
    scene.brush_selection.AddItem(0);
    scene.GetBrush(0)->is_selected = 1;

    // The face of the near box towards the eye (normal -z); the brush selection is cleared.
    scene.SurfaceSelection(CPoint(128, 128));
    ASSERT_EQ(scene.selected_surface_brush, 1);
    const int s = near->selected_surface;
    ASSERT_GE(s, 0);
    EXPECT_NEAR(near->surface_normal[size_t(s)][0].z, -1.0f, 1e-5f);
    EXPECT_EQ(scene.GetBrushSelectionCount(), 0);
    EXPECT_EQ(texture_dlg.sel_surface_material, "brick");
    EXPECT_TRUE(scene.HasSurfaceTexture());

    // Outside both boxes nothing is selected and the page shows the default mapping.
    scene.SurfaceSelection(CPoint(5, 5));
    EXPECT_EQ(scene.selected_surface_brush, -1);
    EXPECT_EQ(texture_dlg.sel_surface_material, "");
    EXPECT_EQ(texture_dlg.t_uscale, 1.0f);

    // Picking takes the far box's material into the page where the near box does not cover.
    scene.PickTexture(CPoint(205, 128));
    int c = -1, m = -1;
    ASSERT_TRUE(texture_dlg.FindMaterial("walls", "stone", c, m));
    EXPECT_EQ(texture_dlg.active_material, m);

    // Copying puts the selected surface's record on the surface under the mouse.
    scene.SurfaceSelection(CPoint(128, 128));
    near->surface_texture[size_t(near->selected_surface)].rotation = 90;
    scene.CopySurfaceTexture(CPoint(205, 128));
    bool copied = false;
    for (const TEX_INFO& t : scene.GetBrush(0)->surface_texture)
        if (t.index == 1 && t.rotation == 90.0f) copied = true;
    EXPECT_TRUE(copied);
}

}  // namespace
