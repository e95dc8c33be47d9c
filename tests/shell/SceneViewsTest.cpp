// The demo level drawn by the controller into the four views of the software device: every brush corner and
// entity where the flat views' mapping puts it, the perspective camera seeing the hall's wall, and the
// perspective view's three render modes.

#include "entities/Decal.h"
#include "entities/DecalTemplate.h"
#include "entities/Entity.h"
#include "objects/Brush.h"
#include "platform/KeyState.h"
#include "shell/ProjectFile.h"
#include "support/ShellFixture.h"
#include "windows/TextureDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace shelltest {
namespace {

constexpr uint32_t BACKGROUND_3D = 0x123456;
constexpr uint32_t SELECTED_RED = 0xFF0000;
constexpr uint32_t CAMERA_MARKER = 0xFF4040;
constexpr int MARGIN = 18;  // clear of the caption and the active frame

class SceneViewsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        theInterface->bg_color_3D_view = BACKGROUND_3D;
        OpenDemoLevel(stored);
        if (HasFatalFailure()) return;
        ASSERT_GT(world->brush_count, 30);
        // The whole level (x 0..1552, z 0..512, y -16..272) at 1:4, its middle in the middle of each view.
        for (VIEWINFO* info : {&top->viewinfo, &front->viewinfo, &left->viewinfo}) info->zoom_out = 4;
        Centre(top->viewinfo, 776, 256, windows[0]->screen);
        Centre(front->viewinfo, 776, 128, windows[1]->screen);
        Centre(left->viewinfo, 256, 128, windows[2]->screen);
        // In front of the hall's south wall, looking north at it.
        perspective->viewinfo.camera_position = {256.0f, 160.0f, -200.0f};
        perspective->viewinfo.camera_rotation = {0.0f, 0.0f, 0.0f};
    }

    // Pan offset that shows in-plane world point (a, b) at the middle of the view at 1:4.
    static void Centre(VIEWINFO& info, int a, int b, const RECT& r)
    {
        info.view_position = CPoint(a / 4 - r.Width() / 2, -b / 4 - r.Height() / 2);
    }

    // The screen pixel of world point p in flat view v: x = left + s*a - px, y = top - s*b - py for the
    // view's in-plane axes (a, b): top (x, z), front (x, y), left (z, y).
    CPoint Flat(unsigned long v, const _D3DVECTOR& p) const
    {
        const VIEWINFO& info = v == 0 ? top->viewinfo : v == 1 ? front->viewinfo : left->viewinfo;
        const float a = v == 2 ? p.z : p.x, b = v == 0 ? p.z : p.y;
        const RECT& r = windows[v]->screen;
        return CPoint(int(std::lround(r.left + a / 4.0f - info.view_position.x)),
                      int(std::lround(r.top - b / 4.0f - info.view_position.y)));
    }

    bool Inside(unsigned long v, CPoint s) const
    {
        const RECT& r = windows[v]->screen;
        return s.x >= r.left + MARGIN && s.x < r.right - MARGIN && s.y >= r.top + MARGIN && s.y < r.bottom - MARGIN;
    }

    // True when an entity after `index` covers screen point `at` of flat view v with its box.
    bool UnderLaterEntity(unsigned long v, int index, CPoint at) const
    {
        for (int k = index + 1; k < world->entity_count; k++) {
            const Entity* e = world->entity[k];
            const _D3DVECTOR c = e->GetPosition() + e->GetOffset(), s = e->GetModelSize();
            const CPoint a = Flat(v, c - s), b = Flat(v, c + s);
            if (at.x >= std::min(a.x, b.x) && at.x <= std::max(a.x, b.x) && at.y >= std::min(a.y, b.y) &&
                at.y <= std::max(a.y, b.y))
                return true;
        }
        return false;
    }

    std::set<uint32_t> WireColours() const
    {
        std::set<uint32_t> colours{SELECTED_RED, CAMERA_MARKER};
        for (int i = 0; i < world->brush_count; i++) colours.insert(world->brush[i]->GetColor() & 0xFFFFFF);
        return colours;
    }

    // With BH_SCREENSHOT_DIR set, the back buffer is kept there as <name>.ppm for a person to look at.
    void KeepImage(const char* name) const
    {
        const char* folder = std::getenv("BH_SCREENSHOT_DIR");
        if (!folder) return;
        std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
        out << "P6\n" << SCREEN_W << " " << SCREEN_H << "\n255\n";
        for (uint32_t y = 0; y < SCREEN_H; ++y)
            for (uint32_t x = 0; x < SCREEN_W; ++x) {
                const uint32_t rgb = BackPixel(int(x), int(y));
                const char bytes[3] = {char(rgb >> 16), char(rgb >> 8), char(rgb)};
                out.write(bytes, 3);
            }
    }

    // The distinct colours of the middle half of the perspective view.
    std::set<uint32_t> MiddleColours() const
    {
        const RECT r = windows[3]->screen;
        std::set<uint32_t> colours;
        for (int y = r.top + r.Height() / 4; y < r.bottom - r.Height() / 4; y += 2)
            for (int x = r.left + r.Width() / 4; x < r.right - r.Width() / 4; x += 2) colours.insert(BackPixel(x, y));
        return colours;
    }

    ProjectControllerState stored;
};

