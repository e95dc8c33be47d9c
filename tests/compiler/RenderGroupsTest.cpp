// Render groups: voxel groups of small brushes, groups of their own for large or marked brushes, groups of
// brushes seen from several cells and of Environment brushes, and the group number each brush records.

#include "compiler/SceneOfBoxes.h"
#include "platform/DialogHost.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using Groups = std::vector<std::vector<int32_t>>;

// Tests name brushes by index, which counts on the scene numbering them in the order of the Cube
// calls. The cells are written by hand, so no subdivision has to run first.
class RenderGroupsTest : public SceneOfBoxesTest {
protected:
    // Cells listing the given brush indices; the group tables start empty.
    void SetCells(const std::vector<std::vector<int32_t>>& lists)
    {
        // Fresh CELLs also drop the render_group_list of an earlier call, which a test that sets
        // its cells once per case depends on.
        compiler.cell.assign(lists.size(), CELL{});
        for (size_t c = 0; c < lists.size(); c++) compiler.cell[c].objects = lists[c];
        compiler.render_group.clear();
    }
    // The stages of a compile with subdivision, in their order.
    void GroupAllCells(bool create_render_groups = true)
    {
        compiler.settings.create_render_groups = create_render_groups ? 1 : 0;
        // The marks have to be set before any cell is grouped: a brush listed by two cells must
        // stay out of both cells' voxel groups and wait for CreateMultiCellRenderGroups.
        // AssignRenderGroups comes last because it reads the finished table.
        compiler.MarkMultiCellBrushes();
        for (int c = 0; c < compiler.GetCellCount(); c++) compiler.CreateRenderGroups(c);
        compiler.CreateMultiCellRenderGroups();
        compiler.CreateEnvironmentRenderGroups();
        compiler.AssignRenderGroups(true);
    }
    Brush* Cube(_D3DVECTOR lo, float edge, uint32_t properties = 0)
    {
        return AddBox(lo, lo + _D3DVECTOR{edge, edge, edge}, properties);
    }
};

