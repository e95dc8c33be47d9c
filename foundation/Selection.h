#pragma once
// Selection: an ordered list of int values (indices into the scene's brush, entity or decal arrays, or the
// compiler's leaves and cells) with a 1,024-bucket hash from value to list position, so membership costs one
// look-up while the values keep the order of selection. Deleting object k from an owner's array takes k out
// of every selection (TestItem, RemoveIndex) and then renumbers them all with ReindexFrom(k).
// A selection owns its list and hash nodes, never anything the values name.

#include "foundation/HashTable.h"

class Selection {
public:
    Selection() = default;
    // Copies keep the other's order but drop its duplicates, like operator=.
    Selection(const Selection& other);
    Selection& operator=(const Selection& other);
    virtual ~Selection();

    // Empty: list released, every hash node deleted.
    void ClearList();
    // Appends the value unless it is already present.
    void AddItem(int value);
    // Appends without the membership test; the hash then maps the value to this newest position.
    void AddItemMulti(int value);

    // The compiler's fixed-size mode: CreateStaticList(n) on an empty selection gives room for n values in
    // one block, AddItemStatic appends without growing and without the membership test (values beyond n are
    // dropped), DestroyStaticList releases the block before the selection is used the ordinary way again.
    void CreateStaticList(int n);
    void AddItemStatic(int value);
    void DestroyStaticList();

    // Removes the value at a list position, moving later values down and re-pointing their hash entries.
    // 0 <= position < count is the caller's duty.
    void RemoveIndex(int position);
    // Removes the value wherever it stands; nothing when absent.
    void RemoveItem(int value);
    // count 0 and an empty hash, keeping the list's allocation.
    void ClearListCount();

    // The value at a position; no bound check (0 <= position < count is the caller's duty).
    int GetItem(int position) const { return list[position]; }
    int GetItemCount() const { return count; }
    int* GetListPtr() { return list; }
    // The value's position, or -1.
    int TestItem(int value) const;

    // Every value greater than index goes down by one; the hash is rebuilt when anything changed.
    void ReindexFrom(int index);
    // Ascending order, hash rebuilt.
    void Sort();

    // Read in place by the scene and the compiler (the first selected object is list[0]); change them only
    // through the operations above.
    int* list = nullptr;
    int count = 0;
    UHashTable<1024, int> item_hash;

private:
    void Append(int value);
    void Reserve(int wanted);
    void RebuildHash();

    int capacity = 0;
};
