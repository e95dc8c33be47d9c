// The terrain modifier tool switched on and off through the controller: the window it opens, the state
// history, the cursor and the redraw, Escape deleting the window, and the window's values shaping the next
// stroke in the perspective view.

#include "renderer/GxTextureSupport.h"
#include "support/MouseFixture.h"
#include "windows/TerrainDlg.h"

#include <cmath>
#include <vector>

namespace shelltest {
namespace {

// Watches a modifier model: how often it was refilled and whether it went.
class WatchingView : public TerrainModifierDlg::View {
public:
    void ModelChanged() override { ++changes; }
    void ModelGone() override { gone = true; }
    int changes = 0;
    bool gone = false;
};

std::vector<TerrainModifierDlg*> opened;

class TerrainModifierToolTest : public MouseTest {
protected:
    void SetUp() override
    {
        MouseTest::SetUp();
        opened.clear();
        terrain_modifier_window_opener = [](TerrainModifierDlg* m) { opened.push_back(m); };
        gxtest::WriteTga("map.tga", 16, 16, 8, std::vector<uint8_t>(16 * 16, 0));
        ASSERT_TRUE(scene->GenerateTerrain("map.tga", 512.0f, 64.0f, 512.0f, 1, 1, 32));
        scene->ClearSelection();
        terrain = scene->brush[0];
        // High above the terrain, looking steeply down into it.
        perspective->viewinfo.camera_position = _D3DVECTOR(37, 400, -100);
        perspective->viewinfo.camera_rotation = _D3DVECTOR(-1.2f, 0, 0);
    }
    void TearDown() override
    {
        terrain_modifier_window_opener = nullptr;
        MouseTest::TearDown();
    }
    std::vector<float> Heights() const
    {
        std::vector<float> h;
        for (const _D3DVECTOR& p : terrain->surface_vertices[0]) h.push_back(p.y);
        return h;
    }
    // Where a stroke at `point` meets the ground, picked as the perspective view picks.
    _D3DVECTOR GroundUnder(CPoint point)
    {
        c->SetMatrices(3);
        scene->camera_position = perspective->viewinfo.camera_position;
        _D3DVECTOR at;
        EXPECT_TRUE(scene->PickTerrainCenter(point, at));
        return at;
    }
    int PerspectivePresents() const
    {
        int n = 0;
        for (const auto& p : recording.Presents()) n += p.window == windows[3]->id ? 1 : 0;
        return n;
    }

    Brush* terrain = nullptr;
    const CPoint centre{158, 118};
};

TEST_F(TerrainModifierToolTest, SwitchingOnOpensOneWindowThroughTheHistoryAndEscapeDeletesIt)
{
    c->editor_state = ES_SELECTED;
    c->old_editor_state = ES_ROTATE;
    c->older_editor_state = ES_NONE;
    c->active_view = 1;
    c->terrain_modifier = TERRAIN_MODIFIER{TERRAIN_MODIFIER_SMOOTH, 77.0f, 3.0f, 5, 0};
    recording.Clear();
    c->EnableTerrainModifier(true);
    EXPECT_EQ(c->editor_state, ES_TERRAIN);
    EXPECT_EQ(c->old_editor_state, ES_SELECTED);
    EXPECT_EQ(c->older_editor_state, ES_ROTATE);
    TerrainModifierDlg* window = c->terrain_modifier_dlg;
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], window) << "the window shown is the one kept";
    EXPECT_EQ(window->tm.type, TERRAIN_MODIFIER_SMOOTH) << "it starts from the controller's settings";
    EXPECT_EQ(window->tm.radius, 77.0f);
    EXPECT_EQ(windows[1]->cursor, CURSOR_TERRAIN) << "the active view shows the terrain cursor";
    EXPECT_EQ(PerspectivePresents(), 1) << "the perspective view is redrawn";
    WatchingView watch;
    window->view = &watch;

    // Again while the tool is on: nothing.
    recording.Clear();
    c->EnableTerrainModifier(true);
    EXPECT_EQ(c->terrain_modifier_dlg, window);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(c->old_editor_state, ES_SELECTED);
    EXPECT_EQ(c->older_editor_state, ES_ROTATE);
    EXPECT_TRUE(recording.Presents().empty());
    EXPECT_FALSE(watch.gone);

    // Escape leaves terrain editing one step back in the history, deletes the window and redraws the
    // perspective view without the modifier's ring.
    recording.Clear();
    c->Cancel();
    EXPECT_EQ(PerspectivePresents(), 1);
    EXPECT_EQ(c->editor_state, ES_SELECTED);
    EXPECT_EQ(c->old_editor_state, ES_ROTATE);
    EXPECT_EQ(c->terrain_modifier_dlg, nullptr);
    EXPECT_TRUE(watch.gone) << "the model went (and told its window)";
    EXPECT_EQ(windows[1]->cursor, CURSOR_ARROW);
    EXPECT_EQ(c->terrain_modifier.radius, 77.0f) << "the settings outlive the window";
}

