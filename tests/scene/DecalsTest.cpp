// Decals in the scene: placing, projecting onto every covered brush, picking, editing, flushing, against a
// running software renderer with the perspective camera of BrushRenderSetup.h.
#include "scene/World.h"

#include "entities/Decal.h"
#include "entities/DecalTemplate.h"
#include "objects/BrushRenderSetup.h"
#include "renderer/GxTextureSupport.h"
#include "support/MaterialLibraryFake.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace brush_render;

namespace {

class SceneDecalsTest : public BrushRenderTest {
protected:
    void SetUp() override
    {
        BrushRenderTest::SetUp();
        std::filesystem::create_directory("Brackenhold");
        gxtest::WriteTga("Textures/walls/brick.tga", 8, 4, 24, gxtest::Uniform(8, 4, {10, 20, 30}));
        bh_test::AddLibraryMaterial(texture_dlg, "walls", "brick", "walls", "brick");
        texture_dlg.active_material_class = 0;
        texture_dlg.active_material = 0;
        gxtest::SetCameraAlongZ();
        scene.camera_position = {0, 0, 0};
    }
    Brush* Add(_D3DVECTOR lo, _D3DVECTOR hi, uint32_t type = BRUSH_BOX)
    {
        auto b = brush_test::MakeBrush(type, lo, hi, (lo + hi) * 0.5f);
        Brush* raw = b.release();
        raw->is_selected = 0;
        EXPECT_TRUE(scene.AddBrush(raw));
        raw->GenerateNewObjectID();
        return raw;
    }
    // The ids of the pieces a brush holds, in list order.
    static std::vector<uint32_t> Pieces(Brush* b)
    {
        std::vector<uint32_t> ids;
        for (int k = 0; k < b->GetDecalList().GetCount(); k++) ids.push_back(b->GetDecalList().Get(k)->GetID());
        return ids;
    }
    std::vector<int> Selected() const
    {
        std::vector<int> v;
        for (int k = 0; k < scene.decal_selection.GetItemCount(); k++) v.push_back(scene.decal_selection.GetItem(k));
        return v;
    }