TEST_F(SceneViewsTest, FlatViewsShowEveryBoxCornerOfTheLevelInABrushColour)
{
    theInterface->RedrawAllViews();
    KeepImage("demo_level_views");
    const std::set<uint32_t> wire = WireColours();
    int checked[3] = {};
    for (unsigned long v = 0; v < 3; ++v)
        for (int i = 0; i < world->brush_count; i++) {
            const Brush* b = world->brush[i];
            if (b->type != BRUSH_BOX || b->is_hidden) continue;
            for (int s = 0; s < b->surface_count; s++)
                for (const _D3DVECTOR& p : b->surface_vertices[size_t(s)]) {
                    const CPoint at = Flat(v, p);
                    if (!Inside(v, at)) continue;
                    ++checked[v];
                    EXPECT_TRUE(wire.count(BackPixel(at.x, at.y)))
                        << "view " << v << " brush " << i << " corner at " << at.x << "," << at.y << " shows "
                        << std::hex << BackPixel(at.x, at.y);
                }
        }
    for (int v = 0; v < 3; ++v) EXPECT_GT(checked[v], 50) << "view " << v;
}

TEST_F(SceneViewsTest, FlatViewsShowTheEntityBoxesUnderTheBrushes)
{
    theInterface->RedrawAllViews();
    const std::set<uint32_t> wire = WireColours();
    int boxes = 0, own_colour = 0;
    for (int i = 0; i < world->entity_count; i++) {
        const Entity* e = world->entity[i];
        if (e->GetModel() != EM_BOX || e->GetBitmap() != GX_NO_TEXTURE || e->GetMesh() || e->IsHidden()) continue;
        const _D3DVECTOR c = e->GetPosition() + e->GetOffset(), s = e->GetModelSize();
        for (unsigned long v = 0; v < 3; ++v) {
            const CPoint at = Flat(v, _D3DVECTOR(c.x + s.x, c.y + s.y, c.z + s.z));
            if (!Inside(v, at)) continue;
            ++boxes;
            const uint32_t shown = BackPixel(at.x, at.y);
            // Brushes are drawn after the entities and may cover a corner, and so may a later entity's
            // picture; nothing else may.
            if (shown == (e->GetColor() & 0xFFFFFF))
                ++own_colour;
            else
                EXPECT_TRUE(wire.count(shown) || UnderLaterEntity(v, i, at))
                    << e->GetTypeStr() << " in view " << v << " shows " << std::hex << shown;
        }
    }
    EXPECT_GT(boxes, 10);
    EXPECT_GT(own_colour * 2, boxes) << "most entity corners lie off the walls";
}

TEST_F(SceneViewsTest, FlatViewsMarkThePerspectiveCamera)
{
    perspective->viewinfo.camera_position = {256.0f, 160.0f, 600.0f};  // north of the level, out in the open
    theInterface->RedrawAllViews();
    // The marker's diagonals cross at the camera; 16 units (4 pixels) along one of them is still marker.
    for (unsigned long v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        const CPoint at = Flat(v, perspective->viewinfo.camera_position);
        ASSERT_TRUE(Inside(v, at));
        EXPECT_EQ(BackPixel(at.x, at.y), CAMERA_MARKER);
        const CPoint corner = Flat(v, perspective->viewinfo.camera_position + _D3DVECTOR(16, 16, 16));
        EXPECT_EQ(BackPixel(corner.x, corner.y), CAMERA_MARKER);
    }
}

