#pragma once
// StringListClass: a list of owned string copies that can refuse strings equal (ignoring ASCII case) to one
// already present, and can keep itself sorted ignoring case. Chunk names, definition-file sections and
// tokens, library directory names and many window lists are kept in one.

#include <cstddef>
#include <cstdint>
#include <vector>

class StringListClass {
public:
    // Every construction in the system passes (true, false) and changes the switches afterwards.
    explicit StringListClass(bool same_strings = true, bool sort_strings = false);
    StringListClass(const StringListClass& other);
    StringListClass& operator=(const StringListClass& other);
    virtual ~StringListClass();

    // Frees every string; the switches stay.
    void ResetList();
    // Adds a copy of text and returns its index. With equal strings barred, a present equal string's index
    // is returned and nothing is added. With sorting on, the list is re-sorted and the new string's position
    // is returned. A null text adds nothing and returns -1.
    int AddString(const char* text);
    // Index of a string equal to text ignoring case, or -1 (also for null).
    int FindString(const char* text) const;
    // The string at index, or null out of range. The list keeps ownership.
    const char* GetString(int index) const;
    // Copies the string into buffer (at most size - 1 characters, always terminated): 1, or -1 when the
    // index is out of range or the buffer has no room at all.
    int GetString(int index, char* buffer, size_t size) const;
    // Its length, -1 out of range.
    int GetStringLength(int index) const;
    int GetStringCount() const { return int(string_list.size()); }

    // Allows or bars equal strings from now on; strings already present are not checked.
    void SetStringsDuplicity(bool same_strings) { flag_samestrings = same_strings; }
    // Switching sorting on sorts the list at once; switching it off keeps the present order.
    void SetListSorting(bool sort_strings);
    // Sorts ascending ignoring case, whatever the switch. Equal strings keep their order of addition, so the
    // result is the same on every run.
    void SortList();
    // An index equal to the count adds text (AddString); an index inside the list replaces that string by a
    // copy of text without re-sorting or checking for equals; any other index or a null text is ignored.
    void ChangeString(int index, const char* text);
    // Removes the string at index, later strings moving down one; a bad index is ignored.
    void RemoveString(int index);

    // Over at most the first 10 characters: h = upper-case character + ((h * 8) XOR h), from 0; 0 for null.
    static uint32_t HashValue(const char* text);

private:
    // Case-insensitive "a orders before b", the sort order of the list.
    static bool slCompareFunction(const char* a, const char* b);
    bool IsValidIndex(int index) const { return index >= 0 && index < GetStringCount(); }
    void CopyFrom(const StringListClass& other);

    const char* cur_strptr = nullptr;  // the string just added, found again by address after sorting
    std::vector<char*> string_list;
    bool flag_samestrings;
    bool flag_sortstrings;
};
