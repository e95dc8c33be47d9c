// Entities drawn into the software device per view and picked by clicks and drag boxes.
#include "scene/World.h"

#include "entities/Entity.h"
#include "entities/Mesh.h"
#include "objects/BrushRenderSetup.h"

#include <gtest/gtest.h>

using namespace brush_render;

namespace {

class EntityDrawTest : public BrushRenderTest {
protected:
    void SetUp() override
    {
        BrushRenderTest::SetUp();
        multiple_entity_selection = 0;
    }
    void TearDown() override
    {
        movie_editing = 0;
        multiple_entity_selection = 0;
        BrushRenderTest::TearDown();
    }
    Entity* Add(_D3DVECTOR at, const char* type = "BOX", _D3DVECTOR size = {20, 10, 5})
    {
        Entity* e = new Entity;
        e->SetStrType(type);
        e->SetPosition(at);
        e->SetModelSize(size);
        e->SetColor(0xFF00FF00u);
        EXPECT_TRUE(scene.NewEntityCreated(e, 0));
        return e;
    }
    void DrawFront()
    {
        BeginFrame(false);
        scene.RenderEntities(VIEW_FRONT);
        EndFrame();
    }
    std::vector<int> Selected() const
    {
        std::vector<int> v;
        for (int k = 0; k < scene.entity_selection.GetItemCount(); k++) v.push_back(scene.entity_selection.GetItem(k));
        return v;
    }
    CInterface& mouse = controller;
};

TEST_F(EntityDrawTest, WireBoxesInTheirColourSelectedOnesRedWithTheirRangeCircle)
{
    Add({0, 0, 0});
    // Front view: x -20..20, y -10..10 is pixels 108..148 x 118..138; the centre star crosses at (128, 128).
    DrawFront();
    for (auto [x, y] : {std::pair{108u, 118u}, {148u, 138u}, {128u, 118u}, {108u, 128u}, {128u, 128u}})
        EXPECT_EQ(ColourAt(x, y), 0x00FF00u) << x << ", " << y;
    EXPECT_EQ(ColourAt(118, 124), 0u);
    EXPECT_EQ(ColourAt(228, 128), 0u);

    // Selected alone: red, with a 100-unit range circle (no "range" parameter).
    scene.entity_selection.AddItem(0);
    DrawFront();
    EXPECT_EQ(ColourAt(108, 118), 0xFF0000u);
    EXPECT_EQ(ColourAt(228, 128), 0xFFFF00u);
    EXPECT_EQ(ColourAt(128, 28), 0xFFFF00u);

    // The switches.
    mouse.show_entities = 0;
    DrawFront();
    EXPECT_EQ(CountColours()[0], 256u * 256u);
    mouse.show_entities = 1;
    scene.entity_selection.ClearList();
    scene.GetEntity(0)->SetStrType("POINT_LIGHT");
    mouse.show_lights = 0;
    DrawFront();
    EXPECT_EQ(CountColours()[0], 256u * 256u);
    scene.GetEntity(0)->SetStrType("point_light");  // the filter compares exactly
    DrawFront();
    EXPECT_EQ(ColourAt(108, 118), 0x00FF00u);
    // A bitmap model without bitmap or mesh draws nothing unless every entity is a box.
    scene.GetEntity(0)->SetModel(EM_BITMAP);
    DrawFront();
    EXPECT_EQ(CountColours()[0], 256u * 256u);
    mouse.show_nonbox_entities = 0;
    DrawFront();
    EXPECT_EQ(ColourAt(108, 118), 0x00FF00u);
}

TEST_F(EntityDrawTest, PerspectiveClicksTakeTheNearestInFrontOfTheCamera)
{
    Add({0, 0, 100});
    Add({0, 0, 50});
    Add({0, 0, -30});  // behind the perspective camera
    Add({300, 0, 0});
    gxtest::SetCameraAlongZ();
    scene.camera_position = {0, 0, 0};
    EXPECT_TRUE(scene.EntityPointSelection(CPoint(128, 128), VIEW_PERSPECTIVE, 0));
    EXPECT_EQ(Selected(), std::vector<int>{1});
    EXPECT_FALSE(scene.EntityPointSelection(CPoint(5, 5), VIEW_PERSPECTIVE, 0));
    // In movie editing a click into nothing keeps the selection.
    scene.EntityPointSelection(CPoint(128, 128), VIEW_PERSPECTIVE, 0);
    movie_editing = 1;
    EXPECT_TRUE(scene.EntityPointSelection(CPoint(5, 5), VIEW_PERSPECTIVE, 0));
    EXPECT_EQ(Selected(), std::vector<int>{1});
}

TEST_F(EntityDrawTest, DragBoxesTakeBoxAndMeshModelsOfTheFirstTypeTaken)
{
    Add({0, 0, 0}, "LAMP");
    Add({10, 0, 0}, "CRATE");
    Add({20, 0, 0}, "lamp");
    Add({30, 0, 0}, "LAMP")->SetModel(EM_BITMAP);
    Add({500, 0, 0}, "LAMP");
    _D3DVECTOR box[8] = {};
    box[1] = {100, 50, 0};  // the depth axis of the front view is opened
    box[7] = {-100, -50, 0};
    EXPECT_TRUE(scene.EntityDragBoxSelection(box, VIEW_FRONT, 0, 0));
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2}));
    EXPECT_EQ(scene.first_selected_id, scene.GetEntity(0)->GetObjectID());
    EXPECT_TRUE(scene.EntityDragBoxSelection(box, VIEW_FRONT, 0, 1));
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2}));
    // Undo of the last pick takes those three out again.
    ASSERT_TRUE(scene.Undo());
    EXPECT_TRUE(Selected().empty());
    mouse.show_entities = 0;
    EXPECT_FALSE(scene.EntityDragBoxSelection(box, VIEW_FRONT, 0, 0));
    EXPECT_TRUE(scene.EntityDragBoxSelection(box, VIEW_FRONT, 0, 1));
}

