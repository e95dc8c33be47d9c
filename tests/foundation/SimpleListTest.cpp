/*
 * Checks how an int list grows, guards its indexes, copies and reuses its storage, through public
 * calls alone. Most tests build a short list with ListOf, change it, and compare what Contents
 * reads back with a literal vector. Tests about storage compare GetListPtr before and after a
 * step, since a new address shows that the elements moved to another array. The tests share no
 * lists, so they can run in any order.
 */
#include "foundation/SimpleList.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Reads back through GetCount and Get, so comparing the result covers the number and order of
// elements but says nothing of capacity or of which array holds them.
std::vector<int> Contents(const SimpleList<int>& list)
{
    std::vector<int> out;
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.Get(i));
    return out;
}

// Adding one by one gives any non-empty list of up to 32 values the same first block of 32 slots,
// which the copy tests rely on. With no values the list never gets an array.
SimpleList<int> ListOf(std::initializer_list<int> values)
{
    SimpleList<int> list;
    for (int v : values) list.Add(v);
    return list;
}

TEST(SimpleListTest, AddGrowsByThirtyTwoAndKeepsEveryElementInOrder)
{
    SimpleList<int> list;
    EXPECT_EQ(list.GetListPtr(), nullptr);
    EXPECT_EQ(list.Add(100), 0);
    // Taken after the first add, because the pointer is still null before it.
    const int* first_array = list.GetListPtr();
    for (int i = 1; i < 32; ++i) EXPECT_EQ(list.Add(100 + i), i);
    EXPECT_EQ(list.GetListPtr(), first_array);  // 32 elements fit the first block

    EXPECT_EQ(list.Add(132), 32);
    EXPECT_NE(list.GetListPtr(), first_array);
    const int* second_array = list.GetListPtr();
    for (int i = 33; i < 64; ++i) list.Add(100 + i);
    EXPECT_EQ(list.GetListPtr(), second_array);  // the 33rd add made room for 64
    ASSERT_EQ(list.GetCount(), 64);
    // Covers both sides of the move: 100 to 131 were carried over from the first array, and 132 is
    // the value whose add forced the growth.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(list.Get(i), 100 + i);
}

TEST(SimpleListTest, EditsWithinRangeApplyAndOthersChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void(SimpleList<int>&)> edit;
        std::vector<int> want;
    };
    // clang-format off
    const Case CASES[] = {
        {"insert at count appends",   [](SimpleList<int>& l) { l.Insert(99, 3); },  {10, 20, 30, 99}},
        {"insert at 0",               [](SimpleList<int>& l) { l.Insert(99, 0); },  {99, 10, 20, 30}},
        {"insert in the middle",      [](SimpleList<int>& l) { l.Insert(99, 1); },  {10, 99, 20, 30}},
        {"insert at -1",              [](SimpleList<int>& l) { l.Insert(99, -1); }, {10, 20, 30}},
        {"insert past count",         [](SimpleList<int>& l) { l.Insert(99, 4); },  {10, 20, 30}},
        {"remove first",              [](SimpleList<int>& l) { l.Remove(0); },      {20, 30}},
        {"remove last",               [](SimpleList<int>& l) { l.Remove(2); },      {10, 20}},
        {"remove -1",                 [](SimpleList<int>& l) { l.Remove(-1); },     {10, 20, 30}},
        {"remove at count",           [](SimpleList<int>& l) { l.Remove(3); },      {10, 20, 30}},
        {"set inside",                [](SimpleList<int>& l) { l.Set(1, 5); },      {10, 5, 30}},
        {"set at count",              [](SimpleList<int>& l) { l.Set(3, 5); },      {10, 20, 30}},
        {"set at -1",                 [](SimpleList<int>& l) { l.Set(-1, 5); },     {10, 20, 30}},
        {"remove present item",       [](SimpleList<int>& l) { l.RemoveItem(20); }, {10, 30}},
        {"remove absent item",        [](SimpleList<int>& l) { l.RemoveItem(7); },  {10, 20, 30}},
    };
    // clang-format on
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // A fresh list for each row keeps edits from adding up. With three elements Insert accepts
        // positions 0 to 3, while Set and Remove accept 0 to 2.
        SimpleList<int> list = ListOf({10, 20, 30});
        c.edit(list);
        EXPECT_EQ(Contents(list), c.want);
    }
}

TEST(SimpleListTest, RemovingTheOnlyElementLeavesAnEmptyList)
{
    SimpleList<int> list = ListOf({4});
    list.Remove(0);
    EXPECT_EQ(list.GetCount(), 0);
    // The search has to stop at the count. The 4 may still lie in the array's first slot after the
    // removal, and must not be found there.
    EXPECT_EQ(list.GetIndex(4), -1);
}