TEST_F(SceneViewsTest, ThePerspectiveCameraSeesTheHallsSouthWallInEachRenderMode)
{
    // From (256, 160, -200) looking along +z the middle of the view is filled by the hall's south wall
    // (x 0..512, y 0..256 at z -16); the middle half of the view lies on it.
    const RECT r = windows[3]->screen;
    auto count_background = [&] {
        int n = 0;
        for (int y = r.top + r.Height() / 4; y < r.bottom - r.Height() / 4; y += 3)
            for (int x = r.left + r.Width() / 4; x < r.right - r.Width() / 4; x += 3)
                n += BackPixel(x, y) == BACKGROUND_3D;
        return n;
    };
    ASSERT_EQ(world->GetRenderMode(), 1);
    theInterface->RedrawView(3);
    EXPECT_EQ(count_background(), 0) << "solid";
    EXPECT_GT(MiddleColours().size(), 20u) << "the wall shows its concrete texture, not one texel of it";
    const uint32_t solid_middle = BackPixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);

    world->ChangeRenderMode();  // lightmapped: the level is not compiled, so the surfaces show their texture
    theInterface->RedrawView(3);
    EXPECT_EQ(count_background(), 0) << "lightmapped";

    world->ChangeRenderMode();  // wire: only edges, the wall's face is empty
    theInterface->RedrawView(3);
    EXPECT_EQ(BackPixel((r.left + r.right) / 2, (r.top + r.bottom) / 2), BACKGROUND_3D);
    EXPECT_NE(solid_middle, BACKGROUND_3D);

    world->ChangeRenderMode();
    theInterface->show_brushes = 0;
    theInterface->RedrawView(3);
    EXPECT_GT(count_background(), 0) << "without brushes the wall is gone";
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

