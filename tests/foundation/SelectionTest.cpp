/*
 * Checks that the two views a Selection gives of its contents stay in step: the ordered list read
 * by index, and TestItem, which turns a value into its position or -1. Edits that remove,
 * renumber, sort or clear change positions or values, so the tests compare the list and then look
 * values up, including ones that must be gone. AddItem ignores a value already present, while
 * AddItemMulti keeps repeats.
 */
#include "foundation/Selection.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Reads the list by index alone, so order and repeats show up even where the lookup would hide
// them.
std::vector<int> Values(const Selection& s)
{
    std::vector<int> out;
    for (int i = 0; i < s.GetItemCount(); ++i) out.push_back(s.GetItem(i));
    return out;
}

// Every value must be found at a position that holds it; for unique values that is its own position.
void ExpectHashAgreesWithList(const Selection& s)
{
    for (int i = 0; i < s.GetItemCount(); ++i) {
        const int at = s.TestItem(s.GetItem(i));
        // Stops this helper before a -1 could be used as an index in the next line.
        ASSERT_GE(at, 0) << "value " << s.GetItem(i);
        EXPECT_EQ(s.GetItem(at), s.GetItem(i));
    }
}

// Repeated values collapse here because AddItem skips them; tests that need duplicates call
// AddItemMulti themselves.
Selection Of(std::initializer_list<int> values)
{
    Selection s;
    for (int v : values) s.AddItem(v);
    return s;
}

TEST(SelectionTest, EditsKeepOrderAndPositions)
{
    // Reindexing from 5 lowers the values above 5 by one, so 3, 6, 9 become 3, 5, 8 and looking up
    // 9 must fail. 5 and 1029 lie 1024 apart and stand for two values in one bucket: removing
    // either must leave the other findable. After two multi adds of 7 the lookup gives the later
    // position, 1.
    struct Case {
        const char* name;
        std::function<void(Selection&)> edit;
        std::vector<int> want;
        std::vector<std::pair<int, int>> positions;  // value, TestItem
    };
    // clang-format off
    const Case CASES[] = {
        {"add twice keeps one",     [](Selection& s) { s.AddItem(7); s.AddItem(7); },
         {7}, {{7, 0}}},
        {"multi add keeps both",    [](Selection& s) { s.AddItemMulti(7); s.AddItemMulti(7); },
         {7, 7}, {{7, 1}}},
        {"remove the first",        [](Selection& s) { s.AddItem(4); s.AddItem(9); s.AddItem(2); s.RemoveIndex(0); },
         {9, 2}, {{9, 0}, {2, 1}, {4, -1}}},
        {"remove the last",         [](Selection& s) { s.AddItem(4); s.AddItem(9); s.RemoveIndex(1); },
         {4}, {{4, 0}, {9, -1}}},
        {"reindex above 5",         [](Selection& s) { s.AddItem(3); s.AddItem(6); s.AddItem(9); s.ReindexFrom(5); },
         {3, 5, 8}, {{3, 0}, {5, 1}, {8, 2}, {9, -1}, {6, -1}}},
        {"shared bucket removal",   [](Selection& s) { s.AddItem(5); s.AddItem(1029); s.RemoveIndex(0); },
         {1029}, {{1029, 0}, {5, -1}}},
        {"shared bucket, other",    [](Selection& s) { s.AddItem(5); s.AddItem(1029); s.RemoveIndex(1); },
         {5}, {{5, 0}, {1029, -1}}},
        {"remove item by value",    [](Selection& s) { s.AddItem(1); s.AddItem(2); s.AddItem(3); s.RemoveItem(2); },
         {1, 3}, {{1, 0}, {3, 1}, {2, -1}}},
        {"remove an absent value",  [](Selection& s) { s.AddItem(1); s.RemoveItem(2); },
         {1}, {{1, 0}}},
        {"sort",                    [](Selection& s) { s.AddItem(8); s.AddItem(-1); s.AddItem(3); s.Sort(); },
         {-1, 3, 8}, {{-1, 0}, {3, 1}, {8, 2}}},
        {"clear",                   [](Selection& s) { s.AddItem(8); s.ClearList(); s.AddItem(2); },
         {2}, {{2, 0}, {8, -1}}},
        {"clear count",             [](Selection& s) { s.AddItem(8); s.ClearListCount(); s.AddItem(2); },
         {2}, {{2, 0}, {8, -1}}},
    };
    // clang-format on
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Selection s;
        c.edit(s);
        EXPECT_EQ(Values(s), c.want);
        // Pairs with -1 catch stale lookup entries, which the list comparison above cannot see.
        for (const auto& [value, position] : c.positions) EXPECT_EQ(s.TestItem(value), position) << value;
    }
}

