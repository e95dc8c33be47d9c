// The texture page over the demo level in the headless editor: a surface picked with Ctrl in the
// perspective view shows its mapping and material in the page and the status bar; a material chosen in the
// page goes on that surface (or on every surface of a selected brush) and the perspective view is drawn
// again with it; typed mapping values reach the surface.

#include "platform/NumberText.h"
#include "scene/World.h"
#include "shell/ProjectFile.h"
#include "shell/support/ShellFixture.h"
#include "windows/TextureDlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

constexpr bh::sw::SwWindowId PERSPECTIVE_WINDOW = 14;

class TexturePageSceneTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        std::filesystem::copy(std::filesystem::path(BH_SOURCE_DIR) / "demo", std::filesystem::path(game.Path()),
                              std::filesystem::copy_options::recursive);
        StartEditor();
        theInterface->InitConsole();
        page = theInterface->texture_dlg;
        ASSERT_NE(page, nullptr);
        ProjectLoadContext context;
        context.materials = page;
        context.entities = theInterface->entity_parser;
        std::string error;
        ASSERT_TRUE(LoadProjectFile("Brackenhold\\Projects\\demo.bhp", context, stored, error)) << error;
        // Inside the hall, looking north at its far wall.
        perspective->viewinfo.camera_position = {256.0f, 128.0f, 100.0f};
        perspective->viewinfo.camera_rotation = {0.0f, 0.0f, 0.0f};
    }

    // Ctrl with the left button in the middle of the perspective view: the surface under it is selected.
    void PickSurfaceInTheMiddle()
    {
        const RECT r = windows[3]->GetClientRect();
        theInterface->MouseLeftButtonDown(MK_CONTROL | MK_LBUTTON, CPoint(r.Width() / 2, r.Height() / 2));
        theInterface->MouseLeftButtonUp(MK_CONTROL, CPoint(r.Width() / 2, r.Height() / 2));
    }

    // The pixels of the last image of the perspective view shown; empty when none was shown.
    std::vector<uint32_t> LastPerspectiveImage() const
    {
        for (auto it = recording.Presents().rbegin(); it != recording.Presents().rend(); ++it)
            if (it->window == PERSPECTIVE_WINDOW) return it->pixels;
        return {};
    }

    // The record of the surface the scene has selected; null for none (flat surfaces only: the walls).
    static TEX_INFO* Picked()
    {
        if (world->selected_surface_brush < 0 || world->selected_surface_brush >= world->brush_count) return nullptr;
        Brush* b = world->brush[world->selected_surface_brush];
        if (b->selected_surface < 0 || b->selected_surface_curved) return nullptr;
        return &b->surface_texture[size_t(b->selected_surface)];
    }
    static std::string MaterialOf(const TEX_INFO& ti)
    {
        return ti.index > 0 && ti.index < world->GetMaterialCount() ? world->GetMaterialName(ti.index) : "";
    }

    static int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        if (a.size() != b.size()) return -1;
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return n;
    }

    TextureDlg* page = nullptr;
    ProjectControllerState stored;
};

TEST_F(TexturePageSceneTest, APickedSurfaceShowsItsMappingAndMaterialAndTheChosenMaterialGoesOnIt)
{
    PickSurfaceInTheMiddle();
    TEX_INFO* picked = Picked();
    ASSERT_NE(picked, nullptr) << "a wall under the middle of the view";
    const std::string before = MaterialOf(*picked);
    EXPECT_EQ(page->sel_surface_material, before);
    EXPECT_EQ(page->m_uscale, bh::Format("%.2f", double(picked->scale.u)));
    EXPECT_EQ(frame->GetPaneText(1), before + "    [dlg: -]") << "the status pane before a material is chosen";

    const std::string chosen = before == "floor" ? "wall" : "floor";
    page->SetMaterial("wall_concrete", chosen.c_str());
    recording.Clear();
    theInterface->RedrawView(3);
    const std::vector<uint32_t> old_image = LastPerspectiveImage();
    recording.Clear();
    page->OnApply();
    picked = Picked();
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(MaterialOf(*picked), chosen);
    EXPECT_STREQ(world->material_class[picked->index], "wall_concrete");
    const std::vector<uint32_t> new_image = LastPerspectiveImage();
    ASSERT_FALSE(new_image.empty()) << "the perspective view is drawn again";
    EXPECT_GT(Differing(old_image, new_image), int(new_image.size()) / 20) << "and shows the new material";
    EXPECT_EQ(frame->GetPaneText(1), chosen + "    [dlg: " + chosen + "]");
    int c = -1, m = -1;
    ASSERT_TRUE(page->FindMaterial("wall_concrete", chosen.c_str(), c, m));
    EXPECT_EQ(page->classes[size_t(c)].materials[size_t(m)].used_material, 1);
}

