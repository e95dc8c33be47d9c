// Portals, occluders, eye groups and the cells found by index renders.
#include "compiler/CompilerFixture.h"

#include "compiler/ProblemSolver.h"
#include "compiler/ProgressDlg.h"
#include "platform/sw/SwRenderQueue.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

using compiler_test::CompilerTest;

// Puts a problem solver of its own in the global pointer for the length of a test, so the problems
// read back come from this test's compile alone. TearDown restores the old pointer while the
// member solver still exists.
class CellsTest : public CompilerTest {
protected:
    void SetUp() override
    {
        CompilerTest::SetUp();
        saved_solver = problem_solver;
        problem_solver = &solver;
    }
    void TearDown() override
    {
        problem_solver = saved_solver;
        CompilerTest::TearDown();
    }
    // The tree first, as a compile builds it.
    bool Subdivide()
    {
        compiler.BuildOctalTree();
        // False means that the compile must not go on, for example because portal problems were
        // found, the user stopped it or a render failed.
        return compiler.SubdivideWorld(float(compiler.settings.voxel_size));
    }
    // The problem flags of the portal brush, 0 when the solver has no record of it.
    uint32_t PortalFlags(int brush)
    {
        bool has_problems = false;
        // The solver's portal list is read only after this call. Records are matched by the
        // brush's object id, not by its index.
        solver.BuildProblems(has_problems);
        const uint32_t id = scene.brush[brush]->GetObjectID();
        for (int k = 0; k < solver.portals.GetCount(); k++)
            if (uint32_t(solver.portals.Get(k)->portal_id) == id) return solver.portals.Get(k)->flags;
        return 0;
    }

    ProblemSolver solver;
    ProblemSolver* saved_solver = nullptr;
};

TEST_F(CellsTest, TwoRoomsGiveTwoCellsJoinedByTheirPortal)
{
    BuildTwoRooms();
    AddRoomEyes();
    ASSERT_TRUE(Subdivide());

    ASSERT_EQ(compiler.GetCellCount(), 2);
    ASSERT_EQ(compiler.GetPortalCount(), 1);
    const PORTAL& p = compiler.portal[0];
    EXPECT_EQ(p.portalowner, door);
    EXPECT_FLOAT_EQ(p.normal[0].x, 1.0f) << "the portal's largest face is its +x face";
    for (const _D3DVECTOR& corner : p.bounds) EXPECT_FLOAT_EQ(corner.x, 0.0f) << "halfway through the brush";
    EXPECT_EQ(p.cell[0], 1) << "side 0 faces room B";
    EXPECT_EQ(p.cell[1], 0);

    // Both rooms see the floor, the ceiling, the side walls and the pieces around the doorway.
    // Only the end walls differ: west belongs to room A and east to room B.
    const std::vector<int32_t> shared = {floor, ceiling, north, south, middle[0], middle[1], middle[2]};
    std::vector<int32_t> room_a = shared, room_b = shared;
    room_a.push_back(west);
    room_b.push_back(east);
    const struct {
        int cell;
        std::vector<int32_t> brushes;
        int side;
    } cases[] = {{0, room_a, 1}, {1, room_b, 0}};
    // Room A lies on the -x side of the portal and so records side 1; room B records side 0. Brush
    // lists are sorted before comparing because their order is not what is tested here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        const CELL& cl = compiler.cell[size_t(c.cell)];
        EXPECT_EQ(Sorted(cl.objects), Sorted(c.brushes)) << "the portal quad hides the other room";
        EXPECT_EQ(cl.portals, std::vector<int32_t>{0});
        EXPECT_EQ(cl.portalside, std::vector<int32_t>{c.side});
        EXPECT_EQ(cl.can_see_outside, 0);
        EXPECT_TRUE(cl.occluders.empty());
    }
    EXPECT_EQ(compiler.GetPortalCell(0, 0), 1);
    EXPECT_EQ(compiler.GetPortalCell(0, 1), 0);
    EXPECT_EQ(compiler.GetPortalCell(0, -1), 0);
    EXPECT_EQ(compiler.GetBrushCell(east), 1);
    EXPECT_EQ(compiler.GetBrushCell(door), -1) << "a portal is no brush of a cell";
    EXPECT_EQ(PortalFlags(door), 0u);
}

