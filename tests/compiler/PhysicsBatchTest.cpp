// The physics stage of the compile and the "Select wrong objects" check: which brushes get a mesh, the
// curve detail they are left at, the progress text, and which brushes are selected as wrong.

#include "compiler/ProgressDlg.h"
#include "compiler/SceneOfBoxes.h"
#include "objects/PhysicsData.h"
#include "renderer/gx.h"

namespace {

// Every read gives the same tick count, so elapsed time is always 0 and the time line in the
// expected progress text can be compared exactly.
uint32_t StoppedClock()
{
    return 5000;
}

class PhysicsBatchTest : public SceneOfBoxesTest {
protected:
    // The member initializer of saved_ticks runs before this body, so the original clock is saved
    // before it is replaced here.
    PhysicsBatchTest() { gxvTickCount = StoppedClock; }
    // gxvTickCount is a global, so without this the stopped clock would leak into tests that run
    // later.
    ~PhysicsBatchTest() override { gxvTickCount = saved_ticks; }

    Brush* TexturedBox(_D3DVECTOR lo, _D3DVECTOR hi, uint32_t properties = 0)
    {
        Brush* b = AddBox(lo, hi, properties);
        for (int s = 0; s < b->surface_count; s++) b->surface_texture[s].index = 1;
        return b;
    }
    Brush* TexturedCylinder(_D3DVECTOR lo, _D3DVECTOR hi)
    {
        Brush* b = AddBox(lo, hi, 0, BRUSH_CYLINDER);
        for (int s = 0; s < b->curved_surface_count; s++) b->curved_surface_texture[s].index = 1;
        return b;
    }
    static int Faces(Brush& b) { return b.GetPhysicsData()->faces.Size(); }

    uint32_t (*saved_ticks)() = gxvTickCount;
};

TEST_F(PhysicsBatchTest, WithCalculatePhysicsOffOnlyDynamicBrushesGetAMeshAndEveryBrushItsCoefficients)
{
    // A plain box has 6 sides of 2 triangles each, hence 12 faces when compute is 1 and none when
    // it is 0. The dynamic box must have 12 in both cases.
    struct Case {
        unsigned char compute;
        int static_faces;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 12}}) {
        SCOPED_TRACE(int(c.compute));
        while (scene.GetBrushCount() > 0) scene.DeleteBrush(0);
        Brush* still = TexturedBox({0, 0, 0}, {10, 10, 10});
        Brush* moving = TexturedBox({20, 0, 0}, {30, 10, 10}, BRUSH_PROP_DYNAMIC);
        Brush* round = TexturedCylinder({40, 0, 0}, {60, 20, 20});
        still->static_friction = 0.25f;
        moving->mass = 4.0f;
        scene.CalculatePhysicsData(c.compute);

        EXPECT_EQ(Faces(*still), c.static_faces);
        EXPECT_EQ(still->GetPhysicsData()->GetStaticFriction(), 0.25f);
        // No mass was set on this brush: a brush that isn't dynamic reports 1e9, while the dynamic
        // one below keeps the 4 it was given.
        EXPECT_EQ(still->GetPhysicsData()->GetMass(), 1e9f);
        EXPECT_EQ(Faces(*moving), 12);
        EXPECT_EQ(moving->GetPhysicsData()->GetMass(), 4.0f);
        EXPECT_EQ(Faces(*round) > 0, c.compute != 0);
        for (int i = 0; i < scene.GetBrushCount(); i++) EXPECT_EQ(scene.GetBrush(i)->GetCurveDetail(), 3u);
    }
}

TEST_F(PhysicsBatchTest, TheStageWritesItsTextAndMovesTheBarOncePerBrush)
{
    {
        // The inner scope destroys this window before the second one opens, so the counts checked
        // further down belong to a fresh window.
        CProgressDlg dlg;
        scene.CalculatePhysicsData(1);  // no brushes: the text and the time line only
        EXPECT_EQ(dlg.GetText(), "Calculating Physics...  \t-> [00h 00m 00s]\r\n\r\n");
        EXPECT_EQ(dlg.GetProgressRange(), 0);
    }
    TexturedBox({0, 0, 0}, {10, 10, 10});
    TexturedBox({20, 0, 0}, {30, 10, 10});
    CProgressDlg dlg;
    scene.CalculatePhysicsData(1);
    // Two brushes give a range of 2, and one step for each leaves the bar at its end.
    EXPECT_EQ(dlg.GetProgressRange(), 2);
    EXPECT_EQ(dlg.GetProgressPosition(), 2);
}

TEST_F(PhysicsBatchTest, SelectWrongObjectsSelectsExactlyTheBrushesWhoseMeshIsInconsistent)
{
    TexturedBox({0, 0, 0}, {10, 10, 10});
    Brush* broken = TexturedBox({20, 0, 0}, {30, 10, 10});
    TexturedCylinder({40, 0, 0}, {60, 20, 20});
    Brush* also_broken = TexturedBox({80, 0, 0}, {90, 10, 10});
    // The list and the brush's own flag are set together, because the check must clear both.
    scene.brush_selection.AddItem(0);
    scene.GetBrush(0)->is_selected = 1;

    scene.CheckPhysicsSelectWrong();  // all consistent: the old selection goes, nothing new comes
    EXPECT_EQ(scene.GetBrushSelectionCount(), 0);
    EXPECT_EQ(scene.GetBrush(0)->is_selected, 0);

    // Surface 2, triangle 1, last corner: valid indices run from 0 to 3, so 4 is the first one out
    // of range.
    broken->surface_tri_indices[2][1].i[2] = 4;  // the surface's vertex count: no such vertex
    also_broken->surface_tri_indices[0][0].i[0] = 9;
    scene.CheckPhysicsSelectWrong();
    // Stops the test here on a wrong count, so the GetItem calls below never read past the list.
    ASSERT_EQ(scene.GetBrushSelectionCount(), 2);
    // The selection holds scene indices in ascending order: the broken boxes were added second and
    // fourth, giving 1 and 3.
    EXPECT_EQ(scene.brush_selection.GetItem(0), 1);
    EXPECT_EQ(scene.brush_selection.GetItem(1), 3);
    EXPECT_EQ(broken->is_selected, 1);
    EXPECT_EQ(also_broken->is_selected, 1);
    EXPECT_EQ(Faces(*broken), 0);  // the check leaves no mesh behind
    for (int i = 0; i < scene.GetBrushCount(); i++) EXPECT_EQ(scene.GetBrush(i)->GetCurveDetail(), 3u);
}

}  // namespace
