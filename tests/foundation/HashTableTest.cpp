#include "foundation/HashTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

template <uint32_t N>
std::vector<uint32_t> IterationOrder(UHashTable<N, int>& table)
{
    std::vector<uint32_t> keys;
    uint32_t key = 0;
    int item = 0;
    for (bool more = table.GetFirst(key, item); more; more = table.GetNext(key, item)) keys.push_back(key);
    return keys;
}

template <uint32_t N>
std::vector<uint32_t> OrderAfterAdding(const std::vector<uint32_t>& keys)
{
    UHashTable<N, int> table;
    for (uint32_t k : keys) table.Add(k, int(k));
    return IterationOrder(table);
}

// Iteration walks buckets upwards and each chain in insertion order, so the order shows which keys share a
// bucket: a key added earlier into the same bucket comes first, however large it is.
TEST(UHashTableTest, BucketIsTheKeyModuloTheBucketCount)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> got, want;
    };
    // clang-format off
    const Case CASES[] = {
        {"1023: 5 and 1028 share",  OrderAfterAdding<1023>({1028, 4, 5}), {4, 1028, 5}},
        {"1024: 5 and 1029 share",  OrderAfterAdding<1024>({1029, 4, 5}), {4, 1029, 5}},
        {"1024: 4 and 1028 share",  OrderAfterAdding<1024>({1028, 4, 5}), {1028, 4, 5}},
        {"8192: 5 and 8197 share",  OrderAfterAdding<8192>({8197, 4, 5}), {4, 8197, 5}},
        {"255: 5 and 260 share",    OrderAfterAdding<255>({260, 4, 5}),   {4, 260, 5}},
        {"255: top bucket",         OrderAfterAdding<255>({254, 255}),    {255, 254}},
        {"bucket 3 before 700",     OrderAfterAdding<1024>({700, 3}),     {3, 700}},
        {"largest key",             OrderAfterAdding<8192>({0xFFFFFFFFu, 0}), {0, 0xFFFFFFFFu}},
    };
    // clang-format on
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(UHashTableTest, AddOfAPresentKeyReplacesItsItem)
{
    UHashTable<1024, int> table;
    table.Add(5, 50);
    table.Add(1029, 60);
    table.Add(5, 70);
    int item = 0;
    ASSERT_TRUE(table.Get(5, item));
    EXPECT_EQ(item, 70);
    EXPECT_EQ(IterationOrder(table), (std::vector<uint32_t>{5, 1029}));  // still one node for 5, still first
}

TEST(UHashTableTest, MissingKeysAreAnsweredWithoutChangingAnything)
{
    UHashTable<1024, int> table;
    table.Add(5, 50);
    int item = -3;
    EXPECT_FALSE(table.Get(1029, item));  // same bucket, other key
    EXPECT_EQ(item, -3);
    EXPECT_FALSE(table.KeyExists(6));
    table.ChangeKeyValue(6, 1);
    table.Remove(1029);
    EXPECT_FALSE(table.KeyExists(6));
    EXPECT_EQ(IterationOrder(table), std::vector<uint32_t>{5});
    table.ChangeKeyValue(5, 51);
    ASSERT_TRUE(table.Get(5, item));
    EXPECT_EQ(item, 51);
}

TEST(UHashTableTest, RemovedKeysAreGoneAndTheTableStaysUsable)
{
    UHashTable<1024, int> table;
    for (uint32_t k : {5u, 1029u, 2053u}) table.Add(k, int(k));
    table.Remove(1029);  // middle of the chain
    int item = 0;
    EXPECT_FALSE(table.Get(1029, item));
    EXPECT_TRUE(table.Get(5, item));
    EXPECT_TRUE(table.Get(2053, item));
    table.Remove(5);  // head of the chain
    EXPECT_EQ(IterationOrder(table), std::vector<uint32_t>{2053});
    // Freed nodes serve later adds; each holds only its new key.
    table.Add(7, 70);
    table.Add(1029, 10);
    EXPECT_EQ(IterationOrder(table), (std::vector<uint32_t>{2053, 1029, 7}));
    ASSERT_TRUE(table.Get(1029, item));
    EXPECT_EQ(item, 10);
    table.Reset();
    EXPECT_TRUE(IterationOrder(table).empty());
    table.Add(3, 3);
    EXPECT_TRUE(table.KeyExists(3));
}