TEST_F(SceneViewsTest, ALevelLoadedOverTheSameLevelKeepsTheTexturesBothDrawWith)
{
    theInterface->RedrawView(3);
    const std::set<uint32_t> before = MiddleColours();
    ASSERT_GT(before.size(), 20u) << "textured";
    // The level is read into a fresh scene while the open one, with the same textures, still stands.
    ProjectLoadContext context;
    context.materials = theInterface->texture_dlg;
    context.entities = theInterface->entity_parser;
    std::string error;
    ASSERT_TRUE(LoadProjectFile("Brackenhold\\Projects\\demo.bhp", context, stored, error)) << error;
    theInterface->RedrawView(3);
    EXPECT_EQ(MiddleColours(), before);
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

TEST_F(SceneViewsTest, InTerrainEditingThePerspectiveViewRingsTheGroundUnderTheMouseInGreen)
{
    // Above the middle of the hill south of the yard (x 1104..1488, z -320..64), looking almost straight
    // down; a ring of radius 64 lies well inside the view.
    perspective->viewinfo.camera_position = {1296.0f, 400.0f, -128.0f};
    perspective->viewinfo.camera_rotation = {-1.5f, 0.0f, 0.0f};
    TERRAIN_MODIFIER modifier = theInterface->GetTerrainModifier();
    modifier.radius = 64.0f;
    theInterface->SetTerrainModifier(modifier);
    const RECT r = windows[3]->screen;
    theInterface->last_position = CPoint(r.Width() / 2, r.Height() / 2);
    auto green = [&] {
        int n = 0;
        for (int y = r.top + MARGIN; y < r.bottom - MARGIN; y++)
            for (int x = r.left + MARGIN; x < r.right - MARGIN; x++) n += BackPixel(x, y) == 0x00FF00;
        return n;
    };
    theInterface->RedrawView(3);
    const int before = green();
    theInterface->editor_state = ES_TERRAIN;
    theInterface->RedrawView(3);
    KeepImage("terrain_ring");
    theInterface->editor_state = ES_NONE;
    EXPECT_GT(green(), before + 100) << "the modifier's ring on the hill";
}

TEST_F(SceneViewsTest, TheDemoDecalsLoadWithTheirTexturesAndLieOnTheWalls)
{
    ASSERT_EQ(world->decal_template_count, 4);
    std::set<std::string> names;
    for (int t = 0; t < world->decal_template_count; t++) {
        const uint32_t texture = world->decal_template[t]->GetTexture();
        ASSERT_LT(texture, uint32_t(GX_TEXTURE_COUNT));
        ASSERT_NE(gxvTTable[texture], nullptr);
        names.insert(gxvTTable[texture]->name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"scorch", "arrow_sign", "bullet_hole"}));
    // The scorch mark lies on the hall's floor, whose top is at y = 0.
    int on_floor = 0;
    for (int i = 0; i < world->brush_count; i++) {
        SimpleList<Decal*>& list = world->brush[i]->GetDecalList();
        for (int k = 0; k < list.GetCount(); k++)
            on_floor += list.Get(k)->GetID() == 1 && std::fabs(world->brush[i]->bbox[1].y) < 1e-3f;
    }
    EXPECT_GE(on_floor, 1);

    // Seen from above, the middle of the scorch mark is much darker than the floor beside it.
    perspective->viewinfo.camera_position = {200.0f, 200.0f, 360.0f};
    perspective->viewinfo.camera_rotation = {-1.5707964f, 0.0f, 0.0f};
    theInterface->RedrawView(3);
    KeepImage("scorch");
    const RECT r = windows[3]->screen;
    auto brightness = [&](int x, int y) {
        const uint32_t c = BackPixel(x, y);
        return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF);
    };
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const int mark = brightness(cx, cy), floor = brightness(r.left + MARGIN + 4, cy);
    EXPECT_LT(mark * 2, floor) << mark << " against " << floor;
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// Every flat view keeps its grid whatever view was drawn before it: the perspective view's textured drawing
// leaves the device's states as the level's materials want them, and the grid must not inherit them.
TEST_F(SceneViewsTest, TheFlatViewsShowTheirGridAfterThePerspectiveViewWasDrawn)
{
    // Inside the hall, looking at the lamp and the door, as the demo level's stored camera does.
    perspective->viewinfo.camera_position = {256.0f, 128.0f, 40.0f};
    perspective->viewinfo.camera_rotation = {0.0f, 0.0f, 0.0f};
    for (int round = 0; round < 2; ++round)
        for (unsigned long first = 0; first < 4; ++first) {
            theInterface->RedrawView(3);
            theInterface->RedrawView(first);
            if (first == 3) continue;
            const RECT r = windows[first]->screen;
            const VIEWINFO& info = first == 0 ? top->viewinfo : first == 1 ? front->viewinfo : left->viewinfo;
            // Grid 8 at 1:4 is a line every 2 pixels: a row near the view's top, clear of the level, shows the
            // minor colour at every other pixel.
            int y = r.top + MARGIN;
            while ((info.view_position.y + (y - r.top)) % 2 == 0) ++y;
            int grid = 0, columns = 0;
            for (int x = r.left + MARGIN; x < r.left + MARGIN + 40; ++x) {
                if ((info.view_position.x + (x - r.left)) % 2 != 0) continue;
                ++columns;
                grid += BackPixel(x, y) != 0;
            }
            EXPECT_EQ(grid, columns) << "view " << first << " round " << round;
        }
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// A Ctrl double click in the perspective view selects the surface under the mouse, which shows its own
// mapping in the material page, and puts the page's active material on it with that mapping; without Ctrl,
// with Shift as well, or in vertex or decal editing it does nothing.
TEST_F(SceneViewsTest, ACtrlDoubleClickInThePerspectiveViewPutsThePagesMaterialOnTheSurfaceUnderTheMouse)
{
    const RECT r = windows[3]->screen;
    const CPoint middle(r.Width() / 2, r.Height() / 2);  // on the hall's south wall (see above)
    theInterface->active_view = 3;
    TextureDlg* page = theInterface->texture_dlg;
    ASSERT_NE(page, nullptr);
    page->SetMaterial("wood", "planks");
    ASSERT_TRUE(page->material_initialized);
    const auto material_of = [](const Brush* b, int s) {
        return std::string(world->GetMaterialName(b->surface_texture[size_t(s)].index));
    };
    struct Case {
        uint32_t flags;
        uint32_t state;
        bool maps;
    };
    const Case cases[] = {{0, ES_NONE, false},
                          {MK_CONTROL | MK_SHIFT, ES_NONE, false},
                          {MK_CONTROL, ES_VERTEX, false},
                          {MK_CONTROL, ES_DECAL, false},
                          {MK_CONTROL, ES_SELECTED, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << k.flags << " state " << k.state);
        world->DeselectSurface();
        theInterface->editor_state = k.state;
        theInterface->shearing = 1;
        perspective->OnLButtonDblClk(k.flags, middle);
        if (!k.maps) {
            EXPECT_EQ(world->selected_surface_brush, -1);
            EXPECT_EQ(theInterface->editor_state, k.state);
            continue;
        }
        ASSERT_GE(world->selected_surface_brush, 0);
        const Brush* wall = world->brush[world->selected_surface_brush];
        EXPECT_LT(wall->bbox[1].z, 1.0f) << "the south wall (z -16..0)";
        ASSERT_EQ(wall->selected_surface_curved, 0);
        const int s = wall->selected_surface;
        ASSERT_GE(s, 0);
        ASSERT_LT(s, int(wall->surface_texture.size()));
        EXPECT_NE(material_of(wall, s).find("planks"), std::string::npos) << material_of(wall, s);
        // The wall's own mapping stays: the page showed it when the surface was picked.
        EXPECT_EQ(wall->surface_texture[size_t(s)].scale.u, page->t_uscale);
        EXPECT_EQ(theInterface->editor_state, uint32_t(ES_NONE));
        EXPECT_EQ(theInterface->shearing, 0);
    }
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// In decal editing the perspective view turns the selected decal with Alt and the wheel (5 a notch, a
// forward turn negative) and sizes it by an Alt+right drag, by the mouse's steps in pixels.
TEST_F(SceneViewsTest, AltWheelAndAltRightDragTurnAndSizeTheSelectedDecal)
{
    ASSERT_GT(world->decal_template_count, 0);
    DecalTemplate* decal = world->decal_template[0];
    world->GetDecalSelection()->AddItem(int(decal->GetID()));
    theInterface->editor_state = ES_DECAL;
    theInterface->active_view = 3;
    const float turn = decal->GetRotation(), x = decal->GetXSize(), y = decal->GetYSize();
    bh::SetKeyDown(VK_MENU, true);
    perspective->OnMouseWheel(0, 1, CPoint(10, 10));
    EXPECT_FLOAT_EQ(decal->GetRotation(), turn - 5.0f);
    perspective->OnMouseWheel(0, -1, CPoint(10, 10));
    perspective->OnMouseWheel(0, -1, CPoint(10, 10));
    EXPECT_FLOAT_EQ(decal->GetRotation(), turn + 5.0f);
    perspective->OnRButtonDown(0, CPoint(100, 100));
    bh::SetKeyDown(VK_MENU, false);  // Alt is read when the drag starts
    perspective->OnMouseMove(MK_RBUTTON, CPoint(103, 98));
    perspective->OnMouseMove(MK_RBUTTON, CPoint(110, 90));
    perspective->OnRButtonUp(0, CPoint(110, 90));
    EXPECT_FLOAT_EQ(decal->GetXSize(), x + 10.0f);
    EXPECT_FLOAT_EQ(decal->GetYSize(), std::max(0.0f, y - 10.0f));
    EXPECT_TRUE(theInterface->NeedSave());
    // The camera stayed where it was: the drag was the decal's.
    EXPECT_EQ(perspective->viewinfo.camera_position.x, 256.0f);
    EXPECT_EQ(perspective->viewinfo.camera_position.z, -200.0f);
}

// Ctrl+right click in the perspective view copies the selected surface's mapping and material onto the
// surface under the mouse; nothing else changes.
TEST_F(SceneViewsTest, CtrlRightClickCopiesTheSelectedSurfacesMappingOntoTheSurfaceUnderTheMouse)
{
    perspective->viewinfo.camera_position = {256.0f, 128.0f, 40.0f};  // inside the hall, looking north
    const RECT r = windows[3]->screen;
    theInterface->active_view = 3;
    theInterface->SetPickViewport(3);
    world->SurfaceSelection(CPoint(r.Width() / 2, r.Height() - 6));  // the floor near the camera
    ASSERT_GE(world->selected_surface_brush, 0);
    Brush* floor = world->brush[world->selected_surface_brush];
    ASSERT_EQ(floor->selected_surface_curved, 0);
    TEX_INFO& source = floor->surface_texture[size_t(floor->selected_surface)];
    source.scale = {2.5f, 0.5f};
    source.rotation = 45.0f;
    std::vector<std::vector<TEX_INFO>> before;
    for (int i = 0; i < world->brush_count; i++) before.push_back(world->brush[i]->surface_texture);

    perspective->OnRButtonDown(MK_CONTROL, CPoint(r.Width() / 2, r.Height() / 3));
    perspective->OnRButtonUp(MK_CONTROL, CPoint(r.Width() / 2, r.Height() / 3));
    int changed = 0;
    for (int i = 0; i < world->brush_count; i++)
        for (size_t s = 0; s < before[size_t(i)].size(); ++s) {
            const TEX_INFO& now = world->brush[i]->surface_texture[s];
            if (std::memcmp(&now, &before[size_t(i)][s], sizeof(TEX_INFO)) == 0) continue;
            ++changed;
            EXPECT_EQ(now.index, source.index);
            EXPECT_EQ(now.scale.u, 2.5f);
            EXPECT_EQ(now.scale.v, 0.5f);
            EXPECT_EQ(now.rotation, 45.0f);
        }
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(perspective->camera_moving, 0) << "Ctrl+right does not slide the camera";
}

}  // namespace
}  // namespace shelltest
