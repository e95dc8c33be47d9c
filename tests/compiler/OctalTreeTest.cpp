// The octal tree: its root cube, when leaves split, which brushes the leaves list, the cap on its size, and
// the walk along a segment, checked against every leaf's box.

#include "compiler/ProgressDlg.h"
#include "compiler/SceneOfBoxes.h"
#include "platform/DialogHost.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using brush_test::ExpectNear;

class OctalTreeTest : public SceneOfBoxesTest {
protected:
    // Small boxes around `centre`, each touching every octant of a leaf centred there.
    void AddBoxesAround(_D3DVECTOR centre, int count)
    {
        for (int i = 0; i < count; i++) AddBox(centre - _D3DVECTOR{1, 1, 1}, centre + _D3DVECTOR{1, 1, 1});
    }
    std::vector<int> LeavesOf(uint32_t type)
    {
        std::vector<int> found;
        for (int i = 0; i < compiler.GetOctalLeafCount(); i++)
            if (compiler.GetOctalLeaf(i)->type == type) found.push_back(i);
        return found;
    }
    std::vector<int> Trace(_D3DVECTOR start, _D3DVECTOR end)
    {
        Selection* s = compiler.TraceOctalTree(start, end);
        return std::vector<int>(s->list, s->list + s->count);
    }
    bool AnyLeafLists(int brush)
    {
        for (int i = 0; i < compiler.GetOctalLeafCount(); i++) {
            const std::vector<int32_t>& l = compiler.GetOctalLeaf(i)->brush_list;
            if (std::find(l.begin(), l.end(), brush) != l.end()) return true;
        }
        return false;
    }
};

TEST_F(OctalTreeTest, ALevelInsideAHundredUnitBoxGetsA164UnitCubeSplitOnceIntoEightTerminalLeaves)
{
    CProgressDlg dlg;
    AddBox({0, 0, 0}, {100, 100, 100});
    AddBoxesAround({50, 50, 50}, 20);
    compiler.BuildOctalTree();

    ASSERT_EQ(compiler.GetOctalLeafCount(), 9);
    const OCTAL_LEAF& root = *compiler.GetOctalLeaf(0);
    EXPECT_EQ(root.type, OCTAL_NODE);
    ExpectNear(root.min, {-32, -32, -32});
    ExpectNear(root.max, {132, 132, 132});
    EXPECT_FLOAT_EQ(root.size, 164.0f);
    ExpectNear(root.half, {50, 50, 50});
    EXPECT_EQ(root.parent, -1);
    EXPECT_TRUE(root.brush_list.empty());
    // clang-format off
    const _D3DVECTOR want_min[8] = {{-32, 50, 50}, {50, 50, 50}, {50, 50, -32}, {-32, 50, -32},
                                    {-32, -32, 50}, {50, -32, 50}, {50, -32, -32}, {-32, -32, -32}};
    // clang-format on
    for (int k = 0; k < 8; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(root.child[k], k + 1);
        const OCTAL_LEAF& child = *compiler.GetOctalLeaf(k + 1);
        EXPECT_EQ(child.type, OCTAL_TERMINAL);
        EXPECT_EQ(child.parent, 0);
        EXPECT_FLOAT_EQ(child.size, 82.0f);
        ExpectNear(child.min, want_min[k]);
        ExpectNear(child.max, want_min[k] + _D3DVECTOR{82, 82, 82});
        EXPECT_EQ(child.brush_list.size(), 21u);  // the outer box's faces reach every octant too
    }
    EXPECT_EQ(dlg.GetText(), "9 Nodes\r\n0 Empty\r\n8 Terminal\r\n\r\n");
}

