// Entities of a cell: taken by an eye link, by a line of sight from an eye that no brush and no portal
// blocks, or as the level-wide entities a cell lacks; the trace of one entity; the ambient light of a
// brush's cell.

#include "compiler/ProblemSolver.h"
#include "compiler/SceneOfBoxes.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Runs the choice of entities per cell on hand-made cells, without any renders. The trace id and
// the log flag are globals, so the destructor puts the id back and switches the flag off for the
// tests that follow.
class CellEntitiesTest : public SceneOfBoxesTest {
protected:
    CellEntitiesTest() { saved_traceing_id = traceing_id; }
    ~CellEntitiesTest() override
    {
        traceing_id = saved_traceing_id;
        do_log_trace = 0;
    }

    Entity* Eye(_D3DVECTOR at) { return AddEntity(at, "VISIBILITY_EYE"); }
    // One cell per list of eyes; the octal tree and the portals of the scene as it stands.
    void Prepare(const std::vector<std::vector<Entity*>>& eyes_of_cells)
    {
        // The eyes are assigned to cells directly, so links between eyes play no part in the
        // grouping here. Call this after the scene's brushes and entities have been added, since
        // portals and tree are built from what exists now.
        compiler.cell.assign(eyes_of_cells.size(), CELL{});
        compiler.cell_eye.assign(eyes_of_cells.size(), Selection{});
        for (size_t c = 0; c < eyes_of_cells.size(); c++)
            for (Entity* eye : eyes_of_cells[c]) compiler.cell_eye[c].AddItem(scene.GetEntityIndex(eye));
        compiler.portal.clear();
        for (int b = 0; b < scene.GetBrushCount(); b++)
            if (scene.GetBrush(b)->GetType() == BRUSH_PORTAL)
                EXPECT_TRUE(compiler.CreateNewPortal(scene.GetBrush(b), b));
        compiler.BuildOctalTree();
    }
    // The entities cell c takes, by index.
    std::vector<int> Take(int c)
    {
        Selection list;
        compiler.GetEntitiesForCell(list, c);
        // Copies the indices out in the order they were taken; the tests compare that order too.
        return std::vector<int>(list.list, list.list + list.count);
    }
    int Index(Entity* e) { return scene.GetEntityIndex(e); }

    uint32_t saved_traceing_id;
};

TEST_F(CellEntitiesTest, AnEntityLinkedToAnEyeBelongsToThatEyesCellOnly)
{
    Entity* eye0 = Eye({0, 0, 0});
    Entity* eye1 = Eye({100, 0, 0});
    Entity* linked = AddEntity({50, 0, 0});
    Entity* seen = AddEntity({50, 50, 0});
    // The entity stands in plain view of both eyes, so only the link can keep it out of cell 0.
    Link(*linked, *eye1);
    Prepare({{eye0}, {eye1}});

    EXPECT_EQ(Take(0), std::vector<int>{Index(seen)});
    // Cell 0 passed it over, so no cell has been written to the entity yet.
    EXPECT_EQ(linked->GetCell(), -1);
    EXPECT_EQ(Take(1), (std::vector<int>{Index(linked), Index(seen)}));
    EXPECT_EQ(linked->GetCell(), 1);
    EXPECT_EQ(seen->GetCell(), 1);  // seen from both cells: it ends in the last
    EXPECT_EQ(eye0->GetCell(), -1);
}

TEST_F(CellEntitiesTest, WallsAndPortalsBlockTheLineOfSightButSeeThroughAndHiddenBrushesDoNot)
{
    // Two rooms side by side, joined by a portal in the plane x = 400.
    AddBox({398, 0, 0}, {402, 200, 200}, 0, BRUSH_PORTAL);
    Entity* eye0 = Eye({200, 100, 100});
    Entity* eye1 = Eye({600, 100, 100});
    // The line from eye0 runs from x 200 to x 420 and crosses the portal between 398 and 402. From
    // eye1 at x 600 it ends at 420, before reaching the portal.
    Entity* in_doorway = AddEntity({420, 100, 100});
    Entity* behind_wall = AddEntity({200, 100, 300});
    Entity* behind_glass = AddEntity({100, 100, 100});
    // The line from z 100 down to z -100 passes through the hidden brush between -40 and -60,
    // which must not count as an obstacle.
    Entity* behind_hidden = AddEntity({200, 100, -100});
    AddBox({0, 0, 240}, {400, 200, 260});                          // wall between eye0 and behind_wall
    AddBox({140, 0, 0}, {150, 200, 200}, BRUSH_PROP_SEE_THROUGH);  // glass
    AddBox({0, 0, -60}, {400, 200, -40}, BRUSH_PROP_HIDDEN);       // a hidden wall
    Prepare({{eye0}, {eye1}});

    const std::vector<int> cell0 = Take(0);
    EXPECT_EQ(std::count(cell0.begin(), cell0.end(), Index(in_doorway)), 0);  // the portal is in the way
    EXPECT_EQ(std::count(cell0.begin(), cell0.end(), Index(behind_wall)), 0);
    EXPECT_EQ(std::count(cell0.begin(), cell0.end(), Index(behind_glass)), 1);
    EXPECT_EQ(std::count(cell0.begin(), cell0.end(), Index(behind_hidden)), 1);
    const std::vector<int> cell1 = Take(1);
    EXPECT_EQ(std::count(cell1.begin(), cell1.end(), Index(in_doorway)), 1);
    EXPECT_EQ(in_doorway->GetCell(), 1);
}

