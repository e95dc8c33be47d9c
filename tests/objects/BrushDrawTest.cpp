// Brushes drawn through the renderer into the software device's back buffer and read back. Expected
// coverage comes from the projected shapes (see BrushRenderSetup.h), expected colours from the preview
// shading's formula (light 0.75 on a face along z, channels truncated) and from the device's documented
// stage and blend arithmetic ((a b + 127) / 255).
#include "objects/Brush.h"

#include "compiler/WorldSubdivide.h"
#include "objects/BrushRenderSetup.h"
#include "renderer/gx_Texture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace brush_render;
using brush_test::MakeBrush;

namespace {

// Front face: pixels x 97..160, y 81..144 (64 x 64) at depth 8.
constexpr float LEFT = 96, RIGHT = 160, TOP = 80, BOTTOM = 144;
// The span 160 - 96 gives 64 pixels each way, 4096 in all. Tests compare this count exactly, so
// one missing or extra row fails.
constexpr uint32_t FACE_PIXELS = 64 * 64;
constexpr uint32_t ALL_PIXELS = 256 * 256;
// A background that is not black, so that a blended or wholly transparent face can be told from
// one that was never drawn.
constexpr uint32_t GREY = 0x404040;

// Brush colour (1, 0.5, 0.25): a face along z is lit 0.75, so 191, 95.625 -> 95, 47.8125 -> 47.
const _D3DCOLORVALUE BRUSH_COLOUR = {1.0f, 0.5f, 0.25f, 1.0f};
constexpr uint32_t FRONT_SHADE = 0xBF5F2F;

// BoxOnScreen turns the pixel rectangle and the depths 8 and 12 into world corners. The far face
// is smaller on screen in perspective and falls within the near one, so only the front face's
// pixels are covered. The type parameter lets portals and occluders share this shape.
std::unique_ptr<Brush> ScreenBox(uint32_t type = BRUSH_BOX)
{
    _D3DVECTOR lo, hi;
    BoxOnScreen(LEFT, RIGHT, TOP, BOTTOM, 8.0f, 12.0f, lo, hi);
    auto b = MakeBrush(type, lo, hi, brush_test::Centre(lo, hi), 0, VIEW_TOP, BRUSH_COLOUR);
    b->is_selected = 0;  // a new brush starts selected
    return b;
}

// The flat surface facing the camera (its normal along -z).
int FrontSurface(const Brush& b)
{
    // Looks at the first vertex normal of each surface, with a little slack for rounding. The
    // result is -1 if no surface faces the camera, which must not be used as an index.
    for (int s = 0; s < b.surface_count; s++)
        if (b.surface_normal[s][0].z < -0.99f) return s;
    return -1;
}

// One channel of (a b + 127) / 255 per channel, the device's modulation.
uint32_t Modulate(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    // Works through blue, green and red; alpha is dropped. Adding 127 rounds to the nearest value.
    // 0xFF00FF with 0xBF5F2F gives 0xBF002F: a full channel keeps the other's value and a zero
    // channel clears it.
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= ((ca * cb + 127) / 255) << shift;
    }
    return out;
}

uint32_t State(uint32_t state)
{
    return gxvLastStateValues[state];
}

// Adds nothing to the fixture; it gives the tests below a suite name of their own.
class BrushDrawTest : public BrushRenderTest {};

}  // namespace

