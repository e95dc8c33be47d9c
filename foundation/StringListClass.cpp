/*
 * Keeps an array of heap copies of strings, with two switches that decide whether equal strings
 * may enter and whether an addition re-sorts. When duplicates are barred, AddString asks
 * FindString first; it then appends a copy and, with sorting on, runs SortList and looks up where
 * the copy ended up. An index is a plain position, so a sorted insertion, SortList or RemoveString
 * can shift it. Copying a list duplicates each string, so two lists never share one.
 */
#include "foundation/StringListClass.h"

#include "foundation/CommonUtility.h"
#include "platform/CaseCompare.h"

#include <algorithm>
#include <cstring>

StringListClass::StringListClass(bool same_strings, bool sort_strings)
    : flag_samestrings(same_strings), flag_sortstrings(sort_strings)
{
}

StringListClass::StringListClass(const StringListClass& other)
    : flag_samestrings(other.flag_samestrings), flag_sortstrings(other.flag_sortstrings)
{
    CopyFrom(other);
}

StringListClass& StringListClass::operator=(const StringListClass& other)
{
    if (this == &other) return *this;
    // CopyFrom only appends, so the old strings must go first. Without the self-assignment test
    // above, this call would free the very strings about to be copied.
    ResetList();
    flag_samestrings = other.flag_samestrings;
    flag_sortstrings = other.flag_sortstrings;
    CopyFrom(other);
    return *this;
}

StringListClass::~StringListClass()
{
    ResetList();
}

void StringListClass::ResetList()
{
    for (char* text : string_list) delete[] text;
    string_list.clear();
    cur_strptr = nullptr;
}

int StringListClass::AddString(const char* text)
{
    if (!text) return -1;
    if (!flag_samestrings) {
        const int present = FindString(text);
        if (present >= 0) return present;
    }
    char* copy = CopyString(text);
    string_list.push_back(copy);
    if (!flag_sortstrings || string_list.size() < 2) return GetStringCount() - 1;
    // The new copy is tracked by address because a search by text could stop at an older equal
    // string: adding "b" to "A", "B" must return 2, while FindString("b") gives 1.
    cur_strptr = copy;
    SortList();
    const auto at = std::find(string_list.begin(), string_list.end(), cur_strptr);
    return int(at - string_list.begin());
}

int StringListClass::FindString(const char* text) const
{
    if (!text) return -1;
    for (int i = 0; i < GetStringCount(); ++i) {
        const int order = bh::StrICmp(string_list[i], text);
        if (order == 0) return i;
        // Sorted: the first string not below the text decides; nothing later can be equal.
        if (flag_sortstrings && order > 0) return -1;
    }
    return -1;
}

const char* StringListClass::GetString(int index) const
{
    return IsValidIndex(index) ? string_list[index] : nullptr;
}

int StringListClass::GetString(int index, char* buffer, size_t size) const
{
    if (!IsValidIndex(index) || !buffer || size == 0) return -1;
    // One byte is held back for the terminator, so "hello" with size 4 becomes "hel". Size 0 was
    // refused above, so size - 1 cannot wrap.
    const size_t length = std::min(std::strlen(string_list[index]), size - 1);
    std::memcpy(buffer, string_list[index], length);
    buffer[length] = '\0';
    return 1;
}

int StringListClass::GetStringLength(int index) const
{
    return IsValidIndex(index) ? int(std::strlen(string_list[index])) : -1;
}

void StringListClass::SetListSorting(bool sort_strings)
{
    flag_sortstrings = sort_strings;
    if (sort_strings) SortList();
}

void StringListClass::SortList()
{
    if (string_list.size() < 2) return;
    std::stable_sort(string_list.begin(), string_list.end(), slCompareFunction);
}

void StringListClass::ChangeString(int index, const char* text)
{
    if (!text) return;
    if (index == GetStringCount()) {
        AddString(text);
    } else if (IsValidIndex(index)) {
        delete[] string_list[index];
        string_list[index] = CopyString(text);
    }
}

void StringListClass::RemoveString(int index)
{
    if (!IsValidIndex(index)) return;
    delete[] string_list[index];
    string_list.erase(string_list.begin() + index);
}

uint32_t StringListClass::HashValue(const char* text)
{
    uint32_t h = 0;
    if (!text) return h;
    // For "ab", h goes from 0 to 65 ('A'), then to 66 + (520 ^ 65) = 66 + 585 = 651. Larger values
    // wrap modulo 2^32.
    for (int i = 0; i < 10 && text[i]; ++i)
        h = uint32_t(static_cast<unsigned char>(bh::AsciiToUpper(text[i]))) + ((h * 8) ^ h);
    return h;
}

bool StringListClass::slCompareFunction(const char* a, const char* b)
{
    // Strictly less, as std::stable_sort requires: equal strings give false both ways and so keep
    // their order.
    return bh::StrICmp(a, b) < 0;
}

void StringListClass::CopyFrom(const StringListClass& other)
{
    string_list.reserve(other.string_list.size());
    for (const char* text : other.string_list) string_list.push_back(CopyString(text));
}