TEST_F(CellsTest, PortalsBoundingOneCellListEachOther)
{
    BuildTwoRooms();
    // The box is 10 by 96 by 64, so its largest faces look along x and its side 0 faces +x, as
    // with the doorway.
    AddRoomEyes();
    // A second portal standing free in room A: eye A sees its +x side (side 0), no eye its other side.
    const int second = AddBox({-200, 0, -32}, {-190, 96, 32}, BRUSH_PORTAL);
    EXPECT_FALSE(Subdivide()) << "the free portal's far side has no cell";
    ASSERT_EQ(compiler.GetPortalCount(), 2);
    const PORTAL& doorway = compiler.portal[0];
    const PORTAL& free_standing = compiler.portal[1];
    EXPECT_EQ(free_standing.portalowner, second);
    EXPECT_EQ(free_standing.cell[0], 0);
    EXPECT_EQ(free_standing.cell[1], -1);
    // Room A's side of the doorway lists the free portal; room B's side lists nothing.
    ASSERT_EQ(doorway.PVP[1].size(), 1u);
    EXPECT_EQ(doorway.PVP[1][0].portal, 1);
    EXPECT_EQ(doorway.PVP[1][0].parent, 0);
    EXPECT_TRUE(doorway.PVP[0].empty());
    ASSERT_EQ(free_standing.PVP[0].size(), 1u);
    EXPECT_EQ(free_standing.PVP[0][0].portal, 0);
    EXPECT_TRUE(free_standing.PVP[1].empty()) << "no other portal has a side without a cell";
    EXPECT_EQ(PortalFlags(second), uint32_t(PSPortalItem::NO_CELL));
}

TEST_F(CellsTest, PortalSeenFromOneSideOnlyIsReportedWithoutCell)
{
    BuildTwoRooms();
    // One eye in room A sees only side 1 of the doorway. Side 0 is left at -1, and the solver
    // reports that as a portal without a cell.
    eye_a = AddEye({-128, 64, 0});
    EXPECT_FALSE(Subdivide()) << "the problem check stops the compile";
    EXPECT_EQ(PortalFlags(door), uint32_t(PSPortalItem::NO_CELL));
    EXPECT_EQ(compiler.portal[0].cell[0], -1);
    EXPECT_TRUE(compiler.snd_trace_data.empty());
}

TEST_F(CellsTest, LinkedEyesSeeingBothSidesMakeOneCellWithTheSideFirstSeen)
{
    BuildTwoRooms();
    AddRoomEyes();
    // The link puts both eyes into one group, so the two rooms become one cell that meets the same
    // portal from both sides. That is reported as SAME_CELL, and the compile stops.
    Link(*scene.entity[eye_b], *scene.entity[eye_a]);  // linked in either direction is enough
    EXPECT_FALSE(Subdivide());
    ASSERT_EQ(compiler.GetCellCount(), 1);
    EXPECT_EQ(compiler.cell[0].portals, std::vector<int32_t>{0}) << "listed once";
    EXPECT_EQ(compiler.cell[0].portalside, std::vector<int32_t>{1}) << "eye A renders first and sees side 1";
    EXPECT_EQ(PortalFlags(door), uint32_t(PSPortalItem::SAME_CELL));
}

