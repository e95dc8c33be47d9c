// Drawing the scene into the software device: which brushes each view draws, in which order and way, the camera
// marker, circles, and movie paths with the playback marker. Cameras and pixel rules: BrushRenderSetup.h.
#include "scene/World.h"

#include "entities/Entity.h"
#include "foundation/CommonUtility.h"
#include "objects/BrushRenderSetup.h"

#include "platform/sw/SwRenderQueue.h"
#include "renderer/gx.h"
#include "renderer/gx_Aux.h"
#include "renderer/gx_Texture.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace brush_render;

namespace {

constexpr float LEFT = 96, RIGHT = 160, TOP = 80, BOTTOM = 144;
constexpr uint32_t FACE_PIXELS = 64 * 64;
constexpr uint32_t ALL_PIXELS = 256 * 256;
const _D3DCOLORVALUE BRUSH_COLOUR = {1.0f, 0.5f, 0.25f, 1.0f};
constexpr uint32_t FRONT_SHADE = 0xBF5F2F;  // the brush colour lit 0.75 on a face along z
constexpr uint32_t WIRE = 0xFF7F3F;         // the brush colour packed

// (s a + d (255 - a) + 127) / 255 per channel, the device's blend.
uint32_t Blend(uint32_t argb, uint32_t below)
{
    const uint32_t a = argb >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t s = (argb >> shift) & 0xFF, d = (below >> shift) & 0xFF;
        out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

class SceneDrawTest : public BrushRenderTest {
protected:
    // A brush whose front face covers the 64 x 64 pixels of LEFT..BOTTOM at depth z0.
    Brush* OnScreen(float z0, float z1, uint32_t type = BRUSH_BOX)
    {
        _D3DVECTOR lo, hi;
        BoxOnScreen(LEFT, RIGHT, TOP, BOTTOM, z0, z1, lo, hi);
        return Add(lo, hi, type);
    }
    Brush* Add(_D3DVECTOR lo, _D3DVECTOR hi, uint32_t type = BRUSH_BOX)
    {
        auto b = brush_test::MakeBrush(type, lo, hi, (lo + hi) * 0.5f, 0, VIEW_TOP, BRUSH_COLOUR);
        Brush* raw = b.release();
        raw->is_selected = 0;
        EXPECT_TRUE(scene.AddBrush(raw));
        raw->GenerateNewObjectID();
        return raw;
    }
    std::map<uint32_t, uint32_t> Draw(uint32_t view)
    {
        BeginFrame(view == VIEW_PERSPECTIVE);
        scene.RenderBrushes(view);
        EndFrame();
        return CountColours();
    }
    Entity* Key(_D3DVECTOR at)
    {
        Entity* e = new Entity;
        e->SetPosition(at);
        EXPECT_TRUE(scene.NewEntityCreated(e, 0));
        return e;
    }
    // The view's brushes drawn on 1, 4 and 15 device threads give `expected` to the byte.
    void ExpectTheFrameAtEveryThreadCount(uint32_t view, const std::vector<uint32_t>& expected);
};

TEST_F(SceneDrawTest, ThePerspectiveViewDrawsSolidOrWireByRenderModeAndHonoursTheSwitches)
{
    OnScreen(8, 12);
    struct Case {
        const char* name;
        int mode;
        unsigned char brushes, portals, occluders;
        uint32_t colour, pixels;
    };
    const Case cases[] = {
        {"solid", 1, 1, 1, 1, FRONT_SHADE, FACE_PIXELS},
        {"wire in mode 0", 0, 1, 1, 1, FRONT_SHADE, 0},
        {"brushes off", 1, 0, 1, 1, FRONT_SHADE, 0},
        {"everything off", 1, 0, 0, 0, 0, ALL_PIXELS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.render_mode = c.mode;
        controller.show_brushes = c.brushes, controller.show_portals = c.portals,
        controller.show_occluders = c.occluders;
        std::map<uint32_t, uint32_t> counts = Draw(VIEW_PERSPECTIVE);
        EXPECT_EQ(counts[c.colour], c.pixels);
        if (c.mode == 0) {
            EXPECT_GT(counts[WIRE], 0u);
        }
    }
    // Three steps of the render mode come back to the start.
    scene.render_mode = 1;
    for (int k = 0; k < 3; k++) scene.ChangeRenderMode();
    EXPECT_EQ(scene.render_mode, 1);
}

TEST_F(SceneDrawTest, PortalsAndOccludersAreDrawnAfterOpaqueBrushesFarToNear)
{
    // Array order near occluder, far portal, opaque box behind both: drawn box, portal, occluder.
    OnScreen(8, 9, BRUSH_OCCLUDER);
    OnScreen(20, 21, BRUSH_PORTAL);
    OnScreen(40, 50);
    const uint32_t portal = 0x4000FF00u, occluder = 0x40FFFF00u;
    std::map<uint32_t, uint32_t> counts = Draw(VIEW_PERSPECTIVE);
    EXPECT_EQ(counts[Blend(occluder, Blend(portal, FRONT_SHADE))], FACE_PIXELS);
    // Only portals shown: the portal alone, over the background.
    controller.show_brushes = 0, controller.show_occluders = 0;
    counts = Draw(VIEW_PERSPECTIVE);
    EXPECT_EQ(counts[Blend(portal, 0)], FACE_PIXELS);
    EXPECT_EQ(counts[0], ALL_PIXELS - FACE_PIXELS);
}

TEST_F(SceneDrawTest, WireViewsDrawSelectedBrushesLastAndNotAtAllWithBrushesOff)
{
    // Two boxes with the same outline in the front view (pixels 78..178 x 98..158); the selected one is first.
    Brush* selected = Add({-50, -30, 10}, {50, 30, 60});
    Add({-50, -30, 100}, {50, 30, 160});
    selected->is_selected = 1;
    scene.brush_selection.AddItem(0);
    const uint32_t outline = 2 * 101 + 2 * 61 - 4;
    std::map<uint32_t, uint32_t> counts = Draw(VIEW_FRONT);
    EXPECT_EQ(counts[0xFF0000], outline);
    EXPECT_EQ(counts[WIRE], 0u);
    controller.show_brushes = 0;
    counts = Draw(VIEW_FRONT);
    EXPECT_EQ(counts[0], ALL_PIXELS);
}

TEST_F(SceneDrawTest, CameraMarkerAndCirclesInTheFlatViews)
{
    scene.camera_position = {0, 0, 0};
    BeginFrame(false);
    scene.RenderCameraPosition(VIEW_FRONT);
    EndFrame();
    // The diagonals cross at the camera; (32, 32) is the corner of two of them in the front view.
    EXPECT_EQ(ColourAt(128, 128), 0xFF4040u);
    EXPECT_EQ(ColourAt(128 + 32, 128 - 32), 0xFF4040u);
    BeginFrame(false);
    scene.RenderCameraPosition(VIEW_PERSPECTIVE);
    scene.DrawCircle({0, 0, 0}, 40, 64, 0xFF00FF00u, VIEW_PERSPECTIVE);
    scene.DrawCircle({0, 0, 0}, 40, 0, 0xFF00FF00u, VIEW_FRONT);
    EndFrame();
    EXPECT_EQ(CountColours()[0], ALL_PIXELS);

    BeginFrame(false);
    scene.DrawCircle({10, 20, 500}, 40, 64, 0xFF00FF00u, VIEW_FRONT);
    EndFrame();
    // Points at angle 0 and a quarter turn: (50, 20) and (10, 60).
    EXPECT_EQ(ColourAt(128 + 50, 128 - 20), 0x00FF00u);
    EXPECT_EQ(ColourAt(128 + 10, 128 - 60), 0x00FF00u);
    EXPECT_EQ(ColourAt(128 + 10, 128 - 20), 0u);
}

TEST_F(SceneDrawTest, PathMarkerFollowsThePlaybackTimeAndLongCurvesAreDrawnWhole)
{
    // Five keys 100 apart along x; speeds 0 take the default 100, so each segment lasts 1 and the path 4.
    SimpleList<uint32_t> path;
    for (int k = 0; k < 5; k++) path.Add(Key({float(100 * k), 0, 0})->GetObjectID());
    EntityParameter mode;
    mode.name = CopyString("ease_to");
    mode.type = EPT_FLOAT;
    mode.p_float = 1.0f;  // repeat
    scene.GetEntity(0)->AddParameter(mode, nullptr);
    path.Add(0x7777u);  // names nothing: dropped

    struct Case {
        float time;
        float x;
    };
    for (const Case& c : {Case{9.0f, 100.0f}, Case{2.5f, 250.0f}, Case{0.0f, 0.0f}}) {
        SCOPED_TRACE(c.time);
        controller.anim_time = c.time;
        BeginFrame(false);
        const _D3DVECTOR at = scene.RenderPath(VIEW_FRONT, &path, 0xFFFFF040u);
        EndFrame();
        EXPECT_NEAR(at.x, c.x, 1e-3f);
        EXPECT_NEAR(at.y, 0.0f, 1e-4f);
    }
    EXPECT_EQ(path.GetCount(), 5);

    // A segment of 2,000,000 units is 200,000 points: more than one batch holds, drawn all the same.
    BeginFrame(false);
    World::DrawHermitSegment({-1000000, 0, 0}, {1000000, 0, 0}, {2000000, 0, 0}, {2000000, 0, 0}, 0xFF0000FFu);
    EndFrame();
    for (uint32_t x : {0u, 64u, 128u, 200u, 255u}) EXPECT_EQ(ColourAt(x, 128), 0x0000FFu) << x;
    // One shorter than 10 units draws nothing.
    BeginFrame(false);
    World::DrawHermitSegment({0, 0, 0}, {5, 0, 0}, {5, 0, 0}, {5, 0, 0}, 0xFF0000FFu);
    EndFrame();
    EXPECT_EQ(CountColours()[0], ALL_PIXELS);
}

// The whole back buffer, row by row, as 0xRRGGBB.
std::vector<uint32_t> ReadFrame()
{
    std::vector<uint32_t> frame;
    EXPECT_EQ(gxLockBuffer(BT_BACK), 0);
    for (uint32_t y = 0; y < gxvScrHeight; ++y)
        for (uint32_t x = 0; x < gxvScrWidth; ++x) {
            unsigned char r, g, b;
            gxGetBuffer(x, y, r, g, b);
            frame.push_back((uint32_t(r) << 16) | (uint32_t(g) << 8) | b);
        }
    EXPECT_EQ(gxUnlockBuffer(), 0);
    return frame;
}

void SceneDrawTest::ExpectTheFrameAtEveryThreadCount(uint32_t view, const std::vector<uint32_t>& expected)
{
    for (uint32_t threads : {1u, 4u, 15u}) {
        SCOPED_TRACE(threads);
        bh::sw::SwRenderQueue::SetThreadCount(threads);
        BeginFrame(view == VIEW_PERSPECTIVE);
        scene.RenderBrushes(view);
        EndFrame();
        const std::vector<uint32_t> frame = ReadFrame();
        ASSERT_EQ(frame.size(), expected.size());
        size_t differing = 0;
        for (size_t k = 0; k < frame.size(); k++) differing += frame[k] != expected[k];
        EXPECT_EQ(differing, 0u);
    }
}

// Every surface's edges as a batch of its own, in the colour the wire views give the brush.
void DrawEdgesOneBatchPerSurface(const Brush& b)
{
    const uint32_t colour = b.is_selected ? 0xFFFF0000u : b.color;
    for (int s = 0; s < b.surface_count; s++) {
        gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_DIFFUSE, 0);
        gxAlphaBlend(BM_ONE, BM_ZERO);
        gxBeginIndexed(VT_XYZ | VT_DIFFUSE, PT_LINE_LIST);
        for (int k = 0; k < b.surface_vertex_count[s]; k++) {
            gxiDiffuse(colour);
            const _D3DVECTOR& p = b.surface_vertices[s][size_t(k)];
            gxXYZ(p.x, p.y, p.z);
        }
        for (int e = 0; e < b.surface_edge_count[s]; e++) {
            gxIndex(b.surface_edge_indices[s][size_t(e)].i[0]);
            gxIndex(b.surface_edge_indices[s][size_t(e)].i[1]);
        }
        gxEnd(0);
    }
}

TEST_F(SceneDrawTest, WireViewsGiveTheFrameOfOneBatchPerSurfaceWithAnyThreadCount)
{
    // 3,000 overlapping boxes of random sizes and colours: more lines than one batch holds, portals,
    // occluders, hidden and selected brushes, and one brush with a movie path drawn between the others.
    std::mt19937 random(20261219);
    std::uniform_real_distribution<float> at(-140.0f, 140.0f), size(1.0f, 60.0f), channel(0.0f, 1.0f);
    const int BRUSHES = 3000;
    for (int i = 0; i < BRUSHES; i++) {
        const _D3DVECTOR lo(at(random), at(random), at(random));
        const _D3DVECTOR hi = lo + _D3DVECTOR(size(random), size(random), size(random));
        const uint32_t type = i % 97 == 5 ? BRUSH_PORTAL : i % 89 == 7 ? BRUSH_OCCLUDER : BRUSH_BOX;
        Brush* b = Add(lo, hi, type);
        b->color = 0xFF000000u | uint32_t(channel(random) * 0xFFFFFF);
        b->is_hidden = i % 13 == 0;
        b->is_selected = i % 7 == 0;
    }
    Entity* first = Key({-100, -100, 0});
    Entity* second = Key({100, 100, 0});
    Brush* moving = scene.brush[1500];
    moving->is_selected = 0;
    moving->GetPath()->Add(first->GetObjectID());
    moving->GetPath()->Add(second->GetObjectID());
    scene.entity_selection.ClearList();
    scene.entity_selection.AddItem(0);
    scene.entity_selection.AddItem(1);
    ASSERT_EQ(scene.brush_count, BRUSHES);

    // The plain path on one thread: the brushes in the wire views' order, unselected ones first with the
    // path after its brush, then portals and occluders, then the selected ones.
    bh::sw::SwRenderQueue::SetThreadCount(1);
    BeginFrame(false);
    for (int i = 0; i < BRUSHES; i++) {
        const Brush* b = scene.brush[i];
        if (b->is_hidden || b->is_selected || b->type == BRUSH_PORTAL || b->type == BRUSH_OCCLUDER) continue;
        DrawEdgesOneBatchPerSurface(*b);
        if (b == moving) scene.RenderObjectPaths(VIEW_FRONT, moving);
    }
    for (int i = 0; i < BRUSHES; i++) {
        const Brush* b = scene.brush[i];
        if (!b->is_hidden && !b->is_selected && (b->type == BRUSH_PORTAL || b->type == BRUSH_OCCLUDER))
            DrawEdgesOneBatchPerSurface(*b);
    }
    for (int i = 0; i < BRUSHES; i++)
        if (!scene.brush[i]->is_hidden && scene.brush[i]->is_selected) DrawEdgesOneBatchPerSurface(*scene.brush[i]);
    EndFrame();
    const std::vector<uint32_t> expected = ReadFrame();
    // The path shows (the keys are selected) and so do many brush colours: the frame is not trivially equal.
    std::map<uint32_t, uint32_t> colours;
    for (uint32_t c : expected) ++colours[c];
    ASSERT_GT(colours.size(), 100u);
    ASSERT_GT(colours[0xFF0000], 1000u);
    ASSERT_GT(colours[0xFFF040], 10u);

    ExpectTheFrameAtEveryThreadCount(VIEW_FRONT, expected);
    bh::sw::SwRenderQueue::SetThreadCount(0);
}

// Flat surface s of `b` as a batch of its own with texture coordinates, and with `coloured` the vertex
// colours or, where not 0, `forced`.
void DrawSurfaceAlone(const Brush& b, int s, bool coloured, uint32_t forced)
{
    gxBeginIndexed(coloured ? VT_XYZ | VT_DIFFUSE | VT_TEX1 : VT_XYZ | VT_TEX1, PT_TRI_LIST);
    for (int k = 0; k < b.surface_vertex_count[s]; k++) {
        if (coloured) gxiDiffuse(forced ? forced : b.surface_diffuse[s][size_t(k)]);
        gxUV(b.surface_uv[s][size_t(k)].u, b.surface_uv[s][size_t(k)].v);
        const _D3DVECTOR& p = b.surface_vertices[s][size_t(k)];
        gxXYZ(p.x, p.y, p.z);
    }
    for (int t = 0; t < b.surface_tri_count[s]; t++) {
        const TRIANGLE& tri = b.surface_tri_indices[s][size_t(t)];
        gxIndexFace(tri.i[0], tri.i[1], tri.i[2]);
    }
    gxEnd(0);
}

// A brush of the solid view with a batch of its own for every surface, in the states the solid view gives
// each: untextured in the vertex colours, or modulating its material's texture (blended unless the texture
// is of an alpha type); selected brushes and the masked surface in their colours; then the border texture
// over the textured surfaces.
void DrawSolidOneBatchPerSurface(const World& scene, const Brush& b, bool mask, uint32_t border_texture)
{
    gxiSetStateValue(GX_RS_ZENABLE, 1);
    gxAlphaOp(OP_SELECTARG1, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxAlphaOp(OP_DISABLE, ARG_TEXTURE, ARG_CURRENT, 1);
    for (int s = 0; s < b.surface_count; s++) {
        gxAlphaBlend(BM_ONE, BM_ZERO);
        uint32_t forced = 0;
        if (b.is_selected)
            forced = 0xFFFF0000u;
        else if (mask && b.selected_surface == s && !b.selected_surface_curved)
            forced = 0xFF00FFFFu;
        const int m = b.surface_texture[s].index;
        if (m == 0) {
            gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_DIFFUSE, 0);
        } else {
            const uint32_t t = scene.texture_index[m];
            const uint32_t kind = gxvTTable[t]->type & 0xFF;
            if (kind != GX_TT_ALPHA && kind != GX_TT_COLOR_ALPHA) gxAlphaBlend(BM_SRCALPHA, BM_INVSRCALPHA);
            gxColorOp(OP_MODULATE, ARG_TEXTURE, ARG_DIFFUSE, 0);
            gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_DIFFUSE, 1);
            gxTexture(t, 0);
        }
        DrawSurfaceAlone(b, s, true, forced);
    }
    if (border_texture != GX_NO_TEXTURE) {
        gxColorOp(OP_SELECTARG1, ARG_TEXTURE, ARG_DIFFUSE, 0);
        gxAlphaOp(OP_SELECTARG1, ARG_TEXTURE, ARG_DIFFUSE, 0);
        gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_CURRENT, 1);
        gxAlphaOp(OP_DISABLE, ARG_TEXTURE, ARG_CURRENT, 1);
        gxAlphaBlend(BM_SRCALPHA, BM_INVSRCALPHA);
        gxTexture(border_texture, 0);
        for (int s = 0; s < b.surface_count; s++) {
            if (b.surface_texture[s].index != 0) DrawSurfaceAlone(b, s, false, 0);
        }
    }
    gxiSetStateValue(GX_RS_ZENABLE, 0);
}

