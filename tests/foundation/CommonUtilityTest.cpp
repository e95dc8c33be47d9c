/*
 * Checks copying, widening, narrowing and path cutting of C strings. The tests run tables of
 * inputs or short runs of calls, and some fill their buffers with '#' beforehand so that a write
 * too far shows. Two meanings of the length argument matter here: the wide conversions count the
 * terminator in it, while the narrow copies take it as the number of characters to write, and -1
 * asks both for the whole string.
 */
#include "foundation/CommonUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

TEST(CommonUtilityTest, CopiesAreOwnedAndNullStaysNull)
{
    for (const char* text : {"", "a", "Textures\\wall.tga", "\xE9t\xE9"}) {
        SCOPED_TRACE(text);
        for (char* (*copier)(const char*) : {CopyString, StrDup}) {
            char* copy = copier(text);
            ASSERT_NE(copy, nullptr);
            // Even the empty string needs a new block, because the caller hands the result to
            // delete[].
            EXPECT_NE(copy, text);
            EXPECT_STREQ(copy, text);
            delete[] copy;
        }
    }
    EXPECT_EQ(CopyString(nullptr), nullptr);
    EXPECT_EQ(StrDup(nullptr), nullptr);
}

TEST(CommonUtilityTest, WideConversionsStopAtLengthMinusOneAndTerminate)
{
    struct Case {
        const char* name;
        const char* source;
        int length;
        std::wstring want;
    };
    const Case CASES[] = {
        {"whole string", "abc", -1, L"abc"},
        {"room to spare", "abc", 10, L"abc"},
        {"exact room", "abc", 4, L"abc"},
        {"cut short", "abcdef", 3, L"ab"},
        {"room for the terminator only", "abc", 1, L""},
        {"latin-1 bytes keep their values", "\xE9\xFF", -1, std::wstring{wchar_t(0xE9), wchar_t(0xFF)}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        wchar_t wide[16];
        // For "abcdef" with length 3, indexes 0 to 2 receive 'a', 'b' and the terminator, and
        // index 3 must still hold '#'.
        std::fill(std::begin(wide), std::end(wide), L'#');
        ConvertAnsiStringToWide(wide, c.source, c.length);
        EXPECT_EQ(std::wstring(wide), c.want);
        EXPECT_EQ(wide[c.want.size() + 1], L'#');  // nothing beyond the terminator

        char narrow[16];
        std::fill(std::begin(narrow), std::end(narrow), '#');
        ConvertWideStringToAnsi(narrow, c.want.c_str(), -1);
        // Only what survived the first conversion can come back, so the source is cut to that size
        // first.
        EXPECT_EQ(std::string(narrow), std::string(c.source).substr(0, c.want.size()));
    }
    wchar_t untouched[2] = {L'#', L'#'};
    ConvertGenericStringToWide(untouched, "abc", 0);  // no room: nothing written, not even at -1
    ConvertAnsiStringToWide(untouched, nullptr, 2);
    EXPECT_EQ(untouched[0], L'#');
    char narrow[4] = "##";
    // 0x20AC does not fit in one Latin-1 byte and becomes '?', while the 'x' after it passes
    // unchanged.
    const wchar_t beyond_latin1[] = {wchar_t(0x20AC), L'x', 0};
    ConvertWideStringToAnsi(narrow, beyond_latin1, 4);
    EXPECT_STREQ(narrow, "?x");
}

TEST(CommonUtilityTest, NarrowCopiesCopyLengthCharactersOrTheWholeString)
{
    char out[8];
    std::memset(out, '#', sizeof out);
    ConvertGenericStringToAnsi(out, "abcdef", 3);
    EXPECT_EQ(std::string(out, 4), "abc#");  // strncpy: not terminated when cut
    ConvertAnsiStringToGeneric(out, "xy", -1);
    EXPECT_STREQ(out, "xy");
    // A count beyond the text pads with zeros: 'z' and three zeros fill four bytes, and the fifth
    // keeps its '#'.
    ConvertAnsiStringToGeneric(out, "z", 4);
    EXPECT_EQ(std::string(out, 5), std::string("z\0\0\0#", 5));
}

TEST(CommonUtilityTest, CutPathResolvesDotComponents)
{
    struct Case {
        const char* name;
        const char* source;
        const char* want;
        // Set when a component inside the path was removed; dropping only the final dot alters the
        // text but still gives false.
        bool changed;
    };
    // clang-format off
    const Case CASES[] = {
        {"nothing to do",          "Textures\\wall.tga",           "Textures\\wall.tga",   false},
        {"dot component",          "a\\.\\b.tga",                  "a\\b.tga",             true},
        {"leading dot",            ".\\a\\b",                      "a\\b",                 true},
        {"dot dot climbs",         "a\\b\\..\\c",                  "a\\c",                 true},
        {"two climbs",             "a\\b\\..\\..\\c",              "c",                    true},
        {"nothing to climb",       "..\\a",                        "..\\a",                false},
        {"climb onto dot dot",     "..\\..\\a",                    "..\\..\\a",            false},
        {"climb stops at root",    "\\..\\a",                      "\\..\\a",              false},
        {"final dot dropped",      "a\\b\\.",                      "a\\b\\",               false},
        {"final dot dot stays",    "a\\b\\..",                     "a\\b\\..",             false},
        {"dots inside names stay", "a.b\\..c\\c..\\d.",            "a.b\\..c\\c..\\d.",    false},
        {"empty",                  "",                             "",                     false},
    };
    // clang-format on
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        char out[64];
        EXPECT_EQ(CutPath(out, c.source), c.changed);
        EXPECT_STREQ(out, c.want);
    }
    // Source and destination may be the same buffer, so no character may be overwritten before it
    // has been read.
    char in_place[] = "a\\x\\..\\b";
    EXPECT_TRUE(CutPath(in_place, in_place));
    EXPECT_STREQ(in_place, "a\\b");
}

}  // namespace
