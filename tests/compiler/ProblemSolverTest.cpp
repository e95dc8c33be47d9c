// The problem solver's judgement of portals and entities, the problems window's lines and what a double-click
// on them selects.

#include "compiler/CapturingProblemsHost.h"
#include "compiler/ProblemSolver.h"
#include "compiler/TextProblemsHost.h"
#include "scene/SceneTestSetup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The lines of a window as "depth:text", so a test reads the tree as it is shown.
std::vector<std::string> Lines(const DlgCompProblems& dlg)
{
    std::vector<std::string> lines;
    std::vector<int> depth;
    for (const DlgCompProblems::Item& item : dlg.GetItems()) {
        depth.push_back(item.parent < 0 ? 0 : depth[static_cast<size_t>(item.parent)] + 1);
        lines.push_back(std::to_string(depth.back()) + ":" + item.text);
    }
    return lines;
}

class ProblemSolverTest : public SceneTest {
protected:
    ProblemSolver& solver = *problem_solver;
    CapturingProblemsHost host;

    Entity* AddTypedEntity(const char* type, _D3DVECTOR position, uint32_t id = 0)
    {
        Entity* e = AddEntity(position);
        e->SetStrType(type);
        if (id) e->SetObjectID(id);
        return e;
    }
};

TEST_F(ProblemSolverTest, PortalFlagsFollowTheLastRuleThatHolds)
{
    struct Sight {
        int side, cell;
    };
    struct Case {
        const char* name;
        std::vector<Sight> sights;
        uint32_t flags;
        const char* text;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"cell 0 on side 0, cells 0 and 1 on side 1", {{0, 0}, {1, 0}, {1, 1}}, 4, "Portal #7 - [S]"},
        {"seen only on side 0",                       {{0, 3}},                 2, "Portal #7 - [N]"},
        {"cells 2 and 3 on side 0, cell 4 on side 1", {{0, 2}, {0, 3}, {1, 4}}, 1, "Portal #7 - [M]"},
        {"several cells on one side, none on other",  {{1, 2}, {1, 3}},         2, "Portal #7 - [N]"},
        {"one cell each side",                        {{0, 1}, {1, 2}},         0, nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        solver.Reset();
        host.shown.clear();
        for (const Sight& s : c.sights) solver.AddPortalInfo(7, s.side, s.cell, 100);
        EXPECT_EQ(solver.ShowProblems(), c.flags ? 1 : 0);
        ASSERT_EQ(solver.portals.GetCount(), 1);
        EXPECT_EQ(solver.portals.Get(0)->flags, c.flags);
        if (!c.text) {
            EXPECT_TRUE(host.shown.empty());  // a clean compile shows no window
            continue;
        }
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_EQ(host.shown[0].GetItems()[0].text, c.text);
    }
}

TEST_F(ProblemSolverTest, APortalLineListsEachSidesCellsAndTheirEyesOnce)
{
    solver.AddPortalInfo(7, 0, 2, 100);
    solver.AddPortalInfo(7, 0, 2, 100);  // the same eye again is not listed again
    solver.AddPortalInfo(7, 0, 3, 101);
    solver.AddPortalInfo(7, 0, 2, 102);
    solver.AddPortalInfo(9, 1, 1, 100);  // a second portal gets a record of its own
    solver.AddPortalInfo(7, 5, 4, 103);  // any side but 0 is side 1
    ASSERT_EQ(solver.ShowProblems(), 1);
    ASSERT_EQ(host.shown.size(), 1u);
    const std::vector<std::string> expected = {
        "0:Portal #7 - [M]", "1:Side 1",   "2:Cell #2", "3:Eye #100", "3:Eye #102",
        "2:Cell #3",         "3:Eye #101", "1:Side 2",  "2:Cell #4",  "3:Eye #103",
        "0:Portal #9 - [N]", "1:Side 1",   "1:Side 2",  "2:Cell #1",  "3:Eye #100",
    };
    EXPECT_EQ(Lines(host.shown[0]), expected);
}