TEST_F(SceneDrawTest, SolidViewGivesTheFrameOfOneBatchPerSurfaceWithAnyThreadCount)
{
    // 2,000 boxes of random sizes in front of the camera, overlapping, with random vertex colours. Surfaces
    // untextured or of one of three textures (one of an alpha type), in runs, so that neighbouring surfaces
    // and brushes share their states or not; a transparent material that defers its brushes, portals,
    // occluders, hidden and selected brushes, and the masked surface of the texture window.
    std::mt19937 random(20261220);
    std::uniform_real_distribution<float> depth(3.0f, 90.0f), spread(-1.0f, 1.0f), size(0.2f, 12.0f);
    std::uniform_int_distribution<uint32_t> colour(0, 0xFFFFFF), material(0, 5), run(1, 8);
    scene.texture_index[1] = SolidTexture(GX_TT_COLOR, 0xFFFF00FF);
    scene.texture_index[2] = SolidTexture(GX_TT_COLOR, 0x80FFFF00);
    scene.texture_index[3] = SolidTexture(GX_TT_COLOR_ALPHA, 0x00FFFFFF);
    scene.texture_index[4] = SolidTexture(GX_TT_COLOR, 0xFF00FFFF);
    scene.transparent_material[4] = 1;
    const int BRUSHES = 2000;
    int current = 0, left_in_run = 0;
    for (int i = 0; i < BRUSHES; i++) {
        const float z = depth(random);
        const _D3DVECTOR lo(spread(random) * z, spread(random) * z, z);
        const _D3DVECTOR hi = lo + _D3DVECTOR(size(random), size(random), size(random));
        const uint32_t type = i % 97 == 5 ? BRUSH_PORTAL : i % 89 == 7 ? BRUSH_OCCLUDER : BRUSH_BOX;
        Brush* b = Add(lo, hi, type);
        b->is_hidden = i % 13 == 0;
        b->is_selected = i % 11 == 0;
        b->selected_surface = i % 7 == 0 ? 2 : -1;
        for (int s = 0; s < b->surface_count; s++) {
            if (left_in_run-- <= 0) {
                current = int(material(random));
                if (current == 4 && i % 5 != 0) current = 0;  // few transparent brushes
                if (current == 5) current = 1;
                left_in_run = int(run(random));
            }
            b->surface_texture[s].index = current;
            for (uint32_t& c : b->surface_diffuse[s]) c = 0xFF000000u | colour(random);
        }
    }
    ASSERT_EQ(scene.brush_count, BRUSHES);
    texture_dlg.mask_enabled = 1;
    scene.render_mode = 1;
    const uint32_t border = SolidTexture(GX_TT_COLOR_ALPHA, 0x80FFFFFF, 1);

    for (const bool borders : {false, true}) {
        SCOPED_TRACE(borders ? "texture borders" : "no borders");
        controller.show_texture_border = borders ? 1 : 0;
        controller.border_texture = border;
        // The plain path on one thread: opaque brushes in array order, then the deferred ones far to near.
        bh::sw::SwRenderQueue::SetThreadCount(1);
        BeginFrame(true);
        gxMUpdate();
        PLANE planes[6];
        gxGetClipPlanes(planes);
        Selection deferred;
        for (int i = 0; i < BRUSHES; i++) {
            Brush* b = scene.brush[i];
            if (b->is_hidden || !b->Visible(planes)) continue;
            if (b->type == BRUSH_PORTAL || b->type == BRUSH_OCCLUDER || b->IsTransparent()) {
                deferred.AddItem(i);
                continue;
            }
            DrawSolidOneBatchPerSurface(scene, *b, true, borders ? border : GX_NO_TEXTURE);
        }
        scene.DistanceSort(&deferred);
        for (int k = 0; k < deferred.GetItemCount(); k++) {
            Brush* b = scene.brush[deferred.GetItem(k)];
            if (b->type == BRUSH_PORTAL || b->type == BRUSH_OCCLUDER)
                b->RenderSolid();  // one translucent colour per surface, a batch each
            else
                DrawSolidOneBatchPerSurface(scene, *b, true, borders ? border : GX_NO_TEXTURE);
        }
        EndFrame();
        const std::vector<uint32_t> expected = ReadFrame();
        std::map<uint32_t, uint32_t> colours;
        for (uint32_t c : expected) ++colours[c];
        ASSERT_GT(colours.size(), 1000u);
        ASSERT_GT(deferred.GetItemCount(), 20);

        ExpectTheFrameAtEveryThreadCount(VIEW_PERSPECTIVE, expected);
    }
    controller.show_texture_border = 0;
    bh::sw::SwRenderQueue::SetThreadCount(0);
}

}  // namespace
