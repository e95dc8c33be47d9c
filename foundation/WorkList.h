#pragma once
// WorkList: growable array that starts with room for N elements and grows by exactly N when full (the
// physics mesh's points, edges, faces and surface numbers, the list of cables). It owns its array, never
// what pointer elements point to.

#include <algorithm>
#include <cassert>

template <class T, int N>
class WorkList {
    static_assert(N > 0, "a work list grows by at least one element");

public:
    WorkList() : pole(new T[N]), len(0), aloc(N) {}
    WorkList(const WorkList& other) : pole(new T[other.aloc]), len(other.len), aloc(other.aloc)
    {
        std::copy(other.pole, other.pole + other.len, pole);
    }
    WorkList& operator=(const WorkList& other)
    {
        if (this == &other) return *this;
        T* copy = new T[other.aloc];
        std::copy(other.pole, other.pole + other.len, copy);
        delete[] pole;
        pole = copy;
        len = other.len;
        aloc = other.aloc;
        return *this;
    }
    ~WorkList()
    {
        aloc = 0;
        len = 0;
        delete[] pole;
        pole = nullptr;
    }

    // Appends (by value, so an element of this same list may be appended).
    void Insert(T element)
    {
        if (len == aloc) {
            T* bigger = new T[aloc + N];
            std::copy(pole, pole + len, bigger);
            delete[] pole;
            pole = bigger;
            aloc += N;
        }
        pole[len++] = element;
    }
    // No bound check in release builds: 0 <= index < Size() is the caller's duty.
    T& operator[](int index)
    {
        assert(index >= 0 && index < len);
        return pole[index];
    }
    const T& operator[](int index) const
    {
        assert(index >= 0 && index < len);
        return pole[index];
    }
    int Size() const { return len; }
    int Capacity() const { return aloc; }
    // Removes element `index` by moving the last element into its place (the order is not kept).
    void RemoveMovingLast(int index)
    {
        assert(index >= 0 && index < len);
        pole[index] = pole[len - 1];
        len--;
    }
    // Gives back `n` elements of room that are not in use (never below the elements held, nor below N).
    void ShrinkBy(int n)
    {
        const int target = std::max({aloc - n, len, N});
        if (target >= aloc) return;
        T* smaller = new T[target];
        std::copy(pole, pole + len, smaller);
        delete[] pole;
        pole = smaller;
        aloc = target;
    }
    // Empties the list, keeping its array (the physics mesh empties its lists between builds).
    void Clear() { len = 0; }

private:
    T* pole;
    int len;
    int aloc;
};
