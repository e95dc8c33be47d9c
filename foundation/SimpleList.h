#pragma once
// SimpleList: the system's growable array of element values (pointers, int or uint32_t in every use).
// The list owns its array and nothing else: for pointer elements the owner deletes the pointees.
// Out-of-range indices are ignored by the editing calls and answered with element 0 by Get, so a stale
// index from the user interface never writes outside the array.

#include <algorithm>

template <class T>
class SimpleList {
public:
    SimpleList() = default;
    SimpleList(const SimpleList& other) { CopyFrom(other); }
    // Takes the other's count and capacity; a list with no elements copies as one with no array at all.
    SimpleList& operator=(const SimpleList& other)
    {
        if (this == &other) return *this;  // freeing first would lose the elements
        delete[] list_ptr;
        list_ptr = nullptr;
        count = alloc_size = 0;
        CopyFrom(other);
        return *this;
    }
    ~SimpleList() { delete[] list_ptr; }

    // Empties the list and keeps the array for reuse.
    void Reset() { count = 0; }
    // Elements are taken by value, so adding an element of this same list is safe while the array moves.
    // Appends; returns the new element's index. A full list grows by 32 elements.
    int Add(T element)
    {
        if (count + 1 > alloc_size) Grow(count);
        list_ptr[count] = element;
        return count++;
    }
    // Stores the element at index (0..count), moving the later ones up; any other index is ignored.
    void Insert(T element, int index)
    {
        if (index < 0 || index > count) return;
        if (count + 1 > alloc_size)
            Grow(index);
        else
            std::copy_backward(list_ptr + index, list_ptr + count, list_ptr + count + 1);
        list_ptr[index] = element;
        ++count;
    }
    int GetCount() const { return count; }
    // Removes the element at index, keeping the order of the rest; a bad index is ignored.
    void Remove(int index)
    {
        if (index < 0 || index >= count) return;
        std::copy(list_ptr + index + 1, list_ptr + count, list_ptr + index);
        --count;
    }
    // The element at index; element 0 for a bad index, and a value-initialised T for an empty list.
    T Get(int index) const
    {
        if (count == 0) return T{};
        return (index >= 0 && index < count) ? list_ptr[index] : list_ptr[0];
    }
    void Set(int index, T element)
    {
        if (index >= 0 && index < count) list_ptr[index] = element;
    }
    // Removes the first element equal to the given one, if any.
    void RemoveItem(T element) { Remove(GetIndex(element)); }
    // Index of the first equal element, -1 when absent.
    int GetIndex(T element) const
    {
        for (int i = 0; i < count; ++i) {
            if (list_ptr[i] == element) return i;
        }
        return -1;
    }
    // The array itself (null until the first add), for callers that walk or sort it in place.
    T* GetListPtr() { return list_ptr; }
    const T* GetListPtr() const { return list_ptr; }

private:
    // Moves to an array 32 larger, leaving a one-element gap at position gap.
    void Grow(int gap)
    {
        T* bigger = new T[count + 32];
        std::copy(list_ptr, list_ptr + gap, bigger);
        std::copy(list_ptr + gap, list_ptr + count, bigger + gap + 1);
        delete[] list_ptr;
        list_ptr = bigger;
        alloc_size += 32;
    }
    void CopyFrom(const SimpleList& other)
    {
        if (other.count == 0) return;
        list_ptr = new T[other.alloc_size];
        std::copy(other.list_ptr, other.list_ptr + other.count, list_ptr);
        count = other.count;
        alloc_size = other.alloc_size;
    }

    T* list_ptr = nullptr;
    int count = 0;
    int alloc_size = 0;
};
