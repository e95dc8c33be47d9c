/*
 * Exercises a list of strings whose two settings, whether equal strings may repeat and whether the
 * list stays sorted, change what adding does. Comparisons ignore letter case, but the stored
 * spelling is kept, so the tests check both the returned index and the exact text. Most tests fill
 * a list with AddString and compare a copy of its contents, made by Strings, with a literal vector
 * or with the result of the standard stable sort. The rest cover bad indexes, ownership of the
 * text after a copy, and the hash of a name.
 */
#include "foundation/StringListClass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Copying into std::string keeps the result valid when the list changes later. It also relies on
// GetString being non-null below the count, as a string cannot be built from null.
std::vector<std::string> Strings(const StringListClass& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetStringCount(); ++i) out.emplace_back(list.GetString(i));
    return out;
}

TEST(StringListClassTest, AddReturnsTheIndexTheStringEndsUpAt)
{
    struct Case {
        const char* name;
        bool same_strings, sorted;
        std::vector<const char*> adds;
        // One index per add, valid at that moment: for "c", "a", "b" the sorted list returns 0, 0,
        // 1, although "c" has moved on to index 2 by the end.
        std::vector<int> returns;
        std::vector<std::string> want;
    };
    // clang-format off
    const Case CASES[] = {
        {"equal barred", false, false, {"Path", "PATH"}, {0, 0}, {"Path"}},
        {"equal allowed", true, false, {"Path", "PATH"}, {0, 1}, {"Path", "PATH"}},
        {"sorted", true, true, {"c", "a", "b"}, {0, 0, 1}, {"a", "b", "c"}},
        {"sorted ignoring case", true, true, {"b", "C", "a"}, {0, 1, 0}, {"a", "b", "C"}},
        {"sorted and barred", false, true, {"b", "a", "B", "c"}, {0, 0, 1, 2}, {"a", "b", "c"}},
        // The new string is found by address, not by name, among strings that compare equal.
        {"sorted duplicates", true, true, {"x", "a", "X"}, {0, 0, 2}, {"a", "x", "X"}},
        // Letters fold to lower case, so '_' (0x5F) orders before every letter, as in sorted texture lists.
        {"underscore before letters", true, true, {"wallb", "WALL_B", "wall["}, {0, 0, 0}, {"wall[", "WALL_B", "wallb"}},
    };
    // clang-format on
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        StringListClass list(c.same_strings, c.sorted);
        std::vector<int> returns;
        // When equal strings are barred, adding one returns the index of the string already there
        // and keeps its spelling: "B" after "a" and "b" returns 1 and the text stays "b".
        for (const char* text : c.adds) returns.push_back(list.AddString(text));
        EXPECT_EQ(returns, c.returns);
        EXPECT_EQ(Strings(list), c.want);
    }
}

TEST(StringListClassTest, FindStringIgnoresCaseSortedOrNot)
{
    struct Case {
        const char* name;
        bool sorted;
        const char* text;
        int want;
    };
    // clang-format off
    const Case CASES[] = {
        {"sorted a", true, "a", 0}, {"sorted B", true, "B", 1}, {"sorted c", true, "c", 2},
        {"sorted upper A", true, "A", 0}, {"sorted d", true, "d", -1}, {"sorted empty", true, "", -1},
        {"sorted between", true, "ab", -1}, {"sorted null", true, nullptr, -1},
        {"unsorted c", false, "C", 0}, {"unsorted b", false, "b", 2}, {"unsorted d", false, "d", -1},
    };
    // clang-format on
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        StringListClass list(true, c.sorted);
        // Both kinds of list get the same strings in the same order, so "c" is at 2 when sorted
        // and at 0 when not. A text that falls between two entries must give -1 and not a
        // neighbour's index.
        for (const char* text : {"c", "a", "b"}) list.AddString(text);
        EXPECT_EQ(list.FindString(c.text), c.want);
    }
}

TEST(StringListClassTest, SwitchingSortingOnSortsAtOnce)
{
    StringListClass list;
    for (const char* text : {"delta", "Alpha", "charlie", "bravo"}) list.AddString(text);
    EXPECT_EQ(Strings(list), (std::vector<std::string>{"delta", "Alpha", "charlie", "bravo"}));
    list.SetListSorting(true);
    EXPECT_EQ(Strings(list), (std::vector<std::string>{"Alpha", "bravo", "charlie", "delta"}));
    // Switching sorting off leaves the present order as it is; it changes where later strings go.
    // SortList below still sorts once on request.
    list.SetListSorting(false);
    EXPECT_EQ(list.AddString("aardvark"), 4);  // no longer sorted: appended
    list.SortList();
    EXPECT_EQ(list.GetString(0), std::string("aardvark"));

    StringListClass one(true, false);
    one.AddString("z");
    // With one element there is nothing to reorder, yet the setting must still take effect: "y"
    // then goes in front of "z" and returns 0.
    one.SetListSorting(true);
    EXPECT_EQ(one.AddString("y"), 0);
}

