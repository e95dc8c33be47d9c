/*
 * Checks text comparison, searching, lowering and character classes that know only ASCII letters.
 * Bytes from 0x80 up count as plain values, so results do not depend on the locale. The first test
 * runs one table through three comparison functions, which keeps them in agreement with each
 * other.
 */
#include "platform/CaseCompare.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct CompareCase {
    const char* a;
    const char* b;
    int sign;
};

// Reduces a result to -1, 0 or 1, because the size of a comparison result carries no meaning. For
// -5 it computes 0 - 1 = -1.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST(CaseCompareTest, ComparesAsciiIgnoringCaseAndLatin1Exactly)
{
    // clang-format off
    const CompareCase cases[] = {
        {"Textures", "textures", 0},
        {"MAPS\\a",  "maps\\A",  0},
        {"abc",      "abd",     -1},
        {"abc",      "ab",       1},
        {"",         "",         0},
        {"_",        "a",       -1},   // '_' (0x5F) sorts before 'a' once letters are lower case
        {"\xC4",     "\xE4",    -1},   // Latin-1 A-umlaut and a-umlaut differ
        {"\xE4",     "z",        1},   // high bytes compare unsigned
    };
    // clang-format on
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(Sign(bh::StrICmp(c.a, c.b)), c.sign);
        EXPECT_EQ(Sign(bh::CompareIgnoreCase(c.a, c.b)), c.sign);
        // Equality must hold exactly where the ordering functions give zero.
        EXPECT_EQ(bh::EqualsIgnoreCase(c.a, c.b), c.sign == 0);
    }
    EXPECT_EQ(bh::StrNICmp("ABCdef", "abcXYZ", 3), 0);
    // The limit of 4 brings in the first differing pair, 'd' against 'x'.
    EXPECT_NE(bh::StrNICmp("ABCdef", "abcXYZ", 4), 0);
}

TEST(CaseCompareTest, SearchFindsTheFirstMatchIgnoringCase)
{
    const char* hay = "Scripts\\Materials\\Walls.MTL";
    // "Scripts" and its backslash take 8 characters, "Materials" and its backslash 10 more and
    // "Walls" 5, so the matches start at 8 and 23.
    EXPECT_EQ(bh::StrIStr(hay, "materials"), hay + 8);
    EXPECT_EQ(bh::StrIStr(hay, ".mtl"), hay + 23);
    EXPECT_EQ(bh::StrIStr(hay, ""), hay);
    EXPECT_EQ(bh::StrIStr(hay, "textures"), nullptr);
    // The text ends while the needle still has a character left, which must count as no match.
    EXPECT_EQ(bh::StrIStr("ab", "abc"), nullptr);
    // Index 0 gives "aA" and index 1 gives "Aa", so the search has to restart inside the run of
    // equal letters to find "aB" at 2.
    EXPECT_EQ(bh::FindIgnoreCase("aAaB", "ab"), 2u);
    // An array rather than a pointer to a literal, since the function writes into it.
    char text[] = "MiXeD\xC4";
    bh::AsciiLowerInPlace(text);
    EXPECT_STREQ(text, "mixed\xC4");
}

}  // namespace

namespace {

TEST(CaseCompareTest, CharacterClassesAreThoseOfTheCLocale)
{
    struct Case {
        const char* name;
        // Unsigned, so that 0xC4 stays 196 instead of turning negative where plain char is signed.
        unsigned char c;
        bool alnum, space;
    };
    // clang-format off
    const Case cases[] = {
        {"digit",              '7',  true,  false},
        {"upper letter",       'Q',  true,  false},
        {"lower letter",       'z',  true,  false},
        {"underscore",         '_',  false, false},
        {"blank",              ' ',  false, true},
        {"tab",                '\t', false, true},
        {"carriage return",    '\r', false, true},
        {"vertical tab",       '\v', false, true},
        {"form feed",          '\f', false, true},
        {"NUL",                0,    false, false},
        {"Latin-1 A-umlaut",   0xC4, false, false},   // a letter in a Latin-1 locale, never here
        {"no-break space",     0xA0, false, false},   // a blank in a Latin-1 locale, never here
        {"next line",          0x85, false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bh::AsciiIsAlnum(c.c), c.alnum);
        EXPECT_EQ(bh::AsciiIsSpace(c.c), c.space);
    }
}

}  // namespace