// A preview mesh too big for one batch (more indices, or more vertex bytes, than a batch holds) is drawn in
// parts instead of being dropped whole: every cell of a 150 x 100 grid shows, first and last alike.
TEST_F(EntityDrawTest, AMeshTooBigForOneBatchIsDrawnWhole)
{
    struct Case {
        const char* name;
        size_t unused_vertices;  // appended after the grid's, never named by a triangle
    };
    for (const Case& k : {Case{"90,000 indices", 0}, Case{"50,000 more vertices than the grid", 50000}}) {
        SCOPED_TRACE(k.name);
        while (scene.GetEntityCount() > 0) scene.DeleteEntity(0);
        const int columns = 150, rows = 100;
        std::vector<_D3DVECTOR> corners;
        for (int y = 0; y <= rows; y++)
            for (int x = 0; x <= columns; x++) corners.push_back({float(x - 75), float(y - 50), 0.0f});
        corners.resize(corners.size() + k.unused_vertices, _D3DVECTOR(1000, 1000, 0));
        std::vector<TRIANGLE> triangles;
        for (int y = 0; y < rows; y++)
            for (int x = 0; x < columns; x++) {
                const uint16_t a = uint16_t(y * (columns + 1) + x), b = uint16_t(a + 1);
                const uint16_t c = uint16_t(a + columns + 1), d = uint16_t(c + 1);
                triangles.push_back({{a, c, b}});
                triangles.push_back({{b, c, d}});
            }
        ASSERT_EQ(triangles.size() * 3, 90000u);
        Mesh* mesh = new Mesh;
        const size_t n = corners.size();
        mesh->AddSurface(corners, std::vector<UVVector>(n, UVVector{0, 0}),
                         std::vector<_D3DVECTOR>(n, _D3DVECTOR(0, 0, -1)), triangles, GX_NO_TEXTURE);
        Entity* e = Add({0, 0, 0}, "STATUE");
        e->SetModel(EM_MESH);
        e->SetMesh(mesh);
        DrawFront();
        // The grid covers pixels 53..203 x 78..178 of the front view.
        for (auto [x, y] : {std::pair{54u, 177u}, {202u, 79u}, {128u, 128u}, {54u, 79u}, {202u, 177u}})
            EXPECT_EQ(ColourAt(x, y), 0xFFFFFFu) << x << ", " << y;
        EXPECT_EQ(ColourAt(40, 128), 0u);
        EXPECT_GE(CountColours()[0xFFFFFF], 150u * 100u);
    }
}

}  // namespace