// The table fixes an order of precedence: a selected brush is red whatever else is set, then a
// selected surface is cyan if the mask is on, and otherwise the preview shade shows.
TEST_F(BrushDrawTest, SolidBoxCoversItsFrontFaceInTheColourOfItsState)
{
    struct Case {
        const char* name;
        bool selected, mask, front_selected;
        uint32_t colour;
    };
    const Case cases[] = {
        {"preview shading", false, false, false, FRONT_SHADE},
        {"selected brush", true, false, false, 0xFF0000},
        {"selected brush wins over the mask", true, true, true, 0xFF0000},
        {"masked selected surface", false, true, true, 0x00FFFF},
        {"mask on, another surface selected", false, true, false, FRONT_SHADE},
        {"selected surface, mask off", false, false, true, FRONT_SHADE},
    };
    auto box = ScreenBox();
    const int front = FrontSurface(*box);
    ASSERT_GE(front, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->is_selected = c.selected;
        texture_dlg.mask_enabled = c.mask;
        // The other choice is the next surface, wrapping round at the end, so it differs from the
        // front one and stays a valid index.
        box->selected_surface = c.front_selected ? front : (front + 1) % box->surface_count;
        box->selected_surface_curved = 0;
        BeginFrame(true);
        box->RenderSolid();
        EndFrame();
        std::map<uint32_t, uint32_t> counts = CountColours();
        EXPECT_EQ(counts[c.colour], FACE_PIXELS);
        EXPECT_EQ(counts[0], ALL_PIXELS - FACE_PIXELS);
        // Looking up a missing colour in the map would insert it, so a size of two after both
        // lookups means that no third colour is on the screen.
        EXPECT_EQ(counts.size(), 2u);
        // Checks both sides of two corners. The left and top bounds are exclusive and the right
        // and bottom ones inclusive: column 96 is empty, 97 is filled, 160 is filled, and row 145
        // is empty.
        EXPECT_EQ(ColourAt(97, 81), c.colour);
        EXPECT_EQ(ColourAt(96, 81), 0u);
        EXPECT_EQ(ColourAt(160, 144), c.colour);
        EXPECT_EQ(ColourAt(160, 145), 0u);
        EXPECT_EQ(State(GX_RS_ZENABLE), 0u) << "solid drawing ends with the z-buffer off";
    }
}

// An ordinary texture multiplies the shade with blending on. For the alpha types blending stays
// off, so their white texels leave the shade as it is even though their alpha is 0.
TEST_F(BrushDrawTest, MaterialTexturesBlendUnlessTheyAreOfAnAlphaType)
{
    struct Case {
        const char* name;
        uint32_t type, texel;
        uint32_t blend_enable;
        uint32_t colour;
    };
    // The alpha textures' texels are wholly transparent: blended they would leave the grey background.
    const Case cases[] = {
        {"ordinary texture", GX_TT_COLOR, 0xFFFF00FF, 1, Modulate(0xFF00FF, FRONT_SHADE)},
        {"alpha texture", GX_TT_COLOR_ALPHA, 0x00FFFFFF, 0, FRONT_SHADE},
        {"alpha-only texture", GX_TT_ALPHA, 0x00FFFFFF, 0, FRONT_SHADE},
    };
    auto box = ScreenBox();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t t = SolidTexture(c.type, c.texel);
        // A surface holds a material number, not a texture: number 5 is looked up in this table,
        // which then gives the texture to bind.
        scene.texture_index[5] = t;
        // Every surface, so that the states left at the end are those of a textured surface.
        for (int s = 0; s < box->surface_count; s++) box->surface_texture[s].index = 5;
        BeginFrame(true, GREY);
        box->RenderSolid();
        // Read while the frame is still open, so it is the state the brush itself left behind.
        EXPECT_EQ(State(GX_RS_ALPHABLENDENABLE), c.blend_enable);
        EndFrame();
        std::map<uint32_t, uint32_t> counts = CountColours();
        EXPECT_EQ(counts[c.colour], FACE_PIXELS);
        EXPECT_EQ(counts[GREY], ALL_PIXELS - FACE_PIXELS);
        // Slot 5 still names the destroyed texture, but the next pass fills it again before
        // anything is drawn.
        gxTDestroy(t);
    }
}