TEST(SimpleListTest, BadIndexReadsElementZero)
{
    const SimpleList<int> list = ListOf({7, 8, 9});
    // A bad index gives the same answer as index 0, so a caller cannot tell the two apart from the
    // value alone.
    EXPECT_EQ(list.Get(-1), 7);
    EXPECT_EQ(list.Get(3), 7);
    EXPECT_EQ(list.Get(1), 8);
    EXPECT_EQ(list.GetIndex(9), 2);
    EXPECT_EQ(ListOf({3, 5, 3}).GetIndex(3), 0);
    // An empty list has no element 0: it answers with a zero value instead of reading outside.
    const SimpleList<int> empty;
    EXPECT_EQ(empty.Get(0), 0);
    SimpleList<int*> no_pointers;
    EXPECT_EQ(no_pointers.Get(0), nullptr);
}

TEST(SimpleListTest, ResetKeepsTheArrayForReuse)
{
    SimpleList<int> list = ListOf({1, 2, 3});
    const int* array = list.GetListPtr();
    list.Reset();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.Add(42), 0);
    EXPECT_EQ(list.GetListPtr(), array);
    EXPECT_EQ(Contents(list), std::vector<int>{42});
}

TEST(SimpleListTest, CopiesTakeCountAndCapacity)
{
    SimpleList<int> source = ListOf({1, 2});
    SimpleList<int> copy(source);
    EXPECT_EQ(Contents(copy), (std::vector<int>{1, 2}));
    EXPECT_NE(copy.GetListPtr(), source.GetListPtr());
    const int* array = copy.GetListPtr();
    // Two copied elements plus these 30 make 32, which just fills the block. Had the copy been
    // sized to its count, the first of these adds would have moved the array.
    for (int i = 2; i < 32; ++i) copy.Add(i);
    EXPECT_EQ(copy.GetListPtr(), array);  // the capacity of 32 came along
    source.Set(0, 99);
    EXPECT_EQ(copy.Get(0), 1);

    SimpleList<int> assigned = ListOf({5, 6, 7});
    assigned = source;
    // The target held three elements and must shrink to two; the 99 comes from the change made to
    // source above.
    EXPECT_EQ(Contents(assigned), (std::vector<int>{99, 2}));
}

TEST(SimpleListTest, CopyOfAnEmptiedListHasNoArray)
{
    SimpleList<int> source = ListOf({1, 2, 3});
    // The count drops to 0 but the array stays, so the copy and the assignment below must go by
    // the count to end up with a null pointer.
    source.Reset();
    SimpleList<int> copy(source);
    EXPECT_EQ(copy.GetListPtr(), nullptr);
    SimpleList<int> assigned = ListOf({4});
    assigned = source;
    EXPECT_EQ(assigned.GetListPtr(), nullptr);
    EXPECT_EQ(assigned.GetCount(), 0);
    // Adding again proves that the capacity was cleared along with the pointer; a leftover
    // capacity would let the add write through null.
    EXPECT_EQ(assigned.Add(8), 0);
    EXPECT_NE(assigned.GetListPtr(), nullptr);
    EXPECT_EQ(assigned.Get(0), 8);
}

TEST(SimpleListTest, AssigningAListToItselfKeepsItsElements)
{
    SimpleList<int> list = ListOf({3, 1, 4, 1, 5});
    SimpleList<int>& same = list;
    // Both sides are one object, so an assignment that freed the target's array before copying
    // would lose the source.
    list = same;
    EXPECT_EQ(Contents(list), (std::vector<int>{3, 1, 4, 1, 5}));
}

TEST(SimpleListTest, GrowingKeepsTheGapAndElementsOfTheSameList)
{
    SimpleList<int> list;
    for (int i = 0; i < 32; ++i) list.Add(i);
    list.Insert(-5, 5);  // full: the array moves while the gap is made
    ASSERT_EQ(list.GetCount(), 33);
    // Elements 0 to 4 stay put and 5 to 31 move up by one, so old element 5 is now at 6 and old
    // element 31 at 32.
    EXPECT_EQ(list.Get(4), 4);
    EXPECT_EQ(list.Get(5), -5);
    EXPECT_EQ(list.Get(6), 5);
    EXPECT_EQ(list.Get(32), 31);

    SimpleList<int> full;
    for (int i = 0; i < 32; ++i) full.Add(i + 1);
    full.Add(full.GetListPtr()[31]);  // refers into the array that the add replaces
    // Slot 31 held 31 + 1 = 32. The add must take the value before it lets go of the old array.
    EXPECT_EQ(full.Get(32), 32);
}

}  // namespace