TEST_F(CellsTest, EyesGroupByLinksBetweenEyesOnly)
{
    // All entities share one position, so only links and class names can decide the groups.
    const int e0 = AddEye({0, 0, 0});
    const int lamp = AddEntity({0, 0, 0}, "POINT_LIGHT");
    const int e2 = AddEye({0, 0, 0});
    const int e3 = AddEntity({0, 0, 0}, "visibility_eye");  // joins through links, never starts a group
    const int e4 = AddEye({0, 0, 0});
    Link(*scene.entity[e0], *scene.entity[lamp]);
    Link(*scene.entity[lamp], *scene.entity[e2]);  // not through a non-eye entity
    Link(*scene.entity[e3], *scene.entity[e0]);
    Link(*scene.entity[e4], *scene.entity[e3]);
    // Starting at e0, the group gains e3, which links to e0, and then e4, which links to e3. The
    // only way from e0 to e2 is through the lamp, which is no eye, so e2 starts the second group.
    compiler.PrepareCellEyes();
    ASSERT_EQ(compiler.GetCellCount(), 2);
    auto members = [&](int c) {
        std::vector<int32_t> v;
        for (int k = 0; k < compiler.cell_eye[size_t(c)].GetItemCount(); k++)
            v.push_back(compiler.cell_eye[size_t(c)].GetItem(k));
        return v;
    };
    EXPECT_EQ(members(0), (std::vector<int32_t>{e0, e3, e4}));
    EXPECT_EQ(members(1), (std::vector<int32_t>{e2}));
}

TEST_F(CellsTest, OpenCourtyardSeesOutside)
{
    // The false is the only change from the scene of the first test, where both cells have
    // can_see_outside at 0.
    BuildTwoRooms(false);
    AddRoomEyes();
    ASSERT_TRUE(Subdivide());
    ASSERT_EQ(compiler.GetCellCount(), 2);
    EXPECT_EQ(compiler.cell[0].can_see_outside, 1);
    EXPECT_EQ(compiler.cell[1].can_see_outside, 1);
}

TEST_F(CellsTest, BrushesTheRendersCannotJudgeAreLeftOutOrTestedGeometrically)
{
    BuildTwoRooms();
    AddRoomEyes();
    const int clip = AddBox({-200, 0, -100}, {-180, 50, -80}, BRUSH_BOX, BRUSH_PROP_PLAYER_CLIP);
    const int trigger = AddBox({-200, 0, 80}, {-180, 50, 100});
    const int box_trigger = AddEntity({-190, 10, 90}, "BOX_TRIGGER");
    // The link to a BOX_TRIGGER entity is what keeps this brush out; its type and properties are
    // those of an ordinary box.
    Link(*scene.brush[trigger], *scene.entity[box_trigger]);
    const int glass = AddBox({-100, 0, 60}, {-90, 60, 100}, BRUSH_BOX, BRUSH_PROP_SEE_THROUGH);
    const int pane = AddBox({-60, 0, 60}, {-50, 60, 100}, BRUSH_BOX, BRUSH_PROP_SEE_THROUGH);
    // Gives the pane a material. The glass keeps the surfaces AddBox made, and this difference
    // decides which of the two see-through brushes the geometric test can find.
    for (TEX_INFO& t : scene.brush[pane]->surface_texture) t.index = 1;
    ASSERT_TRUE(Subdivide());
    EXPECT_EQ(compiler.GetBrushCell(pane), 0) << "seen by the geometric test from eye A";
    const std::vector<int32_t>& b_list = compiler.cell[1].objects;
    EXPECT_EQ(std::count(b_list.begin(), b_list.end(), pane), 0) << "the portal hides it from eye B";
    const std::vector<int32_t>& a = compiler.cell[0].objects;
    auto listed = [&](int b) { return std::find(a.begin(), a.end(), b) != a.end(); };
    EXPECT_FALSE(listed(clip));
    EXPECT_FALSE(listed(trigger));
    EXPECT_FALSE(listed(glass)) << "its surfaces have no material, so the geometric test sees nothing";
    EXPECT_TRUE(listed(west)) << "the see-through pane is not drawn and hides nothing";
}