TEST_F(ProblemSolverTest, EntityLinesNameLiveEntitiesOnlyAndKeepRepeats)
{
    const Entity* light = AddTypedEntity("POINT_LIGHT", {1.5f, -2.0f, 300.126f});
    const Entity* actor = AddTypedEntity("ACTOR", {0, 0, 0});
    const int light_id = static_cast<int>(light->GetObjectID());
    solver.AddWrongEntity(light_id);
    solver.AddWrongEntity(light_id);  // reported twice, listed twice
    solver.AddWrongEntity(9999);      // no such entity: a problem, but no line
    solver.AddOneCellOnlyEntity(static_cast<int>(actor->GetObjectID()), 1, 100);
    solver.AddOneCellOnlyEntity(static_cast<int>(actor->GetObjectID()), 5, 200);
    solver.AddOneCellOnlyEntity(static_cast<int>(actor->GetObjectID()), 1, 100);  // duplicates kept
    ASSERT_EQ(solver.ShowProblems(), 1);
    const std::string light_line = "Entity #" + std::to_string(light_id) + " (point light at 1.50,-2.00,300.13)";
    const std::string actor_line = "Entity #" + std::to_string(actor->GetObjectID()) + " (actor)";
    const std::vector<std::string> expected = {
        "0:Wrong entities", "1:" + light_line, "1:" + light_line, "0:Wrong one cell entities",
        "1:" + actor_line,  "2:Cell #1",       "3:Eye #100",      "3:Eye #100",
        "2:Cell #5",        "3:Eye #200",
    };
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(Lines(host.shown[0]), expected);

    // An entity taken by one cell only is no problem; a wrong entity that no longer exists still is.
    solver.Reset();
    solver.AddOneCellOnlyEntity(static_cast<int>(actor->GetObjectID()), 1, 100);
    EXPECT_EQ(solver.ShowProblems(), 0);
    solver.AddWrongEntity(9999);
    bool has_problems = false;
    EXPECT_TRUE(solver.BuildProblems(has_problems).GetItems().empty());
    EXPECT_TRUE(has_problems);
}

TEST_F(ProblemSolverTest, DoubleClickSelectsThePortalOrEntityOfItsLine)
{
    Brush* portal = AddBox(0, 0, 0);
    Brush* other = AddBox(64, 0, 0);
    Select({1});
    // An object id from 0x10000000 up is still an object id, never a side or cell tag.
    Entity* eye = AddTypedEntity("EYE", {0, 0, 0}, 0x20000005);
    Entity* wrong = AddTypedEntity("ITEM", {0, 0, 0}, 0x10000002);
    solver.AddPortalInfo(static_cast<int>(portal->GetObjectID()), 0, 0, eye->GetObjectID());
    solver.AddWrongEntity(static_cast<int>(wrong->GetObjectID()));
    bool has_problems = false;
    DlgCompProblems dlg = solver.BuildProblems(has_problems);
    const std::vector<std::string> expected = {
        "0:Portal #" + std::to_string(portal->GetObjectID()) + " - [N]",
        "1:Side 1",
        "2:Cell #0",
        "3:Eye #536870917",
        "1:Side 2",
        "0:Wrong entities",
        "1:Entity #268435458 (item at 0.00,0.00,0.00)",
    };
    ASSERT_EQ(Lines(dlg), expected);
    solver.Reset();  // the window keeps its own lines: nothing it holds points into the solver

    controller.SetEditorState(ES_PAN);
    for (int line : {1, 2, 4, 5, -1, 99}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(dlg.OnDblclkProblemlist(line));  // sides, cells, headings and bad lines do nothing
    }
    EXPECT_EQ(Values(scene->brush_selection), std::vector<int>{1});
    EXPECT_EQ(controller.GetEditorState(), ES_PAN);

    EXPECT_TRUE(dlg.OnDblclkProblemlist(0));
    EXPECT_EQ(Values(scene->brush_selection), std::vector<int>{0});
    EXPECT_EQ(portal->is_selected, 1);
    EXPECT_EQ(other->is_selected, 0);
    EXPECT_EQ(controller.GetEditorState(), 3u);
    EXPECT_EQ(controller.old_editor_state, ES_PAN);

    EXPECT_TRUE(dlg.OnDblclkProblemlist(3));  // the eye
    EXPECT_EQ(Values(scene->entity_selection), std::vector<int>{scene->GetEntityIndex(eye)});
    EXPECT_TRUE(dlg.OnDblclkProblemlist(6));  // the wrong entity
    EXPECT_EQ(Values(scene->entity_selection), std::vector<int>{scene->GetEntityIndex(wrong)});

    // The entity was deleted since: nothing is selected, but the state still changes.
    scene->DeleteEntity(scene->GetEntityIndex(wrong));
    controller.SetEditorState(ES_PAN);
    EXPECT_TRUE(dlg.OnDblclkProblemlist(6));
    EXPECT_EQ(scene->entity_selection.GetItemCount(), 0);
    EXPECT_EQ(controller.GetEditorState(), 3u);
}

TEST_F(ProblemSolverTest, TheBatchRunListsTheTreeIndentedByDepth)
{
    solver.AddPortalInfo(7, 0, 2, 100);
    std::FILE* out = std::tmpfile();
    {
        TextProblemsHost text(out);
        EXPECT_EQ(solver.ShowProblems(), 1);
    }
    EXPECT_EQ(solver.ShowProblems(), 1);  // the text host is gone: the capturing host is back
    EXPECT_EQ(host.shown.size(), 1u);
    std::string written;
    std::rewind(out);
    for (int c; (c = std::fgetc(out)) != EOF;) written += static_cast<char>(c);
    std::fclose(out);
    EXPECT_EQ(written, "Problem solver:\n  Portal #7 - [N]\n    Side 1\n      Cell #2\n        Eye #100\n    Side 2\n");
}

}  // namespace