// Follows the chain from the surface's lightmap record to a page number and from there to a
// texture. In the lightmapped view the page takes the place of the preview shade: cyan times
// magenta leaves 0x0000FF.
TEST_F(BrushDrawTest, LightmappedViewLightsTheMaterialWithItsLightmapPage)
{
    auto box = ScreenBox();
    const int front = FrontSurface(*box);
    const uint32_t material = SolidTexture(GX_TT_COLOR, 0xFFFF00FF);
    const uint32_t page = SolidTexture(GX_TT_COLOR, 0xFF00FFFF, 8);
    scene.texture_index[3] = material;
    // The other pages have no texture, so using a wrong page number would not give the expected
    // blue.
    scene.lightmap_index.assign(8, GX_NO_TEXTURE);
    scene.lightmap_index[7] = page;
    box->surface_texture[front].index = 3;
    box->surface_lightmap[front] = 1;
    LIGHTMAP_INFO& info = box->surface_lightmap_info[front];
    info.lightmap = 7;  // page number, as the packing leaves it
    // The page is a single colour, so these coordinates have no effect on the expected result;
    // they only place the surface within 0.25 to 0.75 of it.
    info.u_start = info.v_start = 0.25f;
    info.u_size = info.v_size = 0.5f;
    struct Case {
        const char* name;
        int render_mode;
        uint32_t marker;
        uint32_t colour;
    };
    const Case cases[] = {
        {"lightmapped view", 2, 1, Modulate(0x00FFFF, 0xFF00FF)},
        {"solid view ignores the page", 1, 1, Modulate(0xFF00FF, FRONT_SHADE)},
        {"surface without lightmap", 2, 0xFFFFFFFF, Modulate(0xFF00FF, FRONT_SHADE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.render_mode = c.render_mode;
        // The value 0xFFFFFFFF marks a surface without a lightmap. It then falls back to the
        // preview shade even though its record still names page 7.
        box->surface_lightmap[front] = c.marker;
        BeginFrame(true);
        box->RenderSolid();
        EndFrame();
        EXPECT_EQ(CountColours()[c.colour], FACE_PIXELS);
        EXPECT_EQ(ColourAt(128, 112), c.colour);
    }
}

TEST_F(BrushDrawTest, CustomMeshInTheLightmappedViewShowsItsVertexLight)
{
    // One quad facing the camera at depth 8, covering pixels 97..160 x 81..144 like the box's front face.
    _D3DVECTOR lo, hi;
    // Equal near and far depths make a flat rectangle, whose corners serve for the quad.
    BoxOnScreen(LEFT, RIGHT, TOP, BOTTOM, 8.0f, 8.0f, lo, hi);
    Brush mesh;
    mesh.type = BRUSH_CUSTOM;
    mesh.curved_surface_count = 1;
    mesh.AllocMemoryForBrushData();
    // The counts have to be set before AllocMemoryForCustomBrush, which makes the arrays that are
    // filled next.
    mesh.curved_surface_vertex_count[0] = 4;
    mesh.curved_surface_tri_count[0] = 2;
    mesh.AllocMemoryForCustomBrush(0);
    mesh.curved_surface_vertices[0] = {{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}};
    mesh.curved_surface_tri_indices[0] = {{{0, 1, 2}}, {{0, 2, 3}}};  // wound towards the camera
    // The two colour arrays differ on purpose. Drawing with the white one would show plain magenta
    // or white, so only the second array can give 0x110033 with the material and 0x112233 without.
    mesh.curved_surface_diffuse[0].assign(4, 0x00FFFFFF);
    mesh.curved_surface_extra_diffuse[0].assign(4, 0xFF112233);
    mesh.curved_surface_lightmap[0] = 1;
    scene.render_mode = 2;
    const uint32_t material = SolidTexture(GX_TT_COLOR, 0xFFFF00FF);
    scene.texture_index[2] = material;
    struct Case {
        const char* name;
        int material;
        uint32_t colour;
    };
    const Case cases[] = {
        {"with material", 2, Modulate(0xFF00FF, 0x112233)},
        {"without material: the colours alone", 0, 0x112233},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mesh.curved_surface_texture[0].index = c.material;
        BeginFrame(true);
        mesh.RenderSolid();
        EndFrame();
        EXPECT_EQ(CountColours()[c.colour], FACE_PIXELS);
    }
}

// Every case mixes a colour of alpha 0x40 with the grey exactly once. If the box's far side were
// drawn too, the pixels where both overlap would be mixed twice and the count would fail.
TEST_F(BrushDrawTest, PortalsAndOccludersDrawTranslucentAndKeepTheZBuffer)
{
    struct Case {
        const char* name;
        uint32_t type;
        bool selected;
        uint32_t argb;
    };
    const Case cases[] = {
        {"portal", BRUSH_PORTAL, false, 0x4000FF00},
        {"selected portal", BRUSH_PORTAL, true, 0x40FF0000},
        {"occluder", BRUSH_OCCLUDER, false, 0x40FFFF00},
        {"selected occluder", BRUSH_OCCLUDER, true, 0x40FF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto brush = ScreenBox(c.type);
        brush->is_selected = c.selected;
        BeginFrame(true, GREY);
        brush->RenderSolid();
        // Unlike ordinary solid drawing, this path ends with the z-buffer still on.
        EXPECT_EQ(State(GX_RS_ZENABLE), 1u);
        EndFrame();
        // Source alpha a = 0x40 over the grey: (s a + d (255 - a) + 127) / 255 per channel.
        const uint32_t a = c.argb >> 24;
        // For the portal, green is (255 * 64 + 64 * 191 + 127) / 255 = 112 and the other two
        // channels are 48, so the face shows 0x307030.
        uint32_t blended = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const uint32_t s = (c.argb >> shift) & 0xFF, d = (GREY >> shift) & 0xFF;
            blended |= ((s * a + d * (255 - a) + 127) / 255) << shift;
        }
        std::map<uint32_t, uint32_t> counts = CountColours();
        EXPECT_EQ(counts[blended], FACE_PIXELS);
        EXPECT_EQ(counts[GREY], ALL_PIXELS - FACE_PIXELS);
    }
}

// The border is a second layer, mixed by its own alpha over what the surface already shows. Opaque
// white hides the material, alpha 0 leaves 0xBF002F, and a surface with material 0 gets no border
// at all.
TEST_F(BrushDrawTest, TextureBorderIsBlendedOverTexturedSurfacesOnly)
{
    auto box = ScreenBox();
    const int front = FrontSurface(*box);
    scene.texture_index[4] = SolidTexture(GX_TT_COLOR, 0xFFFF00FF);
    controller.show_texture_border = 1;
    const uint32_t textured = Modulate(0xFF00FF, FRONT_SHADE);
    struct Case {
        const char* name;
        int material;
        uint32_t border_texel;
        uint32_t colour;
    };
    const Case cases[] = {
        {"opaque border", 4, 0xFFFFFFFF, 0xFFFFFF},
        {"transparent border blends away", 4, 0x00FFFFFF, textured},
        {"no border over an untextured surface", 0, 0xFFFFFFFF, FRONT_SHADE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new border texture is made for each case, as the texel is what changes, and it is
        // destroyed once the frame has been drawn.
        controller.border_texture = SolidTexture(GX_TT_COLOR_ALPHA, c.border_texel, 1);
        box->surface_texture[front].index = c.material;
        BeginFrame(true);
        box->RenderSolid();
        EndFrame();
        EXPECT_EQ(CountColours()[c.colour], FACE_PIXELS);
        gxTDestroy(controller.border_texture);
    }
}

TEST_F(BrushDrawTest, WireBoxDrawsTheOutlineOfItsProjection)
{
    // Front view: the box x -50..50, y -30..30 projects onto the rectangle of pixels 78..178 x 98..158; its
    // edges along z collapse onto the corners.
    auto box = MakeBrush(BRUSH_BOX, {-50, -30, 10}, {50, 30, 60}, {0, 0, 35}, 0, VIEW_TOP, BRUSH_COLOUR);
    // 101 columns on two sides and 61 rows on the other two; the four corners belong to both and
    // are taken off once, leaving 320 pixels.
    const uint32_t outline = 2 * 101 + 2 * 61 - 4;
    struct Case {
        const char* name;
        bool selected;
        uint32_t colour;
    };
    // The packed colour truncates 0.5 * 255 to 127 and 0.25 * 255 to 63.
    for (const Case& c : {Case{"brush colour", false, 0xFF7F3F}, Case{"selected", true, 0xFF0000}}) {
        SCOPED_TRACE(c.name);
        box->is_selected = c.selected;
        // Passing false selects the flat front view, where 100 units span 100 pixel steps at any
        // depth. The perspective used for the solid tests would pull the far edges inwards and
        // spoil the count.
        BeginFrame(false);
        box->RenderWire();
        EndFrame();
        std::map<uint32_t, uint32_t> counts = CountColours();
        EXPECT_EQ(counts[c.colour], outline);
        EXPECT_EQ(counts[0], ALL_PIXELS - outline);
        for (auto [x, y] : {std::pair{78u, 98u}, {178u, 98u}, {178u, 158u}, {78u, 158u}, {128u, 98u}, {78u, 128u}})
            EXPECT_EQ(ColourAt(x, y), c.colour) << x << ", " << y;
        // One point inside the rectangle and one just above its top edge must both stay empty, so
        // neither a fill nor a thicker line would pass.
        EXPECT_EQ(ColourAt(128, 128), 0u);
        EXPECT_EQ(ColourAt(128, 97), 0u);
    }
}

// The colour written is a number to be read back, so it must reach the screen without shading.
// RenderSurfaceIndex adds the surface number in the red byte: for surface 2, 0x000102 becomes
// 0x020102.
TEST_F(BrushDrawTest, IndexColoursNameBrushesSurfacesAndPortalSides)
{
    auto box = ScreenBox();
    const int front = FrontSurface(*box);
    BeginFrame(true);
    box->RenderIndex(0x012345);
    EndFrame();
    EXPECT_EQ(CountColours()[0x012345], FACE_PIXELS);

    BeginFrame(true);
    box->RenderSurfaceIndex(0x000102);
    EndFrame();
    EXPECT_EQ(CountColours()[0x000102 + uint32_t(front) * 0x10000], FACE_PIXELS);

    for (uint32_t bit : {uint32_t(BRUSH_PROP_LADDER), uint32_t(BRUSH_PROP_PLAYER_CLIP)}) {
        SCOPED_TRACE(bit);
        // Assigned rather than added, so each bit is tried alone. Both index renders then run in
        // one frame, and neither may leave a pixel.
        box->properties = bit;
        BeginFrame(true);
        box->RenderIndex(0x012345);
        box->RenderSurfaceIndex(0x012345);
        EndFrame();
        EXPECT_EQ(CountColours()[0], ALL_PIXELS) << "see-through for the cell renders";
    }
}

// For a portal brush the argument is not a colour but the owner to look for among the compiled
// portals. The pixel is 0x800000 plus the portal's number, with 0x400000 added when the second
// side is the one seen.
TEST_F(BrushDrawTest, PortalBrushDrawsItsCompiledPortalInTheColourOfTheSideSeen)
{
    auto brush = ScreenBox(BRUSH_PORTAL);
    _D3DVECTOR lo, hi;
    BoxOnScreen(LEFT, RIGHT, TOP, BOTTOM, 8.0f, 8.0f, lo, hi);
    // Two compiled portals; the second (number 1) belongs to brush 9. Side 0 is wound towards the camera.
    std::vector<PORTAL>& portals = globals.Subdivide().portal;
    // Both portals get the same corners and sides, so only the owner decides which of them is
    // drawn.
    portals.resize(2);
    for (PORTAL& p : portals) {
        p.bounds[0] = {lo.x, hi.y, lo.z}, p.bounds[1] = {hi.x, hi.y, lo.z};
        p.bounds[2] = {hi.x, lo.y, lo.z}, p.bounds[3] = {lo.x, lo.y, lo.z};
        // The second list names the same two triangles in the opposite winding, so from any
        // viewpoint just one side faces the camera.
        const uint16_t sides[2][6] = {{0, 1, 2, 0, 2, 3}, {2, 1, 0, 3, 2, 0}};
        // The indices of both sides lie one after the other in memory, so a single copy of 12
        // values fills them.
        std::copy(&sides[0][0], &sides[0][0] + 12, &p.partindices[0][0]);
    }
    portals[0].portalowner = 4;
    portals[1].portalowner = 9;
    struct Case {
        const char* name;
        int owner;
        uint32_t colour;
    };
    const Case cases[] = {{"portal 1, side 0", 9, 0x800001}, {"portal 0", 4, 0x800000}, {"no portal", 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeginFrame(true);
        brush->RenderIndex(c.owner);
        EndFrame();
        // When no portal has the owner asked for, nothing is drawn and all pixels keep the black
        // background.
        EXPECT_EQ(CountColours()[c.colour], c.colour ? FACE_PIXELS : ALL_PIXELS);
    }
    // Seen from behind, the second side shows.
    std::swap(portals[1].partindices[0], portals[1].partindices[1]);
    BeginFrame(true);
    brush->RenderIndex(9);
    EndFrame();
    // Swapping the index lists turns the second side to the camera without moving the view:
    // 0x800001 + 0x400000 = 0xC00001.
    EXPECT_EQ(CountColours()[0xC00001], FACE_PIXELS);
}

TEST_F(BrushDrawTest, FrustumTestSkipsOnlyBoxesWhollyOutsideOneTestedPlane)
{
    // An empty frame sets up the camera, so that gxGetClipPlanes has its planes to return.
    BeginFrame(true);
    EndFrame();
    PLANE frustum[6];
    gxGetClipPlanes(frustum);
    struct Case {
        const char* name;
        _D3DVECTOR lo, hi;
        bool visible;
    };
    // The case beyond the far plane expects true, because that plane is not among those tested.
    // The last case shows that a box needs only some corners inside to be kept.
    const Case cases[] = {
        {"inside", {-1, -1, 5}, {1, 1, 6}, true},
        {"beyond the far plane", {-1, -1, 101}, {1, 1, 110}, true},
        {"behind the near plane", {-1, -1, -5}, {1, 1, 0.5f}, false},
        {"left of the view", {-30, -1, 5}, {-20, 1, 6}, false},
        {"above the view", {-1, 20, 5}, {1, 30, 6}, false},
        {"across the left edge", {-30, -1, 5}, {0, 1, 6}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = MakeBrush(BRUSH_BOX, c.lo, c.hi, brush_test::Centre(c.lo, c.hi));
        EXPECT_EQ(box->Visible(frustum), c.visible);
    }
    // A region x >= 0, y >= 0, x + y <= 10 (near and far planes far away): the box x 10.5..11.5, y -1..1
    // misses it, but no single plane has all its corners outside, so it counts as visible.
    PLANE wedge[6] = {PLANE(0, 0, 1, 100), PLANE(0, 0, -1, 100), PLANE(1, 0, 0, 0),
                      PLANE(0, 1, 0, 0),   PLANE(-1, -1, 0, 10), PLANE(0, 0, -1, 100)};
    // The corner (10.5, -1) gives 10 - 9.5 = 0.5 on the slanted plane, so it counts as inside
    // there, and the corners at y = 1 pass the plane y >= 0. No plane rejects the box alone.
    auto straddling = MakeBrush(BRUSH_BOX, {10.5f, -1, 0}, {11.5f, 1, 1}, {11, 0, 0.5f});
    EXPECT_TRUE(straddling->Visible(wedge));
    // Here the smallest x + y is 10.5 + 0.5 = 11, above 10 for every corner, so the slanted plane
    // alone rejects the box.
    auto beside = MakeBrush(BRUSH_BOX, {10.5f, 0.5f, 0}, {11.5f, 1.5f, 1}, {11, 1, 0.5f});
    EXPECT_FALSE(beside->Visible(wedge));
}

TEST_F(BrushDrawTest, DamagedSurfacesDrawWhatTheyCanWithoutReadingPastTheirArrays)
{
    _D3DVECTOR lo, hi;
    BoxOnScreen(LEFT, RIGHT, TOP, BOTTOM, 8.0f, 8.0f, lo, hi);
    // Surface 0: the quad of the box's front face, plus a triangle naming vertex 9 of 4. Surface 1: more
    // vertices than the draw buffer holds (50,000 x 24 bytes), with one triangle over the whole view.
    auto b = std::make_unique<Brush>();
    b->surface_count = 2;
    b->AllocMemoryForBrushData();
    // Three triangles are declared for four vertices; the third is the one that names a vertex out
    // of range.
    b->surface_vertex_count[0] = 4, b->surface_tri_count[0] = 3;
    b->surface_vertex_count[1] = 50000, b->surface_tri_count[1] = 1;
    b->AllocMemoryForSurfaceData();
    b->surface_vertices[0] = {{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}};
    b->surface_tri_indices[0] = {{{0, 1, 2}}, {{0, 2, 3}}, {{0, 1, 9}}};
    b->surface_diffuse[0].assign(4, 0x00123456);
    // Lies at depth 20 behind the quad. If this surface were drawn, its white would fill the
    // background and the count of black pixels would fail.
    b->surface_vertices[1][0] = {-100, 100, 20}, b->surface_vertices[1][1] = {100, 100, 20};
    b->surface_vertices[1][2] = {0, -100, 20};
    b->surface_tri_indices[1] = {{{0, 1, 2}}};
    b->surface_diffuse[1].assign(50000, 0x00FFFFFF);
    struct Case {
        const char* name;
        int32_t material;
        uint32_t colour;
    };
    scene.texture_index[1] = SolidTexture(GX_TT_COLOR, 0xFFFF00FF);
    // Material numbers past the end of the table or below zero are treated as no material, so the
    // vertex colour shows alone. The valid one multiplies it to 0x120056.
    const Case cases[] = {
        {"material outside the table draws as none", 5000, 0x123456},
        {"negative material draws as none", -3, 0x123456},
        {"a good material", 1, Modulate(0xFF00FF, 0x123456)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b->surface_texture[0].index = c.material;
        BeginFrame(true);
        b->RenderSolid();
        b->RenderWire();  // no edges: draws nothing, reads nothing
        EndFrame();
        std::map<uint32_t, uint32_t> counts = CountColours();
        EXPECT_EQ(counts[c.colour], FACE_PIXELS) << "both good triangles drawn, the bad one left out";
        EXPECT_EQ(counts[0], ALL_PIXELS - FACE_PIXELS) << "the oversized surface is skipped";
    }
}

TEST_F(BrushDrawTest, LightmapPageBeyondTheScenesBindsNoLightmap)
{
    auto box = ScreenBox();
    const int front = FrontSurface(*box);
    scene.texture_index[3] = SolidTexture(GX_TT_COLOR, 0xFFFF00FF);
    scene.render_mode = 2;
    box->surface_texture[front].index = 3;
    box->surface_lightmap[front] = 1;
    // The surface is still marked as lightmapped, so the preview shade is not brought back: the
    // face shows full 0xFF00FF and not 0xBF002F, as it would with no lightmap marked.
    box->surface_lightmap_info[front].lightmap = 5000;
    BeginFrame(true);
    box->RenderSolid();
    EndFrame();
    // Stage 1 without a texture samples opaque white: the material shows unlit.
    EXPECT_EQ(CountColours()[0xFF00FF], FACE_PIXELS);
}