TEST_F(RenderGroupsTest, WithoutGroupingEveryBrushOfACellIsAGroupOfItsOwnInTheCellsOrder)
{
    // The three cubes span only 50 units, so with grouping on they would share one voxel. Three
    // groups therefore show that the setting took effect.
    for (int i = 0; i < 3; i++) Cube({float(i) * 20, 0, 0}, 10);
    // The list order differs from the index order on purpose. Brush 2 comes first and records
    // group 0, brush 0 records group 1; groups numbered by brush index would fail.
    SetCells({{2, 0, 1}});
    GroupAllCells(false);
    EXPECT_EQ(compiler.render_group, (Groups{{2}, {0}, {1}}));
    EXPECT_EQ(compiler.cell[0].render_group_list, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(scene.GetBrush(2)->render_group, 0);
    EXPECT_EQ(scene.GetBrush(0)->render_group, 1);
    for (int i = 0; i < 3; i++) EXPECT_EQ(scene.GetBrush(i)->separated, 1);
}

TEST_F(RenderGroupsTest, LargeAndMarkedBrushesGetGroupsOfTheirOwnAndSmallOnesShareTheirVoxel)
{
    struct Case {
        const char* name;
        float edge;
        uint32_t properties;
        bool own_group;
    };
    const Case cases[] = {
        {"edge 300: 300 x sqrt 3 = 519.6 passes 512", 300, 0, true},
        {"edge 295: 510.9 stays below 512", 295, 0, false},
        {"destroyable", 10, BRUSH_PROP_DESTROYABLE, true},
        {"always visible", 10, BRUSH_PROP_ALWAYS_VISIBLE, true},
        {"crosses portals", 10, BRUSH_PROP_CROSS_PORTALS, true},
        {"see through", 10, BRUSH_PROP_SEE_THROUGH, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (scene.GetBrushCount() > 0) scene.DeleteBrush(0);
        // Brush 0 is always a plain small cube in the same corner, so brush 1 joins its group
        // unless something sets it aside. Even the 295 case is one voxel: 295 x sqrt 3 = 510.9,
        // and 510.9 / 256 cut to a whole number is 1.
        Cube({0, 0, 0}, 10);
        Cube({0, 0, 0}, c.edge, c.properties);
        SetCells({{0, 1}});
        GroupAllCells();
        const Groups want = c.own_group ? Groups{{0}, {1}} : Groups{{0, 1}};
        EXPECT_EQ(compiler.render_group, want);
        // The two marks exclude each other: a brush with a group of its own is separated, one
        // grouped through a voxel is assigned_to_render_group.
        EXPECT_EQ(scene.GetBrush(1)->separated, c.own_group ? 1 : 0);
        EXPECT_EQ(scene.GetBrush(1)->assigned_to_render_group, c.own_group ? 0 : 1);
    }
}

TEST_F(RenderGroupsTest, ACellAHundredUnitsWideIsOneVoxelSoItsSmallBrushesFormOneGroup)
{
    // The cubes reach from 0 to 100 on x and z. By the formula in PlainVoxelGroups the span is 100
    // x sqrt 3 = 173.2, less than one voxel of 256, and the count is raised from 0 to 1.
    Cube({0, 0, 0}, 10);
    Cube({90, 90, 90}, 10);
    Cube({45, 0, 90}, 10);
    SetCells({{0, 1, 2}});
    GroupAllCells();
    EXPECT_EQ(compiler.render_group, (Groups{{0, 1, 2}}));
    EXPECT_EQ(compiler.cell[0].render_group_list, (std::vector<int32_t>{0}));
}

TEST_F(RenderGroupsTest, ABrushOfSeveralCellsHasOneGroupThatEachOfThemListsAndEnvironmentGroupsNone)
{
    Cube({0, 0, 0}, 10);                            // 0: cell 0
    Cube({2000, 0, 0}, 10);                         // 1: cell 3
    Cube({1000, 0, 0}, 10);                         // 2: seen from cells 0 and 3
    Cube({0, 0, 0}, 5000, BRUSH_PROP_ENVIRONMENT);  // 3: the sky
    // Brush 3 is in no cell's list; its group can only come from the Environment stage. Brush 2 is
    // in two lists, which is what makes it multi_cell.
    SetCells({{0, 2}, {}, {}, {2, 1}});
    GroupAllCells();

    EXPECT_EQ(scene.GetBrush(2)->multi_cell, 1);
    EXPECT_EQ(scene.GetBrush(0)->multi_cell, 0);
    // Cell 0's voxel group, cell 3's, then the shared brush, then the sky.
    EXPECT_EQ(compiler.render_group, (Groups{{0}, {1}, {2}, {3}}));
    // Group 2 shows up in the lists of cells 0 and 3 but only once in the table, so the shared
    // brush is not duplicated.
    EXPECT_EQ(compiler.cell[0].render_group_list, (std::vector<int32_t>{0, 2}));
    EXPECT_TRUE(compiler.cell[1].render_group_list.empty());  // an empty cell has no groups
    EXPECT_TRUE(compiler.cell[2].render_group_list.empty());
    EXPECT_EQ(compiler.cell[3].render_group_list, (std::vector<int32_t>{1, 2}));
    const int want_group[] = {0, 1, 2, 3};
    for (int b = 0; b < 4; b++) EXPECT_EQ(scene.GetBrush(b)->render_group, want_group[b]);
}

TEST_F(RenderGroupsTest, EveryCompileSetsEachBrushGroupAfreshAndABrushInTwoGroupsIsReported)
{
    ScriptedDialogHost prompts;
    Cube({0, 0, 0}, 10);
    Cube({50, 0, 0}, 10);
    scene.GetBrush(1)->render_group = 7;  // left by an earlier compile

    // Without subdivision: the one cell, its groups and the Environment groups, no duplicate message.
    SetCells({{0}});
    compiler.settings.create_render_groups = 1;
    compiler.MarkMultiCellBrushes();
    compiler.CreateRenderGroups(0);
    compiler.CreateEnvironmentRenderGroups();
    compiler.AssignRenderGroups(false);
    EXPECT_EQ(scene.GetBrush(0)->render_group, 0);
    // Brush 1 is in no cell and so in no group. Its old 7 has to become -1, or it would point at a
    // group of another compile.
    EXPECT_EQ(scene.GetBrush(1)->render_group, -1);

    scene.GetBrush(1)->render_group = 7;
    // Brush 1 now sits in groups 0 and 1. The later group wins with either argument; the argument
    // only decides whether the duplicate is reported.
    compiler.render_group = {{0, 1}, {1}};
    compiler.AssignRenderGroups(false);
    EXPECT_EQ(scene.GetBrush(1)->render_group, 1);
    EXPECT_TRUE(prompts.asked.empty());
    compiler.AssignRenderGroups(true);
    EXPECT_EQ(scene.GetBrush(1)->render_group, 1);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].caption, "Error");
    EXPECT_EQ(prompts.asked[0].text, "Brush in multiple groups");
}