TEST(SelectionTest, ReindexWithNothingAboveChangesNothing)
{
    Selection s = Of({1, 2, 3});
    // The limit itself is not lowered: 3 is not above 3.
    s.ReindexFrom(3);
    s.ReindexFrom(10);
    EXPECT_EQ(Values(s), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(s.TestItem(3), 2);
    s.ReindexFrom(-1);  // everything is above -1
    EXPECT_EQ(Values(s), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(s.TestItem(0), 0);
    // The old 3 is now 2, so its former value must no longer be found.
    EXPECT_EQ(s.TestItem(3), -1);
}

TEST(SelectionTest, DeletingAnObjectRenumbersLikeTheScene)
{
    // Objects 0..9, selected in the order 7, 2, 9, 4; object 4 is deleted from the owner's array.
    Selection s = Of({7, 2, 9, 4});
    // The removal has to come before the renumbering. ReindexFrom(4) leaves a 4 as it is, and that
    // number would then mean the object that used to be 5. With 4 gone, 7 becomes 6, 9 becomes 8
    // and 2 stays.
    s.RemoveIndex(s.TestItem(4));
    s.ReindexFrom(4);
    EXPECT_EQ(Values(s), (std::vector<int>{6, 2, 8}));
    ExpectHashAgreesWithList(s);
    EXPECT_EQ(s.TestItem(7), -1);
    EXPECT_EQ(s.TestItem(9), -1);
}

TEST(SelectionTest, AssignmentDropsDuplicatesAndSurvivesSelfAssignment)
{
    Selection twice;
    twice.AddItemMulti(1);
    twice.AddItemMulti(1);
    Selection copy = Of({5, 6});
    // The old contents 5 and 6 are replaced, and the pair of ones arrives as a single 1 at
    // position 0. The copy constructor below follows the same rule.
    copy = twice;
    EXPECT_EQ(Values(copy), std::vector<int>{1});
    EXPECT_EQ(copy.TestItem(1), 0);
    const Selection constructed(twice);
    EXPECT_EQ(Values(constructed), std::vector<int>{1});

    Selection s = Of({3, 1, 2});
    Selection& same = s;
    // Source and target are one object, so emptying the target before reading the source would
    // lose the values.
    s = same;
    EXPECT_EQ(Values(s), (std::vector<int>{3, 1, 2}));
    ExpectHashAgreesWithList(s);
}

TEST(SelectionTest, RemovingOneOfTwoDuplicatesKeepsTheOtherFindable)
{
    Selection s;
    s.AddItemMulti(7);
    s.AddItemMulti(3);
    s.AddItemMulti(7);
    s.RemoveIndex(0);  // the hash pointed at the later 7, which moves down
    EXPECT_EQ(Values(s), (std::vector<int>{3, 7}));
    // The list 7, 3, 7 has become 3, 7, so the lookup for 7 must move from 2 to 1.
    EXPECT_EQ(s.TestItem(7), 1);
    EXPECT_EQ(s.TestItem(3), 0);
}

TEST(SelectionTest, StaticListTakesAnnouncedValuesAndDropsTheRest)
{
    Selection s = Of({40, 41});
    // Announces room for three values and empties the list, so the earlier 40 and 41 are gone.
    s.CreateStaticList(3);
    EXPECT_EQ(s.GetItemCount(), 0);
    // The fourth value exceeds the announced three and is dropped without disturbing the others.
    for (int v : {10, 20, 30, 40}) s.AddItemStatic(v);
    EXPECT_EQ(Values(s), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(s.TestItem(20), 1);
    EXPECT_EQ(s.TestItem(41), -1);
    s.DestroyStaticList();
    EXPECT_EQ(s.GetItemCount(), 0);
    // Once the static list is destroyed, the object takes ordinary additions again.
    s.AddItem(5);
    EXPECT_EQ(Values(s), std::vector<int>{5});
}

TEST(SelectionTest, LargeSelectionsKeepEveryPosition)
{
    Selection s;
    // 7919 shares no factor with 5000, so no value repeats and AddItem skips none. The order
    // starts 0, 2919, 838, which keeps value and position apart.
    for (int i = 0; i < 5000; ++i) s.AddItem((i * 7919) % 5000);  // a permutation of 0..4999
    ASSERT_EQ(s.GetItemCount(), 5000);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(s.TestItem((i * 7919) % 5000), i);
    EXPECT_EQ(s.GetListPtr(), s.list);
    EXPECT_EQ(s.list[0], 0);
}

}  // namespace
