/*
 * Tests how WorkList grows, clears and copies, using only its public calls. Growth and clearing
 * are judged by whether the address of element 0 changes, copying by writing to one list and
 * reading the other.
 */
#include "foundation/WorkList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The array moves exactly when a full list grows; its address shows each growth step.
template <int N>
std::vector<int> GrowthPoints(int inserts)
{
    WorkList<int, N> list;
    std::vector<int> sizes_that_moved;
    const int* array = nullptr;
    for (int i = 0; i < inserts; ++i) {
        list.Insert(i * 3);
        // The null start makes the first insert count as a move, and the size is taken after
        // inserting: with N = 8 the ninth insert records 9.
        if (&list[0] != array) sizes_that_moved.push_back(list.Size());
        array = &list[0];
    }
    for (int i = 0; i < inserts; ++i) EXPECT_EQ(list[i], i * 3);
    return sizes_that_moved;
}

TEST(WorkListTest, StartsWithRoomForNAndGrowsByN)
{
    EXPECT_EQ(GrowthPoints<32>(100), (std::vector<int>{1, 33, 65, 97}));
    EXPECT_EQ(GrowthPoints<8>(20), (std::vector<int>{1, 9, 17}));
}

TEST(WorkListTest, ClearEmptiesAndKeepsTheArray)
{
    WorkList<int, 8> list;
    for (int i = 0; i < 5; ++i) list.Insert(i);
    const int* array = &list[0];
    list.Clear();
    EXPECT_EQ(list.Size(), 0);
    list.Insert(7);
    EXPECT_EQ(&list[0], array);
    EXPECT_EQ(list[0], 7);
}

TEST(WorkListTest, CopiesAreDeepAndSelfAssignmentKeepsTheElements)
{
    WorkList<int, 8> list;
    // Ten elements exceed N = 8, so the copy is taken from a list that has already grown.
    for (int i = 0; i < 10; ++i) list.Insert(i);
    WorkList<int, 8> copy(list);
    list[0] = 100;
    EXPECT_EQ(copy.Size(), 10);
    EXPECT_EQ(copy[0], 0);
    EXPECT_EQ(copy[9], 9);

    WorkList<int, 8>& same = copy;
    // Both sides are one object, so an assignment that freed its array before copying would lose
    // the elements.
    copy = same;
    EXPECT_EQ(copy.Size(), 10);
    EXPECT_EQ(copy[9], 9);
    copy = list;
    EXPECT_EQ(copy[0], 100);

    WorkList<int, 8> full;
    for (int i = 0; i < 8; ++i) full.Insert(i + 1);
    full.Insert(full[7]);  // refers into the array that the insert replaces
    EXPECT_EQ(full[8], 8);
}

}  // namespace