TEST_F(CellEntitiesTest, ACellLacksNoLevelWideEntityAndKeepsItsOwnInstead)
{
    Entity* eye0 = Eye({0, 0, 0});
    Entity* eye1 = Eye({1000, 0, 0});
    AddBox({500, -100, -100}, {510, 100, 100});  // the cells cannot see each other
    Entity* world_ambient = AddEntity({5000, 0, 0}, "AMBIENT_LIGHT", "World");
    Entity* world_environment = AddEntity({5000, 10, 0}, "ENVIRONMENT", "world");
    Entity* world_sound = AddEntity({5000, 20, 0}, "SOUND_EFFECTOR", "WORLD");
    Entity* own_ambient = AddEntity({1000, 10, 0}, "AMBIENT_LIGHT", "hall");
    Entity* lower_case = AddEntity({5000, 30, 0}, "ambient_light", "world");
    // With tracing off, sight cannot bring these in even though cell 1's eye has a free line to
    // them. If they show up in a list, it is through the level-wide rule.
    for (Entity* e : {world_ambient, world_environment, world_sound, lower_case}) e->SetTraceEntity(0);
    Prepare({{eye0}, {eye1}});

    // The level-wide entities come as environment, ambient, sound, which is not their index order.
    // The name matches in any case (World, world, WORLD), but the class name does not:
    // ambient_light in lower case is left out.
    EXPECT_EQ(Take(0), (std::vector<int>{Index(world_environment), Index(world_ambient), Index(world_sound)}));
    // The hall's own light is taken by sight, so the world's ambient light is not added. That is
    // why world_ambient below still carries cell 0, while the environment, taken twice, carries
    // cell 1.
    EXPECT_EQ(Take(1), (std::vector<int>{Index(own_ambient), Index(world_environment), Index(world_sound)}));
    EXPECT_EQ(world_ambient->GetCell(), 0);
    EXPECT_EQ(world_environment->GetCell(), 1);
    EXPECT_EQ(lower_case->GetCell(), -1);
}

TEST_F(CellEntitiesTest, UntracedEntitiesAreInNoCellAndOneCellEntitiesAreReportedPerCell)
{
    Entity* eye0 = Eye({0, 0, 0});
    Entity* eye1 = Eye({100, 0, 0});
    Entity* untraced = AddEntity({50, 0, 0});
    untraced->SetTraceEntity(0);
    Entity* one_cell = AddEntity({50, 10, 0});
    Entity* anywhere = AddEntity({50, 20, 0});
    // Type 0 lifts the one-cell restriction. Both entities still land in both lists; the
    // difference shows only in what the solver records.
    anywhere->SetOneCellOnlyType(0);
    Prepare({{eye0}, {eye1}});

    EXPECT_EQ(Take(0), (std::vector<int>{Index(one_cell), Index(anywhere)}));
    EXPECT_EQ(Take(1), (std::vector<int>{Index(one_cell), Index(anywhere)}));
    EXPECT_EQ(untraced->GetCell(), -1);
    // The solver holds, for the one-cell entity, one list per cell with the cell and the eye that saw it.
    SimpleList<SimpleList<int>*>* lists = nullptr;
    // The records are keyed by object id, not by entity index. Each inner list holds the cell
    // first and then the object id of the eye.
    ASSERT_TRUE(problem_solver->one_cell_entities.Get(one_cell->GetObjectID(), lists));
    ASSERT_EQ(lists->GetCount(), 2);
    EXPECT_EQ(lists->Get(0)->Get(0), 0);
    EXPECT_EQ(lists->Get(0)->Get(1), int(eye0->GetObjectID()));
    EXPECT_EQ(lists->Get(1)->Get(0), 1);
    EXPECT_EQ(lists->Get(1)->Get(1), int(eye1->GetObjectID()));
    EXPECT_FALSE(problem_solver->one_cell_entities.Get(anywhere->GetObjectID(), lists));
}

