#pragma once
// UHashTable: chained hash table of N buckets keyed by an unsigned 32-bit key (bucket = key modulo N), with
// a free list of nodes so that a table filled and emptied repeatedly stops allocating. Keys are unique: Add
// of a present key replaces its item. The table owns its nodes, never what its items point to.
// Bucket counts in use: 8192 (object ids), 1024 (selections, the problem solver), 1023 (id remapping) and
// 255 (lightmap batching).

#include <cstdint>

template <uint32_t N, class T>
class UHashTable {
    static_assert(N > 0, "a hash table needs at least one bucket");

public:
    struct HashTableItem {
        T item;
        uint32_t key;
        HashTableItem* next;  // chain link, also the free-list link
    };

    // Constant-initialisable, so a static table (the object-id table) exists before any other static code.
    constexpr UHashTable() = default;
    // Copies hold the same keys and items in the same chain order; the free list and the cursor are not copied.
    UHashTable(const UHashTable& other) { CopyChains(other); }
    UHashTable& operator=(const UHashTable& other)
    {
        if (this != &other) {
            Reset();
            CopyChains(other);
        }
        return *this;
    }
    ~UHashTable() { Reset(); }

    // A node from the free list, or a new one; its next is null.
    HashTableItem* GetNewHTI()
    {
        HashTableItem* node = free_hash_item;
        if (node)
            free_hash_item = node->next;
        else
            node = new HashTableItem{};
        node->next = nullptr;
        return node;
    }

    // Replaces the item of a present key, else appends a node at the end of the key's bucket.
    void Add(uint32_t key, T item)
    {
        HashTableItem** link = &hash_table[key % N];
        for (; *link; link = &(*link)->next) {
            if ((*link)->key == key) {
                (*link)->item = item;
                return;
            }
        }
        HashTableItem* node = GetNewHTI();
        node->item = item;
        node->key = key;
        *link = node;
    }

    // Moves the key's node to the free list; nothing when absent. Removing the node an iteration stands on
    // is safe: the next GetNext continues with the node after it.
    void Remove(uint32_t key)
    {
        HashTableItem* previous = nullptr;
        for (HashTableItem** link = &hash_table[key % N]; *link; link = &(*link)->next) {
            HashTableItem* node = *link;
            if (node->key != key) {
                previous = node;
                continue;
            }
            *link = node->next;
            if (node == cur_item) cur_item = previous;  // null: before the head of bucket cur_index
            node->next = free_hash_item;
            free_hash_item = node;
            return;
        }
    }

    // Deletes every node of the buckets and of the free list; ends any iteration.
    void Reset()
    {
        for (HashTableItem*& head : hash_table) {
            DeleteChain(head);
            head = nullptr;
        }
        DeleteChain(free_hash_item);
        free_hash_item = nullptr;
        cur_item = nullptr;
        cur_index = N;
    }

    // True and the item when the key is present; false and item untouched otherwise.
    bool Get(uint32_t key, T& item) const
    {
        const HashTableItem* node = Find(key);
        if (!node) return false;
        item = node->item;
        return true;
    }
    bool KeyExists(uint32_t key) const { return Find(key) != nullptr; }
    // Replaces the item of a present key; nothing when absent.
    void ChangeKeyValue(uint32_t key, T item)
    {
        if (HashTableItem* node = Find(key)) node->item = item;
    }

    // Iteration in bucket order, then chain order. One iteration at a time (the cursor lives in the table).
    // Both return false, leaving key and item untouched, when no node is left.
    bool GetFirst(uint32_t& key, T& item)
    {
        cur_item = nullptr;
        cur_index = 0;
        return GetNext(key, item);
    }
    bool GetNext(uint32_t& key, T& item)
    {
        HashTableItem* node = cur_item ? cur_item->next : (cur_index < N ? hash_table[cur_index] : nullptr);
        while (!node && cur_index < N && ++cur_index < N) node = hash_table[cur_index];
        cur_item = node;
        if (!node) return false;
        key = node->key;
        item = node->item;
        return true;
    }

private:
    HashTableItem* Find(uint32_t key) const
    {
        for (HashTableItem* node = hash_table[key % N]; node; node = node->next) {
            if (node->key == key) return node;
        }
        return nullptr;
    }
    static void DeleteChain(HashTableItem* node)
    {
        while (node) {
            HashTableItem* next = node->next;
            delete node;
            node = next;
        }
    }
    void CopyChains(const UHashTable& other)
    {
        for (uint32_t b = 0; b < N; ++b) {
            HashTableItem** link = &hash_table[b];
            for (const HashTableItem* node = other.hash_table[b]; node; node = node->next) {
                *link = new HashTableItem{node->item, node->key, nullptr};
                link = &(*link)->next;
            }
        }
    }

    HashTableItem* hash_table[N] = {};
    HashTableItem* free_hash_item = nullptr;
    HashTableItem* cur_item = nullptr;
    uint32_t cur_index = N;  // N: no iteration running
};