// The voxel walk written plainly: every voxel in order, offered every brush still free in the cell's order.
Groups PlainVoxelGroups(World& scene, const std::vector<int32_t>& objects)
{
    // The bounds start inverted so that the first corner replaces them. The list must hold at
    // least one brush, or they stay inverted.
    _D3DVECTOR lo = {1e6f, 1e6f, 1e6f}, hi = {-1e6f, -1e6f, -1e6f};
    for (int32_t b : objects)
        for (const _D3DVECTOR& c : scene.GetBrush(b)->bbox) {
            lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
            hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
        }
    int count[3];
    float step[3];
    for (int a = 0; a < 3; a++) {
        // The span is the extent times sqrt 3, so the voxels reach past the far side of the box.
        // An extent of 1500 gives 2598, which makes 10 voxels of 259.8 each. The compiler's groups
        // only match while it uses the same arithmetic.
        const float span = std::sqrt(3.0f * (hi[a] - lo[a]) * (hi[a] - lo[a]));
        count[a] = std::max(1, int(span / 256.0f));
        step[a] = span / float(count[a]);
    }
    // A brush that touches several voxels goes to the first one in the walk, z outermost and x
    // innermost. Changing the loop order would change both the groups and their numbers.
    std::vector<bool> taken(objects.size(), false);
    Groups groups;
    for (int z = 0; z < count[2]; z++)
        for (int y = 0; y < count[1]; y++)
            for (int x = 0; x < count[0]; x++) {
                _D3DVECTOR min = lo + _D3DVECTOR{float(x) * step[0], float(y) * step[1], float(z) * step[2]};
                _D3DVECTOR max = min + _D3DVECTOR{step[0], step[1], step[2]};
                std::vector<int32_t> group;
                for (size_t i = 0; i < objects.size(); i++)
                    if (!taken[i] && scene.GetBrush(objects[i])->IsInVoxel(min, max)) {
                        taken[i] = true;
                        group.push_back(objects[i]);
                    }
                // Empty voxels leave no entry, so a group's number is not its voxel's number.
                if (!group.empty()) groups.push_back(group);
            }
    return groups;
}

TEST_F(RenderGroupsTest, VoxelGroupsOfARandomCellAreThoseOfAPlainWalkOverEveryVoxel)
{
    std::mt19937 rng(4357);
    std::uniform_real_distribution<float> place(0.0f, 1500.0f), extent(2.0f, 250.0f);
    std::vector<int32_t> objects;
    for (int i = 0; i < 150; i++) {
        const _D3DVECTOR lo = {place(rng), place(rng), place(rng)};
        // Edges stay below 250, so the longest diagonal is 250 x sqrt 3 = 433, under the 512
        // limit. No brush gets a group of its own and the voxel walk alone decides the result.
        AddBox(lo, lo + _D3DVECTOR{extent(rng), extent(rng), extent(rng)});
        objects.push_back(i);
    }
    // Shuffling makes the cell's order differ from the brush indices, so the order inside each
    // group is tested too.
    std::shuffle(objects.begin(), objects.end(), rng);
    SetCells({objects});
    GroupAllCells();
    const Groups want = PlainVoxelGroups(scene, objects);
    // Guards against a comparison that passes trivially because everything fell into a few voxels.
    ASSERT_GT(want.size(), 20u);
    EXPECT_EQ(compiler.render_group, want);
}

}  // namespace