// Long enough that an unstable sort would reorder equal strings (short runs are sorted by insertion, which
// is stable anyway); the reference is the standard stable sort over plain lower-case keys.
TEST(StringListClassTest, StringsEqualButForCaseKeepTheirOrderOfAddition)
{
    // A fixed seed makes the same strings on every run, since the standard defines this
    // generator's output exactly.
    std::mt19937 random(4357);
    const char* const stems[] = {"wall", "floor", "_sky", "wall2", "door"};
    std::vector<std::string> added;
    // 400 strings from five stems leave many that differ in case alone, and their mixed spelling
    // shows whether equal ones changed places.
    for (int i = 0; i < 400; ++i) {
        std::string text = stems[random() % 5];
        for (char& ch : text)
            if (random() % 2 && ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
        added.push_back(text);
    }
    // The parameter is taken by value, so the folding works on a copy and the strings being sorted
    // keep their spelling.
    const auto lower = [](std::string text) {
        for (char& ch : text)
            if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
        return text;
    };
    std::vector<std::string> expected = added;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });

    // Equal strings must be allowed here, or the spelling variants would be dropped. Sorting is
    // off while adding, so that SortList gets the whole unsorted run at once.
    StringListClass list(true, false);
    for (const std::string& text : added) list.AddString(text.c_str());
    list.SortList();
    EXPECT_EQ(Strings(list), expected);

    // Added to a sorted list, a string goes after the strings equal to it.
    list.SetListSorting(true);
    // This is the index just past the last string equal to "wall", before "wall2", and so the
    // place where the new one belongs. The search needs the same ordering that expected was sorted
    // by.
    const int last_wall =
        int(std::upper_bound(expected.begin(), expected.end(), std::string("wall"),
                             [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); }) -
            expected.begin());
    EXPECT_EQ(list.AddString("WaLl"), last_wall);
    EXPECT_STREQ(list.GetString(last_wall), "WaLl");
}

TEST(StringListClassTest, BadIndicesGiveNullMinusOneOrNoChange)
{
    StringListClass list;
    list.AddString("one");
    list.AddString("three");
    // With two strings stored, -1 and 2 are the nearest indexes outside the range.
    for (int bad : {-1, 2}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(list.GetString(bad), nullptr);
        EXPECT_EQ(list.GetStringLength(bad), -1);
        // The marker shows that a refused read leaves the caller's buffer alone.
        char buffer[8] = "#";
        EXPECT_EQ(list.GetString(bad, buffer, sizeof buffer), -1);
        EXPECT_STREQ(buffer, "#");
        list.RemoveString(bad);
        EXPECT_EQ(list.GetStringCount(), 2);
    }
    // An index past the count is ignored. The count itself is not tried here, because ChangeString
    // takes it as an add, as the next test shows.
    list.ChangeString(5, "x");
    EXPECT_EQ(Strings(list), (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(list.GetStringLength(1), 5);
    EXPECT_EQ(list.AddString(nullptr), -1);
    EXPECT_EQ(list.GetStringCount(), 2);
}

TEST(StringListClassTest, ChangeRemoveAndCopyKeepOwnedStrings)
{
    StringListClass list;
    list.AddString("one");
    list.ChangeString(1, "two");  // the count: an add
    list.ChangeString(0, "uno");
    EXPECT_EQ(Strings(list), (std::vector<std::string>{"uno", "two"}));
    char small[3];
    // The return value is 1 for success, not a length. Three bytes hold two letters and the
    // terminator, so "uno" is cut to "un".
    EXPECT_EQ(list.GetString(0, small, sizeof small), 1);
    EXPECT_STREQ(small, "un");  // cut to the buffer and terminated

    StringListClass copy(list);
    list.RemoveString(0);
    EXPECT_EQ(Strings(list), std::vector<std::string>{"two"});
    // The copy must own its text: removing "uno" from the original may not disturb it.
    EXPECT_EQ(Strings(copy), (std::vector<std::string>{"uno", "two"}));
    StringListClass& same = copy;
    copy = same;
    EXPECT_EQ(Strings(copy), (std::vector<std::string>{"uno", "two"}));
    copy.ResetList();
    EXPECT_EQ(copy.GetStringCount(), 0);
}

// h = upper(c) + ((h * 8) ^ h), worked by hand: 'A' = 65; then 66 + ((65 * 8) ^ 65) = 66 + (520 ^ 65)
// = 66 + 585 = 651.
TEST(StringListClassTest, HashValueFoldsCaseAndReadsTenCharacters)
{
    EXPECT_EQ(StringListClass::HashValue(nullptr), 0u);
    EXPECT_EQ(StringListClass::HashValue(""), 0u);
    EXPECT_EQ(StringListClass::HashValue("a"), 65u);
    EXPECT_EQ(StringListClass::HashValue("ab"), 651u);
    EXPECT_EQ(StringListClass::HashValue("AB"), 651u);
    // The first ten letters agree apart from case and the rest differ, so equal hashes show that
    // reading stops after ten. The check below shows that the tenth letter still counts.
    EXPECT_EQ(StringListClass::HashValue("abcdefghijKLM"), StringListClass::HashValue("ABCDEFGHIJxyz"));
    EXPECT_NE(StringListClass::HashValue("abcdefghi"), StringListClass::HashValue("abcdefghij"));
}

}  // namespace