    bh_test::TempDir dir;
};

using V = std::vector<uint32_t>;
using S = std::vector<int>;

TEST_F(SceneDecalsTest, APlacedDecalCoversEveryBrushUnderItButNeverAPortal)
{
    // Two walls meeting at x = 0 with their fronts at z = 20, a portal overlapping both.
    Brush* left = Add({-50, -50, 20}, {0, 50, 30});
    Brush* right = Add({0, -50, 20}, {50, 50, 30});
    Brush* portal = Add({-10, -10, 19}, {10, 10, 21}, BRUSH_PORTAL);
    portal->is_hidden = 1;  // not picked, yet its box overlaps the cover box

    // Pixel 127 lies at x = -0.156 on the left wall: the 4 x 2 rectangle reaches over the seam.
    scene.PlaceDecal(CPoint(127, 128));
    ASSERT_EQ(scene.decal_template_count, 1);
    const DecalTemplate* dt = scene.decal_template[0];
    EXPECT_EQ(dt->GetID(), 1u);
    EXPECT_EQ(scene.last_decal_id, 1u);
    EXPECT_EQ(dt->GetXSize(), 4.0f);  // half the texture's 8 x 4
    EXPECT_EQ(dt->GetYSize(), 2.0f);
    EXPECT_NEAR(dt->GetPosition().z, 20.0f, 1e-4f);
    EXPECT_NEAR(dt->GetNormal().z, -1.0f, 1e-5f);
    EXPECT_EQ(Pieces(left), V{1});
    EXPECT_EQ(Pieces(right), V{1});
    EXPECT_TRUE(Pieces(portal).empty());
    EXPECT_EQ(Selected(), S{1});

    // A second decal while the first is selected takes its sizes, rotation and colour.
    scene.decal_template[0]->SetRotation(30);
    scene.decal_template[0]->SetColor(COLOR{0xFF102030u, 0.1f, 0.2f, 0.3f, 1.0f});
    scene.ScaleDecal(2, 2);
    scene.PlaceDecal(CPoint(100, 100));
    ASSERT_EQ(scene.decal_template_count, 2);
    EXPECT_EQ(scene.decal_template[1]->GetXSize(), 6.0f);
    EXPECT_EQ(scene.decal_template[1]->GetRotation(), 30.0f);
    EXPECT_EQ(scene.decal_template[1]->GetColor().dw_color, 0xFF102030u);
    EXPECT_EQ(Selected(), S{2});

    // Picking a piece on either wall selects the one template; additive toggles it off again.
    scene.SelectDecal(CPoint(129, 128), 0);
    EXPECT_EQ(Selected(), S{1});
    scene.SelectDecal(CPoint(100, 100), 1);
    EXPECT_EQ(Selected(), (S{1, 2}));
    scene.SelectDecal(CPoint(127, 128), 1);
    EXPECT_EQ(Selected(), S{2});
    scene.SelectDecal(CPoint(100, 100), 0);
    EXPECT_EQ(Selected(), S{2});
}

TEST_F(SceneDecalsTest, EditsReprojectAndATemplateWithoutPiecesLeavesTableAndSelection)
{
    Brush* wall = Add({-50, -50, 20}, {50, 50, 30});
    scene.PlaceDecal(CPoint(128, 128));
    scene.PlaceDecal(CPoint(100, 128));
    ASSERT_EQ(scene.decal_template_count, 2);

    // Moving and copying need exactly one selected decal.
    scene.SelectDecal(CPoint(128, 128), 1);
    ASSERT_EQ(Selected(), (S{2, 1}));
    const _D3DVECTOR before = scene.decal_template[0]->GetPosition();
    scene.MoveDecal(CPoint(60, 60));
    scene.CopyDecal(CPoint(60, 60));
    EXPECT_EQ(scene.decal_template_count, 2);
    EXPECT_EQ(scene.decal_template[0]->GetPosition().x, before.x);

    // Scaling far below 0 leaves sizes 0: no piece can be laid, the templates go and leave the selection.
    scene.ScaleDecal(-1000, -1000);
    EXPECT_EQ(scene.decal_template_count, 0);
    EXPECT_TRUE(Selected().empty());
    EXPECT_TRUE(Pieces(wall).empty());
    EXPECT_EQ(controller.project_file_need_save, 1);

    // Copy: a new id past the last; moving the brush away from the decal drops piece and template.
    scene.PlaceDecal(CPoint(128, 128));
    EXPECT_EQ(scene.decal_template[0]->GetID(), 3u);
    scene.CopyDecal(CPoint(90, 128));
    ASSERT_EQ(scene.decal_template_count, 2);
    EXPECT_EQ(Selected(), S{4});
    EXPECT_EQ(Pieces(wall), (V{3, 4}));
    scene.DeleteDecalSelection();
    EXPECT_EQ(scene.decal_template_count, 1);
    EXPECT_EQ(Pieces(wall), V{3});
    wall->Move(_D3DVECTOR(0, 500, 0));
    wall->ReplaceDecals();
    EXPECT_EQ(scene.decal_template_count, 0);
    EXPECT_TRUE(Pieces(wall).empty());
}

TEST_F(SceneDecalsTest, ReprojectingABrushWithTwoPiecesOfOneTemplateKeepsTheDecal)
{
    Brush* wall = Add({-50, -50, 20}, {50, 50, 30});
    scene.PlaceDecal(CPoint(128, 128));
    ASSERT_EQ(Pieces(wall), V{1});
    // A second piece of the same template on the same brush (as a decal over two surfaces has).
    const DecalTemplate* dt = scene.decal_template[0];
    auto* extra = new Decal;
    _D3DVECTOR p = dt->GetPosition(), n = dt->GetNormal();
    const int surface = [&] {
        for (int s = 0; s < wall->surface_count; s++)
            if (wall->surface_normal[size_t(s)][0].z < -0.99f) return s;
        return -1;
    }();
    ASSERT_EQ(
        extra->Create(wall, surface, 0, dt->GetTexture(), dt->GetColor(), p, n, dt->GetXSize(), dt->GetYSize(), 0), 1);
    extra->SetID(1);
    ASSERT_EQ(Pieces(wall), (V{1, 1}));
    wall->ReplaceDecals();
    EXPECT_EQ(Pieces(wall), V{1});
    EXPECT_EQ(scene.decal_template_count, 1);
}

TEST_F(SceneDecalsTest, LoadedTemplatesNeverLowerTheNextId)
{
    Add({-50, -50, 20}, {50, 50, 30});
    _D3DVECTOR p(0, 0, 20), n(0, 0, -1);
    for (uint32_t id : {7u, 3u}) {
        auto* dt = new DecalTemplate(GX_NO_TEXTURE, COLOR{0, 0, 0, 0, 0}, p, n, 4, 4, 0);
        dt->SetID(id);
        scene.AddNewDecal(dt);
    }
    EXPECT_EQ(scene.decal_template_count, 2);
    EXPECT_EQ(scene.last_decal_id, 7u);
    scene.PlaceDecal(CPoint(100, 100));
    EXPECT_EQ(scene.decal_template[2]->GetID(), 8u);
}

}  // namespace
