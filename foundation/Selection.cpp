#include "foundation/Selection.h"

#include <algorithm>

namespace {

uint32_t KeyOf(int value)
{
    return static_cast<uint32_t>(value);
}

}  // namespace

Selection::Selection(const Selection& other)
{
    for (int i = 0; i < other.count; ++i) AddItem(other.list[i]);
}

Selection& Selection::operator=(const Selection& other)
{
    if (this == &other) return *this;  // clearing first would empty both sides
    ClearList();
    for (int i = 0; i < other.count; ++i) AddItem(other.list[i]);
    return *this;
}

Selection::~Selection()
{
    delete[] list;
}

void Selection::ClearList()
{
    delete[] list;
    list = nullptr;
    count = 0;
    capacity = 0;
    item_hash.Reset();
}

void Selection::AddItem(int value)
{
    if (item_hash.KeyExists(KeyOf(value))) return;
    Append(value);
}

void Selection::AddItemMulti(int value)
{
    Append(value);
}

void Selection::CreateStaticList(int n)
{
    // A list that still held values would keep a count over uninitialised slots: start empty instead.
    ClearList();
    if (n <= 0) return;
    list = new int[n];
    capacity = n;
}

void Selection::AddItemStatic(int value)
{
    if (count >= capacity) return;
    list[count] = value;
    item_hash.Add(KeyOf(value), count);
    ++count;
}

void Selection::DestroyStaticList()
{
    ClearList();
}

void Selection::RemoveIndex(int position)
{
    if (position < 0 || position >= count) return;
    // Only entries that point at the moving positions change, so a duplicate made by AddItemMulti keeps
    // the entry of its other occurrence.
    int mapped = -1;
    if (item_hash.Get(KeyOf(list[position]), mapped) && mapped == position) item_hash.Remove(KeyOf(list[position]));
    for (int i = position + 1; i < count; ++i) {
        list[i - 1] = list[i];
        if (item_hash.Get(KeyOf(list[i]), mapped) && mapped == i) item_hash.ChangeKeyValue(KeyOf(list[i]), i - 1);
    }
    --count;
}

void Selection::RemoveItem(int value)
{
    const int position = TestItem(value);
    if (position >= 0) RemoveIndex(position);
}

void Selection::ClearListCount()
{
    count = 0;
    item_hash.Reset();
}

int Selection::TestItem(int value) const
{
    int position = -1;
    return item_hash.Get(KeyOf(value), position) ? position : -1;
}

void Selection::ReindexFrom(int index)
{
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        if (list[i] > index) {
            --list[i];
            changed = true;
        }
    }
    if (changed) RebuildHash();
}

void Selection::Sort()
{
    if (count == 0) return;
    std::sort(list, list + count);
    RebuildHash();
}

void Selection::Append(int value)
{
    Reserve(count + 1);
    list[count] = value;
    item_hash.Add(KeyOf(value), count);
    ++count;
}

void Selection::Reserve(int wanted)
{
    if (wanted <= capacity) return;
    // Doubling instead of one element per add: selections of thousands of brushes would otherwise copy
    // their whole list on every add. Positions and order are unaffected.
    const int grown = std::max(wanted, capacity < 8 ? 8 : capacity * 2);
    int* bigger = new int[grown];
    std::copy(list, list + count, bigger);
    delete[] list;
    list = bigger;
    capacity = grown;
}

void Selection::RebuildHash()
{
    item_hash.Reset();
    for (int i = 0; i < count; ++i) item_hash.Add(KeyOf(list[i]), i);
}