TEST_F(CellEntitiesTest, AClipBoxCompilationPutsEntitiesOutsideTheBoxAsideInCellZero)
{
    Entity* eye0 = Eye({0, 0, 0});
    Entity* inside = AddEntity({50, 0, 0});
    Entity* outside = AddEntity({500, 0, 0});
    Prepare({{eye0}});
    compiler.settings.clip_box_compilation = 1;
    compiler.settings.clip_min = {-100, -100, -100};
    compiler.settings.clip_max = {100, 100, 100};
    // A cell number set beforehand, so that the 0 expected below proves the call wrote it.
    outside->SetCell(5);

    EXPECT_EQ(Take(0), std::vector<int>{Index(inside)});
    EXPECT_EQ(outside->GetCell(), 0);
    EXPECT_EQ(compiler.removed_entity_list.GetItemCount(), 1);
    EXPECT_EQ(compiler.removed_entity_list.GetItem(0), Index(outside));
}

TEST_F(CellEntitiesTest, TheTracedEntityWritesEachStepForEachCellAndNothingIsTracedAfterIt)
{
    Entity* eye0 = Eye({0, 0, 0});
    Entity* eye1 = Eye({1000, 0, 0});
    AddBox({500, -100, -100}, {510, 100, 100});
    Entity* traced = AddEntity({900, 0, 0});
    // Comes after the traced entity and is visible from eye0. Were tracing left on, its steps
    // would show up as extra lines.
    AddEntity({100, 0, 0});
    Prepare({{eye0}, {eye1}});
    traceing_id = traced->GetObjectID();
    globals.ClearLog();
    Take(0);
    Take(1);
    EXPECT_EQ(do_log_trace, 0);

    const std::string id = std::to_string(traced->GetObjectID());
    // In cell 0 the brush at x 500 blocks the line, so the trace ends there and the portals are
    // not tested. In cell 1 the line from 1000 to 900 is free, and both obstacle tests are
    // reported before the entity is added.
    const std::vector<std::string> want = {
        "\n-----------------------------------------------",
        "Starting traceing entity id = " + id + " for cell 0",
        "..entity is being traced with eye id = " + std::to_string(eye0->GetObjectID()),
        "..obstacle FOUND among normal brushes",
        "\n-----------------------------------------------",
        "Starting traceing entity id = " + id + " for cell 1",
        "..entity is being traced with eye id = " + std::to_string(eye1->GetObjectID()),
        "..no obstacle found among normal brushes",
        "..no obstacle found among portals",
        "..ENTITY ADDED TO ENTITY LIST",
    };
    // The brushes' own ray tests may add lines of their own between the steps.
    std::vector<std::string> steps;
    for (const std::string& line : globals.LogLines())
        if (line.rfind("....", 0) != 0) steps.push_back(line);
    EXPECT_EQ(steps, want);
}

TEST_F(CellEntitiesTest, TheAmbientLightOfABrushIsThatOfTheFirstOfItsCellsThatHasOne)
{
    AddBox({0, 0, 0}, {10, 10, 10});
    AddBox({20, 0, 0}, {30, 10, 10});
    Entity* ambient = AddEntity({0, 0, 0}, "AMBIENT_LIGHT");
    AddEntity({0, 0, 0}, "ITEM");
    compiler.cell.assign(3, CELL{});
    // Brush 0 is in all three cells: cell 0 has no entities, cell 1 has the item and the light,
    // cell 2 only the item. The search must go past cell 0 and past the item in cell 1.
    compiler.cell[0].objects = {0};
    compiler.cell[1].objects = {1, 0};
    compiler.cell[1].entities = {1, 0};
    compiler.cell[2].objects = {0};
    compiler.cell[2].entities = {1};

    // The argument is a brush index. Taken as a cell index, 0 would find no light, as cell 0 has
    // no entities.
    EXPECT_EQ(compiler.GetAmbientFromCell(0), ambient);
    EXPECT_EQ(compiler.GetAmbientFromCell(1), ambient);
    compiler.cell[1].entities = {1};
    EXPECT_EQ(compiler.GetAmbientFromCell(0), nullptr);
    // No cell lists a brush 5, so the result is null.
    EXPECT_EQ(compiler.GetAmbientFromCell(5), nullptr);
}

}  // namespace