TEST_F(CellsTest, OccludersOfACellAreTheFacesOfBrushesLinkedToItsEyes)
{
    BuildTwoRooms();
    AddRoomEyes();
    // Only this occluder is linked to an eye. The loose one still yields its six faces, but no
    // cell lists them.
    const int occ = AddBox({-64, 0, -16}, {-48, 64, 16}, BRUSH_OCCLUDER);
    const int loose = AddBox({64, 0, -16}, {80, 64, 16}, BRUSH_OCCLUDER);
    Link(*scene.brush[occ], *scene.entity[eye_a]);
    ASSERT_TRUE(Subdivide());
    ASSERT_EQ(compiler.GetOccluderCount(), 12);
    // Faces are stored brush by brush in scene order: 0 to 5 belong to occ, 6 to 11 to loose. Cell
    // 0 therefore lists exactly 0 to 5.
    for (int k = 0; k < 12; k++) EXPECT_EQ(compiler.occluder[size_t(k)].owner, k < 6 ? occ : loose);
    EXPECT_EQ(compiler.cell[0].occluders, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(compiler.cell[1].occluders.empty());
    // Each face's plane holds its corners, its normal points out of the box.
    const _D3DVECTOR centre = {-56, 32, 0};
    for (int k = 0; k < 6; k++) {
        const OCCLUDER& o = compiler.occluder[size_t(k)];
        for (const _D3DVECTOR& c : o.bounds) EXPECT_NEAR(o.plane.get_cos(c), 0.0f, 1e-3f);
        EXPECT_LT(o.plane.get_cos(centre), 0.0f);
    }
    EXPECT_FALSE(std::count(compiler.cell[0].objects.begin(), compiler.cell[0].objects.end(), occ))
        << "occluders are not drawn";
}

TEST_F(CellsTest, BrushesThatAreNoBoxOfSixFacesAreLeftOutAsPortalsAndOccluders)
{
    BuildTwoRooms();
    AddRoomEyes();
    Brush& bad = *scene.brush[AddBox({100, 0, 0}, {110, 10, 10}, BRUSH_PORTAL)];
    // One face with three corners is enough to disqualify the portal; below, a missing sixth face
    // does the same for the occluder.
    bad.surface_vertex_count[2] = 3;
    Brush& flat = *scene.brush[AddBox({100, 0, 0}, {110, 10, 10}, BRUSH_OCCLUDER)];
    flat.surface_count = 5;
    // The result is not checked. What counts is that neither brush becomes a portal or an occluder
    // and that the solver reports a problem.
    Subdivide();
    EXPECT_EQ(compiler.GetPortalCount(), 1) << "only the doorway's portal";
    EXPECT_EQ(compiler.GetOccluderCount(), 0);
    bool has_problems = false;
    solver.BuildProblems(has_problems);
    EXPECT_TRUE(has_problems);
}

TEST_F(CellsTest, WithoutSubdivisionEverythingIsOneCell)
{
    BuildTwoRooms();
    AddRoomEyes();
    const int lamp = AddEntity({0, 50, 0}, "POINT_LIGHT");
    const int ladder = AddBox({-200, 0, -100}, {-180, 50, -80}, BRUSH_BOX, BRUSH_PROP_LADDER);
    compiler.settings.subdivide_world = 0;
    // Values of an earlier compile do not survive.
    compiler.portal.resize(3);
    // A marker value: any brush still at 77 after the compile was not given a new render group.
    for (int b = 0; b < scene.brush_count; b++) scene.brush[b]->render_group = 77;
    ASSERT_TRUE(Subdivide());
    ASSERT_EQ(compiler.GetCellCount(), 1);
    EXPECT_EQ(compiler.GetPortalCount(), 0);
    EXPECT_EQ(compiler.GetOccluderCount(), 0);
    EXPECT_TRUE(compiler.snd_trace_data.empty());
    const CELL& cl = compiler.cell[0];
    EXPECT_EQ(cl.can_see_outside, 1);
    std::vector<int32_t> expected;
    // The portal and the ladder are the two brushes left out of the single cell. The remaining
    // ones are expected in index order, since no render has a say in this mode.
    for (int b = 0; b < scene.brush_count; b++)
        if (b != door && b != ladder) expected.push_back(b);
    EXPECT_EQ(cl.objects, expected);
    EXPECT_EQ(cl.entities, std::vector<int32_t>{lamp}) << "eyes are no entities of the cell";
    EXPECT_EQ(scene.entity[lamp]->GetCell(), 0);
    for (int b = 0; b < scene.brush_count; b++) EXPECT_NE(scene.brush[b]->render_group, 77) << b;
}

TEST_F(CellsTest, ClipBoxCompilationKeepsWhatLiesOutsideInTheRemovedLists)
{
    BuildTwoRooms();
    AddRoomEyes();
    // Lies outside the box at x 200. Nothing is asserted about it, hence the cast to void at the
    // end.
    const int far_lamp = AddEntity({200, 50, 0}, "POINT_LIGHT");
    compiler.settings.clip_box_compilation = 1;
    compiler.settings.clip_min = {-300, -50, -200};
    compiler.settings.clip_max = {-100, 200, 200};
    ASSERT_TRUE(Subdivide()) << "no problem check with a clip box";
    ASSERT_EQ(compiler.GetCellCount(), 1) << "eye B lies outside";
    // The clip box ends at x -100, so the doorway pieces, the portal and the east wall are
    // removed. The west wall stays, and no brush may be both removed and in the cell's list.
    const Selection& removed = compiler.removed_brush_list;
    for (int b : {east, middle[0], middle[1], middle[2], door}) EXPECT_GE(removed.TestItem(b), 0) << b;
    // TestItem gives a negative number for an item that is not in the selection.
    EXPECT_LT(removed.TestItem(west), 0);
    for (int32_t b : compiler.cell[0].objects) EXPECT_LT(removed.TestItem(b), 0) << b;
    (void)far_lamp;
}

TEST_F(CellsTest, ClipBoxPortalSideWithoutCellOpensOntoTheEmptyCell)
{
    BuildTwoRooms();
    eye_a = AddEye({-128, 64, 0});
    compiler.settings.clip_box_compilation = 1;
    compiler.settings.clip_min = {-300, -50, -200};
    // The box reaches x 20, so the portal at x 0 is kept while most of room B is cut away.
    compiler.settings.clip_max = {20, 200, 200};
    ASSERT_TRUE(Subdivide());
    ASSERT_EQ(compiler.GetCellCount(), 1);
    // Side 1 faces eye A's cell. Side 0 has no cell, and instead of a problem it gets 1 + 1 = 2:
    // index 0 is the one real cell and index 1 the cell of the removed objects.
    EXPECT_EQ(compiler.portal[0].cell[1], 0);
    EXPECT_EQ(compiler.portal[0].cell[0], 2) << "cell_count + 1: after the cell of the removed objects";
}

TEST_F(CellsTest, TheSameSceneGivesTheSameCellsWithOneOrManyRenderThreads)
{
    BuildTwoRooms();
    AddRoomEyes();
    AddBox({-200, 0, -20}, {-150, 40, 20});
    AddBox({100, 20, -60}, {140, 90, -20});
    std::vector<std::vector<int32_t>> runs[2];
    const uint32_t threads[2] = {1, 8};
    for (int r = 0; r < 2; r++) {
        bh::sw::SwRenderQueue::SetThreadCount(threads[r]);
        ASSERT_TRUE(Subdivide());
        // Appends three lists per cell in cell order, unsorted. The comparison at the end
        // therefore also fails if only the order of brushes or portals depends on the number of
        // threads.
        for (const CELL& cl : compiler.cell) {
            runs[r].push_back(cl.objects);
            runs[r].push_back(cl.portals);
            runs[r].push_back(cl.portalside);
        }
    }
    // The thread count is shared by the whole process, so it must not stay at 8 for later tests.
    bh::sw::SwRenderQueue::SetThreadCount(0);
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(CellsTest, VoxelSizeIsHeldToTheRangeTheRendersCanRead)
{
    // Sizes are held between 16 and 2048: 15 rises to 16, and 5000 falls to 2048. Comparisons with
    // NaN are false, so a limit written the other way round could let it through; it must end at
    // 16.
    const struct {
        float stored;
        float side;
    } cases[] = {{0, 16}, {-5, 16}, {15, 16}, {64, 64}, {2048, 2048}, {5000, 2048}, {1e30f, 2048}, {std::nanf(""), 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The size is set even without subdivision, so the range can be checked without rendering
        // any cell.
        compiler.settings.subdivide_world = 0;
        ASSERT_TRUE(compiler.SubdivideWorld(c.stored));
        EXPECT_EQ(compiler.BUFFER_SIZE, c.side);
    }
}

TEST_F(CellsTest, RendersLeaveTheWindowsRendererAsItWas)
{
    BuildTwoRooms();
    AddRoomEyes();
    uint32_t vx, vy, vw, vh;
    // Values chosen to differ from what the renders would set, so that a missing restore shows.
    // The view matrix is copied by value and compared byte for byte afterwards.
    gxSetViewport(10, 20, 100, 50);
    gxBgColor(0x123456);
    const D3DMATRIX view = gxvMatrices[GXM_VIEW];
    ASSERT_TRUE(Subdivide());
    gxGetViewport(vx, vy, vw, vh);
    EXPECT_EQ(vx, 10u);
    EXPECT_EQ(vy, 20u);
    EXPECT_EQ(vw, 100u);
    EXPECT_EQ(vh, 50u);
    EXPECT_EQ(gxvBgColor, 0x123456u);
    EXPECT_EQ(std::memcmp(&view, &gxvMatrices[GXM_VIEW], sizeof view), 0);
}

TEST_F(CellsTest, RendersThatCannotBeMadeFailTheCompile)
{
    BuildTwoRooms();
    AddRoomEyes();
    gxvD3DDevice->EndScene();
    gxRelease();  // no renderer at all
    // With the renderer released, the failure has to come back as false from the compile and not
    // as empty cells reported as success.
    EXPECT_FALSE(Subdivide());
}

}  // namespace

namespace {

TEST_F(CellsTest, EntityOnlyCompileRegroupsTheEyesAndRedoesOccludersOnly)
{
    BuildTwoRooms();
    AddRoomEyes();
    const int occ = AddBox({64, 0, -16}, {80, 64, 16}, BRUSH_OCCLUDER);
    Link(*scene.brush[occ], *scene.entity[eye_b]);
    // Built by hand because the Subdivide helper would run the full subdivision.
    compiler.BuildOctalTree();
    ASSERT_TRUE(compiler.SubdivideEntities());
    ASSERT_EQ(compiler.GetCellCount(), 2);
    EXPECT_EQ(compiler.GetPortalCount(), 1);
    EXPECT_TRUE(compiler.cell[0].occluders.empty());
    // The occluder is linked to eye B, whose group is cell 1; its six faces are the only ones in
    // the scene.
    EXPECT_EQ(compiler.cell[1].occluders, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    for (const CELL& cl : compiler.cell) EXPECT_TRUE(cl.objects.empty()) << "brush lists come from the map";

    compiler.settings.subdivide_world = 0;
    // The second call must also drop the portal and the second cell left by the first one.
    ASSERT_TRUE(compiler.SubdivideEntities());
    EXPECT_EQ(compiler.GetCellCount(), 1);
    EXPECT_EQ(compiler.GetPortalCount(), 0);
}

}  // namespace

namespace {

// The progress text and the stop button, with a clock that stands still.
class CellsProgressTest : public CellsTest {
protected:
    void SetUp() override
    {
        CellsTest::SetUp();
        saved_clock = gxvTickCount;
        // With the clock fixed, each elapsed time is zero and prints as 00h 00m 00s, so the
        // progress text can be compared literally.
        gxvTickCount = [] { return uint32_t(5000); };
    }
    void TearDown() override
    {
        gxvTickCount = saved_clock;
        CellsTest::TearDown();
    }
    const std::string& Text() const { return dlg.GetText(); }
    // Whether the pieces appear in the text in this order.
    bool InOrder(const std::vector<std::string>& pieces) const
    {
        size_t at = 0;
        for (const std::string& p : pieces) {
            const size_t found = Text().find(p, at);
            if (found == std::string::npos) return false;
            // The next search starts behind this match. Other text may stand between the pieces,
            // but a piece that occurs only earlier does not count.
            at = found + p.size();
        }
        return true;
    }
    uint32_t (*saved_clock)() = nullptr;
    CProgressDlg dlg;
};

TEST_F(CellsProgressTest, SubdivisionReportsItsStepsInOrder)
{
    BuildTwoRooms();
    AddRoomEyes();
    ASSERT_TRUE(Subdivide());
    EXPECT_TRUE(
        InOrder({"Creating Cells...\t\t-> [00h 00m 00s]\r\n", "....detection of brushes took 00h 00m 00s\r\n",
                 "....detection of entities took 00h 00m 00s\r\n", "Portal Visibility...\t\t-> [00h 00m 00s]\r\n\r\n",
                 "2 Cell(s) created\r\n", "Creating Render Groups...\r\n"}))
        << Text();
    EXPECT_EQ(Text().find("!!!!"), std::string::npos);
}

TEST_F(CellsProgressTest, WithoutSubdivisionTheTextNamesOneCell)
{
    BuildTwoRooms();
    compiler.settings.subdivide_world = 0;
    ASSERT_TRUE(Subdivide());
    // A single piece, so these lines must follow each other directly, with no detection or portal
    // step in between.
    EXPECT_TRUE(InOrder(
        {"Creating Cells...\t\t-> [00h 00m 00s]\r\n\r\n1 Cell(s) created\r\n\r\nCreating Render Groups...\r\n"}))
        << Text();
}

TEST_F(CellsProgressTest, ProblemsStopTheSubdivisionWithTheirLine)
{
    BuildTwoRooms();
    // With no eye in room B, the portal lacks a cell on one side. The cell count is still printed
    // before the check stops the compile, so the render groups are not reached.
    eye_a = AddEye({-128, 64, 0});
    EXPECT_FALSE(Subdivide());
    EXPECT_TRUE(InOrder({"1 Cell(s) created\r\n", "\r\n!!!! Compilation problems found !!!!\r\n\r\n"})) << Text();
    EXPECT_EQ(Text().find("Creating Render Groups"), std::string::npos);
}

TEST_F(CellsProgressTest, StopEndsTheSubdivisionAfterTheCellBeingBuilt)
{
    BuildTwoRooms();
    AddRoomEyes();
    // Pressed before the compile starts. The eyes are still grouped, giving two cells, and cell 0
    // is finished before the stop takes effect; cell 1 stays empty and the count line is not
    // printed.
    dlg.OnStopCompilation();
    EXPECT_FALSE(Subdivide());
    ASSERT_EQ(compiler.GetCellCount(), 2);
    EXPECT_FALSE(compiler.cell[0].objects.empty()) << "the cell being built keeps its lists";
    EXPECT_TRUE(compiler.cell[1].objects.empty()) << "no further cell is built";
    EXPECT_EQ(Text().find("Cell(s) created"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(CellsTest, ClipBoxTestsCountTouchingAsInside)
{
    compiler.settings.clip_min = {0, 0, 0};
    compiler.settings.clip_max = {100, 100, 100};
    // A brush is outside only if it lies wholly beyond one face of the box. The last case has no
    // corner inside the clip box and yet counts as inside, so testing corners alone would not do.
    const struct {
        _D3DVECTOR lo, hi;
        bool outside;
    } brushes[] = {
        {{-20, 10, 10}, {0, 20, 20}, false},        // touches the minimum face
        {{100, 10, 10}, {120, 20, 20}, false},      // touches the maximum face
        {{-20, 10, 10}, {-0.5f, 20, 20}, true},     // just below on x
        {{10, 101, 10}, {20, 120, 20}, true},       // above on y
        {{-50, -50, -50}, {150, 150, 150}, false},  // holds the whole box
    };
    for (const auto& c : brushes) {
        SCOPED_TRACE(c.lo.x);
        EXPECT_EQ(compiler.IsBrushOutsideClipBox(*scene.brush[AddBox(c.lo, c.hi)]), c.outside);
    }
    // Entities are tested by their position alone. Both extreme corners of the box count as
    // inside, while 0.01 below the minimum on z is already outside.
    const struct {
        _D3DVECTOR at;
        bool outside;
    } entities[] = {{{0, 0, 0}, false}, {{100, 100, 100}, false}, {{50, 50, -0.01f}, true}, {{50, 100.5f, 50}, true}};
    for (const auto& c : entities) {
        SCOPED_TRACE(c.at.z);
        EXPECT_EQ(compiler.IsEntityOutsideClipBox(*scene.entity[AddEntity(c.at, "POINT_LIGHT")]), c.outside);
    }
}

}  // namespace