// An item that counts how often one is made from nothing: every new node makes its item that way, a node
// taken from the free list already has one.
struct CountedItem {
    static inline int default_made = 0;
    int value = 0;
    CountedItem() { ++default_made; }
    CountedItem(int v) : value(v) {}
};

TEST(UHashTableTest, RemovedNodesServeLaterAddsUntilReset)
{
    UHashTable<255, CountedItem> table;
    CountedItem::default_made = 0;
    for (uint32_t k = 0; k < 10; ++k) table.Add(k, CountedItem(int(k)));
    EXPECT_EQ(CountedItem::default_made, 10);
    table.Add(3, CountedItem(33));  // a present key: its item changes, no node is made
    EXPECT_EQ(CountedItem::default_made, 10);

    // Emptied and filled again with other keys (other buckets too): the ten freed nodes are enough.
    for (int round = 0; round < 3; ++round) {
        for (uint32_t k = 0; k < 10; ++k) table.Remove(k + 1000u * uint32_t(round));
        for (uint32_t k = 0; k < 10; ++k) table.Add(k + 1000u * uint32_t(round + 1), CountedItem(int(k)));
    }
    EXPECT_EQ(CountedItem::default_made, 10);
    CountedItem item;  // counts one itself
    ASSERT_TRUE(table.Get(3005, item));
    EXPECT_EQ(item.value, 5);
    EXPECT_FALSE(table.Get(5, item));
    table.Add(7777, CountedItem(1));  // the free list is empty now
    EXPECT_EQ(CountedItem::default_made, 12);

    table.Remove(7777);
    table.Reset();  // deletes the free list too
    table.Add(1, CountedItem(1));
    EXPECT_EQ(CountedItem::default_made, 13);
}

TEST(UHashTableTest, IterationOfAnEmptyTableEndsAtOnce)
{
    UHashTable<255, int> table;
    uint32_t key = 9;
    int item = 9;
    EXPECT_FALSE(table.GetFirst(key, item));
    EXPECT_FALSE(table.GetNext(key, item));
    EXPECT_EQ(key, 9u);
    EXPECT_EQ(item, 9);
}

TEST(UHashTableTest, RemovingTheCurrentNodeDuringIterationVisitsTheRest)
{
    UHashTable<1024, int> table;
    for (uint32_t k : {3u, 1027u, 2051u, 8u, 9u}) table.Add(k, 0);
    std::vector<uint32_t> visited;
    uint32_t key = 0;
    int item = 0;
    for (bool more = table.GetFirst(key, item); more; more = table.GetNext(key, item)) {
        visited.push_back(key);
        if (key == 3 || key == 2051 || key == 8) table.Remove(key);  // head, tail, a lone node
    }
    EXPECT_EQ(visited, (std::vector<uint32_t>{3, 1027, 2051, 8, 9}));
    EXPECT_EQ(IterationOrder(table), (std::vector<uint32_t>{1027, 9}));
}

TEST(UHashTableTest, CopiesAreDeepAndSelfAssignmentKeepsTheEntries)
{
    UHashTable<1024, int> table;
    table.Add(5, 1);
    table.Add(1029, 2);
    table.Add(6, 3);
    UHashTable<1024, int> copy(table);
    table.ChangeKeyValue(5, 100);
    table.Remove(6);
    int item = 0;
    ASSERT_TRUE(copy.Get(5, item));
    EXPECT_EQ(item, 1);
    EXPECT_EQ(IterationOrder(copy), (std::vector<uint32_t>{5, 1029, 6}));

    UHashTable<1024, int>& same = copy;
    copy = same;
    EXPECT_EQ(IterationOrder(copy), (std::vector<uint32_t>{5, 1029, 6}));
    copy = table;
    EXPECT_EQ(IterationOrder(copy), (std::vector<uint32_t>{5, 1029}));
}

}  // namespace