TEST_F(OctalTreeTest, ALeafSplitsOnlyWhenWiderThan128AndTouchedByMoreThan16Brushes)
{
    struct Case {
        const char* name;
        float cube;  // side of the root cube
        int brushes;
        bool children_split;
    };
    const Case cases[] = {
        {"children exactly 128 wide with 40 brushes", 256, 40, false},
        {"children 200 wide with 16 brushes", 400, 16, false},
        {"children 200 wide with 17 brushes", 400, 17, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (scene.GetBrushCount() > 0) scene.DeleteBrush(0);
        while (scene.GetEntityCount() > 0) scene.DeleteEntity(0);
        // Two entities span the level; the brushes all sit at its centre.
        const float side = c.cube - 64;
        AddEntity({0, 0, 0});
        AddEntity({side, side, side});
        AddBoxesAround({side / 2, side / 2, side / 2}, c.brushes);
        compiler.BuildOctalTree();

        const OCTAL_LEAF& root = *compiler.GetOctalLeaf(0);
        EXPECT_FLOAT_EQ(root.size, c.cube);
        for (int k = 0; k < 8; k++) {
            const OCTAL_LEAF& child = *compiler.GetOctalLeaf(root.child[k]);
            EXPECT_FLOAT_EQ(child.size, c.cube / 2);
            EXPECT_EQ(child.type, c.children_split ? OCTAL_NODE : OCTAL_TERMINAL);
            EXPECT_EQ(child.brush_list.size(), c.children_split ? 0u : size_t(c.brushes));
        }
        EXPECT_EQ(compiler.GetOctalLeafCount(), c.children_split ? 1 + 8 * 9 : 9);
    }
}

TEST_F(OctalTreeTest, TheRootBoxBecomesACubeByWideningItsShorterSidesAtBothEnds)
{
    struct Case {
        const char* name;
        _D3DVECTOR lo, hi;  // the level's extent
        _D3DVECTOR cube_lo, cube_hi;
        float size;
    };
    // clang-format off
    const Case cases[] = {
        {"two equal horizontal sides, the height widened", {0, 0, 0}, {300, 100, 300},
         {-32, -132, -32}, {332, 232, 332}, 364},
        {"x the longest", {0, 0, 0}, {500, 100, 200}, {-32, -232, -182}, {532, 332, 382}, 564},
        {"z the longest keeps the x extent as the size", {0, 0, 0}, {100, 200, 500},
         {-232, -182, -32}, {332, 382, 532}, 164},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (scene.GetEntityCount() > 0) scene.DeleteEntity(0);
        AddEntity(c.lo);
        AddEntity(c.hi);
        compiler.BuildOctalTree();
        const OCTAL_LEAF& root = *compiler.GetOctalLeaf(0);
        ExpectNear(root.min, c.cube_lo);
        ExpectNear(root.max, c.cube_hi);
        EXPECT_FLOAT_EQ(root.size, c.size);
        ExpectNear(root.half, c.cube_lo + _D3DVECTOR{c.size / 2, c.size / 2, c.size / 2});
    }
}

TEST_F(OctalTreeTest, PortalsOccludersTriggersAndEnvironmentBrushesAreInNoLeaf)
{
    Brush* wall = AddBox({0, 0, 0}, {100, 100, 10});
    Brush* trigger = AddBox({10, 10, 20}, {40, 40, 50});
    Brush* lower_case_trigger = AddBox({50, 10, 20}, {80, 40, 50});
    Brush* door = AddBox({10, 50, 20}, {40, 80, 50});
    Brush* sky = AddBox({-5000, -5000, -5000}, {5000, 5000, 5000}, BRUSH_PROP_ENVIRONMENT);
    Brush* portal = AddBox({0, 0, 60}, {100, 100, 62}, 0, BRUSH_PORTAL);
    Brush* occluder = AddBox({0, 0, 200}, {100, 100, 210}, 0, BRUSH_OCCLUDER);
    Link(*trigger, *AddEntity({25, 25, 35}, "BOX_TRIGGER"));
    Link(*lower_case_trigger, *AddEntity({65, 25, 35}, "box_trigger"));
    Link(*door, *AddEntity({25, 65, 35}, "BASIC_DOOR"));
    compiler.BuildOctalTree();

    // The environment brush does not widen the cube; the occluder does.
    const OCTAL_LEAF& root = *compiler.GetOctalLeaf(0);
    ExpectNear(root.min, {-87, -87, -32});
    ExpectNear(root.max, {187, 187, 242});
    EXPECT_TRUE(AnyLeafLists(wall->index));
    EXPECT_TRUE(AnyLeafLists(lower_case_trigger->index));  // the type must match exactly
    EXPECT_TRUE(AnyLeafLists(door->index));
    EXPECT_FALSE(AnyLeafLists(trigger->index));
    EXPECT_FALSE(AnyLeafLists(sky->index));
    EXPECT_FALSE(AnyLeafLists(portal->index));
    EXPECT_FALSE(AnyLeafLists(occluder->index));

    // A ray through the trigger volume alone meets no leaf that lists it.
    for (int leaf : Trace({25, 25, 25}, {25, 25, 45})) {
        const std::vector<int32_t>& l = compiler.GetOctalLeaf(leaf)->brush_list;
        EXPECT_EQ(std::find(l.begin(), l.end(), trigger->index), l.end());
    }
}

TEST_F(OctalTreeTest, SegmentsEndingOutsideTheCubeFindNothingAndSegmentsInsideOneLeafFindIt)
{
    AddBox({0, 0, 0}, {100, 100, 100});
    AddBoxesAround({50, 50, 50}, 20);
    compiler.BuildOctalTree();
    const int leaf_high = compiler.GetOctalLeaf(0)->child[1];  // x, y and z above the centre

    EXPECT_TRUE(Trace({-20, 50, 50}, {500, 50, 50}).empty());                    // crosses every brush
    EXPECT_EQ(Trace({500, 50, 50}, {60, 60, 60}), std::vector<int>{leaf_high});  // the start is not tested
    EXPECT_EQ(Trace({60, 60, 60}, {120, 120, 120}), std::vector<int>{leaf_high});
    EXPECT_EQ(Trace({70, 70, 70}, {70, 70, 70}), std::vector<int>{leaf_high});
    const std::vector<int> across = Trace({10, 60, 60}, {90, 60, 60});
    EXPECT_EQ(across, (std::vector<int>{compiler.GetOctalLeaf(0)->child[0], leaf_high}));
    // The result is the compiler's one list, overwritten by the next walk.
    _D3DVECTOR a = {10, 60, 60}, b = {90, 60, 60}, c = {60, 60, 60};
    Selection* first = compiler.TraceOctalTree(a, b);
    EXPECT_EQ(compiler.TraceOctalTree(c, c), first);
    EXPECT_EQ(first->GetItemCount(), 1);
}

// The leaf holding p, found by scanning every leaf that is no node; boxes hold their lower faces and leave
// their upper ones to the next leaf, except on the root's upper faces.
int ScanForLeaf(WorldSubdivide& tree, const _D3DVECTOR& p)
{
    const OCTAL_LEAF& root = *tree.GetOctalLeaf(0);
    for (int i = 0; i < tree.GetOctalLeafCount(); i++) {
        const OCTAL_LEAF& leaf = *tree.GetOctalLeaf(i);
        if (leaf.type == OCTAL_NODE) continue;
        bool inside = true;
        for (int a = 0; a < 3 && inside; a++)
            inside = leaf.min[a] <= p[a] && (p[a] < leaf.max[a] || (p[a] == leaf.max[a] && p[a] == root.max[a]));
        if (inside) return i;
    }
    return -1;
}

// The parameter range in which the segment s + d * t, 0 <= t <= 1, lies in the box grown by `grow`; empty
// (first > second) when it misses it.
std::pair<float, float> SegmentInBox(const OCTAL_LEAF& box, const _D3DVECTOR& s, const _D3DVECTOR& d, float grow)
{
    float t0 = 0.0f, t1 = 1.0f;
    for (int a = 0; a < 3; a++) {
        const float lo = box.min[a] - grow, hi = box.max[a] + grow;
        if (d[a] == 0.0f) {
            if (s[a] < lo || s[a] > hi) return {1.0f, 0.0f};
            continue;
        }
        float ta = (lo - s[a]) / d[a], tb = (hi - s[a]) / d[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    return {t0, t1};
}

class RandomLevelTest : public OctalTreeTest {
protected:
    void BuildRandomLevel(std::mt19937& rng, int boxes)
    {
        std::uniform_real_distribution<float> place(0.0f, 600.0f), extent(5.0f, 100.0f);
        for (int i = 0; i < boxes; i++) {
            const _D3DVECTOR lo = {place(rng), place(rng), place(rng)};
            AddBox(lo, lo + _D3DVECTOR{extent(rng), extent(rng), extent(rng)});
        }
        // x is the longest side, so the leaves cut the cube into exact halves.
        AddEntity({-100, 300, 300});
        AddEntity({700, 300, 300});
        compiler.BuildOctalTree();
    }
};

TEST_F(RandomLevelTest, EveryLeafListsExactlyTheBrushesThatTouchItAndSplitsByTheRule)
{
    ScriptedDialogHost prompts;
    std::mt19937 rng(4357);
    BuildRandomLevel(rng, 400);
    ASSERT_GT(compiler.GetOctalLeafCount(), 150);
    EXPECT_TRUE(prompts.asked.empty());
    int terminal = 0;
    for (int i = 0; i < compiler.GetOctalLeafCount(); i++) {
        SCOPED_TRACE(i);
        OCTAL_LEAF& leaf = *compiler.GetOctalLeaf(i);
        if (leaf.type == OCTAL_NODE) {
            EXPECT_TRUE(leaf.brush_list.empty());
            EXPECT_EQ(leaf.child[0], i + 1);  // depth-first numbering
            for (int k = 0; k < 8; k++) {
                ASSERT_GT(leaf.child[k], i);
                ASSERT_LT(leaf.child[k], compiler.GetOctalLeafCount());
                EXPECT_EQ(compiler.GetOctalLeaf(leaf.child[k])->parent, i);
            }
            continue;
        }
        std::vector<int32_t> touching;
        for (int b = 0; b < scene.GetBrushCount(); b++)
            if (scene.GetBrush(b)->IsInVoxel(leaf.min, leaf.max)) touching.push_back(b);
        EXPECT_EQ(leaf.brush_list, touching);
        EXPECT_EQ(leaf.type, touching.empty() ? OCTAL_EMPTY : OCTAL_TERMINAL);
        if (leaf.type == OCTAL_TERMINAL) {
            terminal++;
            EXPECT_FALSE(leaf.size > 128.0f && leaf.brush_list.size() > 16);
        }
    }
    EXPECT_GT(terminal, 100);
}

TEST_F(RandomLevelTest, TheWalkMeetsEveryLeafTheSegmentPassesThroughInOrderAndNoOther)
{
    std::mt19937 rng(20261219);
    BuildRandomLevel(rng, 400);
    std::uniform_real_distribution<float> inside(-60.0f, 690.0f);
    std::uniform_int_distribution<int> shape(0, 4);
    int listed = 0, near_corners = 0;
    for (int ray = 0; ray < 4000; ray++) {
        _D3DVECTOR s = {inside(rng), inside(rng), inside(rng)}, e = {inside(rng), inside(rng), inside(rng)};
        // A fifth each: free, along a plane, along an axis, ending outside the cube, and short segments
        // across the corner of a leaf's box, where a step beyond the exit face cuts across a neighbour.
        const int kind = shape(rng);
        if (kind == 1) e.y = s.y;
        if (kind == 2) e.y = s.y, e.z = s.z;
        if (kind == 3) e.z = 5000.0f;
        if (kind == 4) {
            const int pick = ScanForLeaf(compiler, s);
            const OCTAL_LEAF& box = *compiler.GetOctalLeaf(pick);
            std::uniform_real_distribution<float> off(-0.6f, 0.6f), along(-3.0f, 3.0f);
            const _D3DVECTOR corner = {box.max.x + off(rng), box.max.y + off(rng), box.min.z + off(rng)};
            const _D3DVECTOR d = {along(rng), along(rng), along(rng)};
            s = corner - d, e = corner + d;
        }
        SCOPED_TRACE(::testing::Message() << "ray " << ray << " kind " << kind);

        const std::vector<int> got = Trace(s, e);
        std::set<int> unique(got.begin(), got.end());
        ASSERT_EQ(unique.size(), got.size()) << "each leaf once";
        // A segment ending outside the root cube finds nothing (corner segments at the cube's faces too).
        const OCTAL_LEAF& root = *compiler.GetOctalLeaf(0);
        bool end_outside = false;
        for (int a = 0; a < 3; a++) end_outside = end_outside || e[a] < root.min[a] || e[a] > root.max[a];
        EXPECT_TRUE(end_outside || kind != 3);
        if (end_outside) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        listed += int(got.size());

        // Every terminal leaf whose box holds a piece of the segment longer than rounding is met ...
        const _D3DVECTOR d = e - s;
        const float length = Magnitude(d);
        for (int i = 0; i < compiler.GetOctalLeafCount(); i++) {
            const OCTAL_LEAF& leaf = *compiler.GetOctalLeaf(i);
            if (leaf.type != OCTAL_TERMINAL) continue;
            const auto [t0, t1] = SegmentInBox(leaf, s, d, 0.0f);
            if ((t1 - t0) * length > 0.01f) {
                EXPECT_TRUE(unique.count(i)) << "leaf " << i << " passed for " << (t1 - t0) * length << " units";
                near_corners += kind == 4 && (t1 - t0) * length < 1.0f;
            }
        }
        // ... and each leaf met holds a point of the segment, in the order the segment enters them.
        float last_entry = -1.0f;
        for (int leaf : got) {
            ASSERT_EQ(compiler.GetOctalLeaf(leaf)->type, OCTAL_TERMINAL);
            const auto [t0, t1] = SegmentInBox(*compiler.GetOctalLeaf(leaf), s, d, 1e-3f);
            EXPECT_LE(t0, t1);
            EXPECT_GE(t0, last_entry - 1e-4f);
            last_entry = t0;
        }
        const int start_leaf = ScanForLeaf(compiler, s);
        if (start_leaf >= 0 && compiler.GetOctalLeaf(start_leaf)->type == OCTAL_TERMINAL) {
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got.front(), start_leaf);
        }
    }
    EXPECT_GT(listed, 6000);       // the walks cross several leaves each
    EXPECT_GT(near_corners, 100);  // and often cut a leaf's corner by less than a unit
}

TEST_F(OctalTreeTest, ASegmentCuttingAcrossTheCornerOfALeafMeetsThatLeaf)
{
    AddBox({0, 0, 0}, {100, 100, 100});
    AddBoxesAround({50, 50, 50}, 20);
    compiler.BuildOctalTree();
    const OCTAL_LEAF& root = *compiler.GetOctalLeaf(0);
    // At z = 60 the segment crosses x = 50 at y = 49.5 and y = 50 at x = 50.5: it passes through the leaf
    // of high x and low y for 0.7 units, less than a step of one unit beyond the first leaf's exit face.
    EXPECT_EQ(Trace({40, 39.5f, 60}, {60, 59.5f, 60}), (std::vector<int>{root.child[4], root.child[5], root.child[1]}));
    // Backwards the same leaves come in the other order.
    EXPECT_EQ(Trace({60, 59.5f, 60}, {40, 39.5f, 60}), (std::vector<int>{root.child[1], root.child[5], root.child[4]}));
    // A start that is no number, or infinitely far, gives no segment to walk.
    EXPECT_TRUE(Trace({NAN, 60, 60}, {60, 60, 60}).empty());
    EXPECT_TRUE(Trace({-INFINITY, 60, 60}, {60, 60, 60}).empty());
    // Along the centre plane x = 50 the segment keeps to the high side, where a point on the plane belongs.
    EXPECT_EQ(Trace({50, 60, 60}, {50, 60, 40}), (std::vector<int>{root.child[1], root.child[2]}));
}

TEST_F(OctalTreeTest, AFullTreeStopsSplittingWithOneMessageAndKeepsEveryChildItPromised)
{
    ScriptedDialogHost prompts;
    // Seventeen floors over a 32,704-unit square split every leaf they touch down to 128 units, which would
    // take far more leaves than the tree may hold.
    const float side = 32768.0f - 64.0f;
    for (int i = 0; i < 17; i++) AddBox({0, 0, 0}, {side, 1, side}, 0, BRUSH_RECTANGLE);
    compiler.BuildOctalTree();

    const int count = compiler.GetOctalLeafCount();
    EXPECT_LE(count, WorldSubdivide::MAX_OCTAL_TREE_SIZE);
    EXPECT_GT(count, WorldSubdivide::MAX_OCTAL_TREE_SIZE - 8 * 8);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].caption, "Catastrophic failure");
    EXPECT_EQ(prompts.asked[0].text, "Octall tree size has exceeded!!!!");
    int cut = 0;
    for (int i = 0; i < count; i++) {
        const OCTAL_LEAF& leaf = *compiler.GetOctalLeaf(i);
        if (leaf.type == OCTAL_NODE)
            for (int k = 0; k < 8; k++) {
                ASSERT_LT(leaf.child[k], count);
                ASSERT_EQ(compiler.GetOctalLeaf(leaf.child[k])->parent, i);
            }
        if (leaf.type == OCTAL_TERMINAL && leaf.size > 128.0f) cut++;
    }
    EXPECT_GT(cut, 0);
    // The walk still finds its way through the cut tree.
    EXPECT_FALSE(Trace({10, 0.5f, 10}, {side - 10, 0.5f, side - 10}).empty());
}

}  // namespace