TEST_F(TerrainModifierToolTest, SwitchingOffLeavesAsEscapeAndAWindowLeftByAnotherStateChangeIsReplaced)
{
    c->EnableTerrainModifier(false);
    EXPECT_EQ(c->editor_state, ES_NONE) << "off while not on: nothing";
    EXPECT_TRUE(opened.empty());
    c->EnableTerrainModifier(true);
    ASSERT_EQ(c->editor_state, ES_TERRAIN);
    c->EnableTerrainModifier(false);
    EXPECT_EQ(c->editor_state, ES_NONE);
    EXPECT_EQ(c->terrain_modifier_dlg, nullptr);

    // A selection dialog moves the state on without Escape: the window stays until the tool comes back.
    c->EnableTerrainModifier(true);
    WatchingView first;
    c->terrain_modifier_dlg->view = &first;
    c->SetEditorState(ES_SELECTED);
    EXPECT_NE(c->terrain_modifier_dlg, nullptr);
    c->EnableTerrainModifier(true);
    EXPECT_TRUE(first.gone) << "the old window goes before the new one comes";
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(c->terrain_modifier_dlg, opened[2]);
    EXPECT_EQ(c->editor_state, ES_TERRAIN);
    // Still on when the editor ends: the controller deletes the window (the sanitizer sees any leak).
}

TEST_F(TerrainModifierToolTest, TheWindowsValuesShapeTheNextStroke)
{
    c->EnableTerrainModifier(true);
    TerrainModifierDlg* window = c->terrain_modifier_dlg;
    ASSERT_NE(window, nullptr);
    window->OnSelchangeType(TERRAIN_MODIFIER_RAISE);
    ASSERT_TRUE(window->OnChangeRadius("100"));
    ASSERT_TRUE(window->OnChangeIntensity("6.5"));
    perspective->OnMouseMove(0, centre);
    const _D3DVECTOR at = GroundUnder(centre);
    const std::vector<float> before = Heights();

    perspective->OnLButtonDown(MK_SHIFT | MK_LBUTTON, centre);
    perspective->OnLButtonUp(0, centre);
    const std::vector<float> after = Heights();
    ASSERT_EQ(after.size(), before.size());
    // A raise of intensity * cos(d / radius * pi / 2) within the radius, nothing outside it.
    int raised = 0;
    for (size_t k = 0; k < after.size(); ++k) {
        const _D3DVECTOR& p = terrain->surface_vertices[0][k];
        const double d = std::hypot(double(p.x) - at.x, double(p.z) - at.z);
        const double expected = d < 100.0 ? 6.5 * std::cos(d / 100.0 * M_PI / 2.0) : 0.0;
        EXPECT_NEAR(after[k] - before[k], expected, 1e-3) << "vertex " << k << " at distance " << d;
        raised += after[k] > before[k] ? 1 : 0;
    }
    EXPECT_GT(raised, 20) << "the stroke reached the ground";

    // Flatten, chosen in the window: every vertex within the radius goes to the height under the mouse.
    window->OnSelchangeType(TERRAIN_MODIFIER_FLATTEN);
    ASSERT_TRUE(window->OnChangeRadius("40"));
    perspective->OnMouseMove(0, centre);
    const _D3DVECTOR flat = GroundUnder(centre);
    EXPECT_GT(flat.y, 1.0f) << "the raised ground";
    perspective->OnLButtonDown(MK_SHIFT | MK_LBUTTON, centre);
    perspective->OnLButtonUp(0, centre);
    int flattened = 0;
    for (const _D3DVECTOR& p : terrain->surface_vertices[0]) {
        if (std::hypot(p.x - flat.x, p.z - flat.z) > 40.0f) continue;
        EXPECT_FLOAT_EQ(p.y, flat.y);
        ++flattened;
    }
    EXPECT_GT(flattened, 3);
}

TEST_F(TerrainModifierToolTest, DecorateScattersTheDensityTypedInTheWindow)
{
    ASSERT_NE(AddBrush({2000, 0, 2000}, {2016, 16, 2016}), nullptr);  // the rock, selected
    ASSERT_EQ(scene->GetBrushSelectionCount(), 1);
    const int brushes = scene->brush_count;
    c->EnableTerrainModifier(true);
    TerrainModifierDlg* window = c->terrain_modifier_dlg;
    window->OnSelchangeType(TERRAIN_MODIFIER_DECORATE);
    ASSERT_TRUE(window->OnChangeRadius("64"));
    ASSERT_TRUE(window->OnChangeDensity("3.9"));
    EXPECT_EQ(c->terrain_modifier.density, 3);
    perspective->OnMouseMove(0, centre);
    const _D3DVECTOR at = GroundUnder(centre);
    perspective->OnLButtonDown(MK_SHIFT | MK_LBUTTON, centre);
    perspective->OnLButtonUp(0, centre);
    ASSERT_EQ(scene->brush_count, brushes + 3) << "one copy of the rock per unit of density";
    for (int i = brushes; i < scene->brush_count; ++i) {
        const _D3DVECTOR& p = scene->brush[i]->pivot;
        EXPECT_LE(std::hypot(p.x - at.x, p.z - at.z), 64.0f + 1e-3f) << "copy " << i << " inside the circle";
    }
}

}  // namespace
}  // namespace shelltest