TEST_F(TexturePageSceneTest, TypedScaleShiftAndFlipReachTheSurfaceAndAZeroScaleKeepsItsCoordinatesFinite)
{
    PickSurfaceInTheMiddle();
    ASSERT_NE(Picked(), nullptr);
    Brush* b = world->brush[world->selected_surface_brush];
    const int s = b->selected_surface;
    ASSERT_FALSE(b->selected_surface_curved);

    page->OnEditChange(MAPPING_USCALE, "2.5");
    page->OnEditChange(MAPPING_VSHIFT, "12px");
    page->OnCheck(MAPPING_FLIP_U, true);
    const TEX_INFO& ti = b->surface_texture[size_t(s)];
    EXPECT_FLOAT_EQ(ti.scale.u, 2.5f);
    EXPECT_FLOAT_EQ(ti.shift.v, 12.0f) << "the leading whole number";
    EXPECT_EQ(ti.flip_u, 1);
    EXPECT_EQ(page->spin_uscale, 250);

    page->OnEditChange(MAPPING_USCALE, "0");
    page->OnEditChange(MAPPING_VSCALE, "0");
    EXPECT_EQ(b->surface_texture[size_t(s)].scale.u, 0.0f);
    for (const UVVector& uv : b->surface_uv[size_t(s)]) {
        EXPECT_TRUE(std::isfinite(uv.u));
        EXPECT_TRUE(std::isfinite(uv.v));
    }
}

TEST_F(TexturePageSceneTest, MapAllPutsTheMaterialAndMappingOnEverySurfaceOfTheSelectedBrush)
{
    int target = -1;
    for (int i = 0; i < world->brush_count && target < 0; ++i)
        if (world->brush[i]->surface_count >= 6) target = i;
    ASSERT_GE(target, 0);
    world->brush_selection.AddItem(target);
    world->brush[target]->is_selected = 1;
    page->SetMaterial("wall_bricks", "red_bricks");
    page->OnEditChange(MAPPING_ROTATION, "90");
    recording.Clear();
    page->OnMapAll();
    const Brush* b = world->brush[target];
    for (int s = 0; s < b->surface_count; ++s) {
        SCOPED_TRACE(s);
        const TEX_INFO& ti = b->surface_texture[size_t(s)];
        EXPECT_EQ(MaterialOf(ti), "red_bricks");
        EXPECT_FLOAT_EQ(ti.rotation, 90.0f);
    }
    EXPECT_FALSE(LastPerspectiveImage().empty()) << "the perspective view is drawn again";
    page->OnShowUsed();
    bool listed = false;
    for (const MaterialListItem& item : page->list_items) listed |= item.label.rfind("red_bricks - ", 0) == 0;
    EXPECT_TRUE(listed) << "the used view lists it";
}

// The material keys of the main frame on a picked surface: each draws the perspective view once (the
// page's own apply step draws it where the key's call goes through one), and the mapping keys step the
// surface's record.
TEST_F(TexturePageSceneTest, EachMaterialKeyDrawsThePerspectiveViewOnce)
{
    PickSurfaceInTheMiddle();
    ASSERT_NE(Picked(), nullptr);
    const uint32_t keys[] = {32836, 32837, 32838, 32839, 32840, 32841, 32842, 32843, 32937, 32934,
                             32932, 32933, 32970, 32831, 32832, 32833, 32834, 32835, 32830};
    for (const uint32_t id : keys) {
        SCOPED_TRACE(testing::Message() << "command " << id);
        recording.Clear();
        ASSERT_TRUE(frame->OnCommand(id));
        frame->OnTimer();  // no key is down: the shift steps start over at 1
        int drawn = 0;
        for (const auto& present : recording.Presents()) drawn += present.window == PERSPECTIVE_WINDOW;
        EXPECT_EQ(drawn, 1);
    }

    // The steps reach the surface: shift by one, scale by 0.05, rotation by one degree.
    PickSurfaceInTheMiddle();
    ASSERT_NE(Picked(), nullptr);
    const TEX_INFO before = *Picked();
    for (const uint32_t id : {32836u, 32838u, 32840u, 32842u, 32937u}) {
        ASSERT_TRUE(frame->OnCommand(id));
        frame->OnTimer();
    }
    const TEX_INFO after = *Picked();
    EXPECT_FLOAT_EQ(after.shift.u, before.shift.u + 1.0f);
    EXPECT_FLOAT_EQ(after.shift.v, before.shift.v + 1.0f);
    EXPECT_FLOAT_EQ(after.scale.u, before.scale.u + 0.05f);
    EXPECT_FLOAT_EQ(after.scale.v, before.scale.v + 0.05f);
    EXPECT_FLOAT_EQ(after.rotation, std::fmod(before.rotation + 1.0f, 360.0f));
}

}  // namespace
