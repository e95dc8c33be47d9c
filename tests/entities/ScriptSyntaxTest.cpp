/*
 * Checks the script command table and the readers for script text. A syntax file becomes a list of
 * terms with typed parameters, and the token reader splits text while carrying a position from
 * call to call. The int, float, string and bool readers take a literal, the marker "?" for a
 * default or, except for bool, a "( rand ... )" range, and report how far they read. Value objects
 * keep a range as its ends and draw from it at each Get call. Int draws come from the global
 * NewRand generator, so the test that seeds it also puts its state back.
 */
#include "entities/ScriptSyntax.h"

#include "foundation/NewRand.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

std::string Fixture(const char* name)
{
    return std::string(BH_FIXTURE_DIR) + "/entities/CScriptSyntax/" + name;
}

// Binary mode keeps the line feeds exactly as given. The unnamed stream closes at the end of the
// statement, so the file can be read straight after the call.
void WriteFile(const char* path, const char* text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Collects tokens until the first false return. A comment also gives false, so words on lines
// after a comment would not be collected.
std::vector<std::string> Tokens(const char* text)
{
    std::vector<std::string> tokens;
    std::string token;
    int position = 0;
    while (CScriptSyntax::AddNextToken(text, token, position, nullptr)) tokens.push_back(token);
    return tokens;
}

// The generator's state, so that a test can seed the generator and put it back afterwards.
struct SavedRand {
    uint32_t state[NewRand::MT_N + 1];
    int left;
    // Kept as an offset from the start of the state array and turned back into a pointer by
    // Restore.
    ptrdiff_t next;
    // Uses up one draw itself, so the state put back later is the one after that draw. The order
    // matters: before the draw the generator might still be unseeded.
    SavedRand()
    {
        drawMT();  // seeded from here on, so next points into the state
        std::memcpy(state, NewRand::state, sizeof state);
        left = NewRand::left;
        next = NewRand::next - NewRand::state;
    }
    void Restore() const
    {
        std::memcpy(NewRand::state, state, sizeof state);
        NewRand::left = left;
        NewRand::next = NewRand::state + next;
    }
};

}  // namespace

TEST(CScriptSyntaxTest, SyntaxFileGivesTermsWithTypedParametersAndDescriptions)
{
    bh_test::TempDir dir;
    CScriptSyntax syntax(Fixture("commands.def").c_str());
    ASSERT_EQ(syntax.GetCount(), 4);
    SScriptTerm* wait = syntax.Get(0);
    EXPECT_STREQ(wait->name, "Wait");
    // The comma inside a description must survive, although commas also separate the fields of a
    // parameter line.
    EXPECT_STREQ(wait->desc, "Waits, then goes on");
    ASSERT_EQ(wait->params.GetCount(), 1);
    EXPECT_STREQ(wait->params.Get(0)->name, "time");
    EXPECT_EQ(wait->params.Get(0)->type, SSPT_FLOAT);
    EXPECT_STREQ(wait->params.Get(0)->default_value, "1.0");
    EXPECT_STREQ(wait->params.Get(0)->desc, "seconds, at least 0");

    SScriptTerm* door = syntax.Get(1);
    EXPECT_STREQ(door->name, "Open_Door");
    // A term without a description has a null desc, not an empty string, so users of the table
    // must check it.
    EXPECT_EQ(door->desc, nullptr);
    ASSERT_EQ(door->params.GetCount(), 2);
    EXPECT_EQ(door->params.Get(0)->type, SSPT_OBJECT);
    EXPECT_STREQ(door->params.Get(0)->default_value, "?");
    EXPECT_EQ(door->params.Get(1)->type, SSPT_INT);  // written INT

    SScriptTerm* say = syntax.Get(2);
    EXPECT_STREQ(say->desc, "second");  // "!DESC" then "!Desc": the later one wins
    ASSERT_EQ(say->params.GetCount(), 2);
    EXPECT_EQ(say->params.Get(0)->type, SSPT_STRING);
    // An unknown type word does not drop the parameter: it stays in the list, marked as invalid,
    // and the count remains 2.
    EXPECT_EQ(say->params.Get(1)->type, SSPT_INVALID);  // "colour" is no type

    EXPECT_STREQ(syntax.Get(3)->name, "Stop");
    EXPECT_EQ(syntax.Get(3)->params.GetCount(), 0);
    EXPECT_EQ(syntax.Get(3)->desc, nullptr);
}

// Reading does not resume at the next term, so one incomplete line costs its own term and those
// after it, while the terms already finished stay.
TEST(CScriptSyntaxTest, ShortParameterLineEndsTheReadingAndDropsItsTerm)
{
    bh_test::TempDir dir;
    CScriptSyntax syntax(Fixture("missing_description.def").c_str());
    ASSERT_EQ(syntax.GetCount(), 1);
    EXPECT_STREQ(syntax.Get(0)->name, "Good");
    EXPECT_EQ(syntax.IndexOf("Later"), -1);
}

TEST(CScriptSyntaxTest, UnreadableOrBinaryFilesGiveNoUsableTerms)
{
    bh_test::TempDir dir;
    CScriptSyntax missing("Scripts\\ScriptSyntax\\commands.def");
    EXPECT_EQ(missing.GetCount(), 0);
    EXPECT_EQ(missing.Get(0), nullptr);
    EXPECT_EQ(missing.IndexOf("Wait"), -1);
    CScriptSyntax binary(Fixture("binary.def").c_str());
    for (int i = 0; i < binary.GetCount(); i++) ASSERT_NE(binary.Get(i)->name, nullptr);
    CScriptSyntax empty;
    EXPECT_EQ(empty.GetCount(), 0);
}

TEST(CScriptSyntaxTest, IndexOfIgnoresCaseAndAnswersTheFirstOfEqualNames)
{
    bh_test::TempDir dir;
    // The repeated name still takes up an entry: the count is 4 and gamma has index 3, but a
    // lookup of "beta" stops at index 1 and never answers 2.
    WriteFile("syntax.def", "#Alpha\n#Beta\na = int, 1, x\n#BETA\n#gamma\n");
    CScriptSyntax syntax("syntax.def");
    ASSERT_EQ(syntax.GetCount(), 4);
    struct Case {
        const char* name;
        const char* query;
        int index;
    };
    const Case cases[] = {{"exact", "Alpha", 0},    {"lower", "beta", 1},   {"upper", "GAMMA", 3},
                          {"missing", "delta", -1}, {"prefix", "Alph", -1}, {"null", nullptr, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(syntax.IndexOf(c.query), c.index);
    }
    syntax.Free();
    EXPECT_EQ(syntax.GetCount(), 0);
}

// An opening parenthesis that begins a token stands alone, while a closing one stays attached to
// the word before it: "(x)" gives "(" and "x)". This is why a range needs a blank before its
// closing parenthesis. Quotes can give an empty token, so only the return value tells whether one
// was found.
TEST(CScriptSyntaxTest, TokensSplitAtSeparatorsQuotesAndParentheses)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> tokens;
    };
    // clang-format off
    const Case cases[] = {
        {"mixed line",        "A, B; \"c d\" (x) // comment, more", {"A", "B", "c d", "(", "x)"}},
        {"comment ends line", "word // further words, and commas", {"word"}},
        {"empty quotes",      "\"\" b",                             {"", "b"}},
        {"open quote",        "\"abc def",                          {"abc def"}},
        {"quote to line end", "\"ab\ncd",                           {"ab", "cd"}},
        {"words over lines",  "a\r\n\tb;;c",                        {"a", "b", "c"}},
        {"paren in word",     "5) (rand",                           {"5)", "(", "rand"}},
        {"only separators",   " ,; \n",                             {}},
        {"single slash",      "/a b",                               {"/a", "b"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tokens(c.text), c.tokens);
    }
}

TEST(CScriptSyntaxTest, TokenReaderHandsOutSkippedTextAndStopsAtACommentsLineEnd)
{
    const char* text = "A ,\t// note\nB";
    std::string token, separators;
    int position = 0;
    ASSERT_TRUE(CScriptSyntax::AddNextToken(text, token, position, &separators));
    EXPECT_EQ(token, "A");
    EXPECT_EQ(separators, "");
    // False does not mean the end of the text. The reader has passed the blank, comma, tab and
    // comment at positions 1 to 10 and stops at 11, so the next call goes on with the following
    // line.
    EXPECT_FALSE(CScriptSyntax::AddNextToken(text, token, position, &separators));
    EXPECT_EQ(token, "");
    EXPECT_EQ(separators, " ,\t// note");
    EXPECT_EQ(position, 11);  // on the line feed
    ASSERT_TRUE(CScriptSyntax::AddNextToken(text, token, position, &separators));
    EXPECT_EQ(token, "B");
    EXPECT_EQ(separators, "\n");
    EXPECT_FALSE(CScriptSyntax::AddNextToken(text, token, position, &separators));
    EXPECT_EQ(position, 13);

    position = 99;
    EXPECT_FALSE(CScriptSyntax::AddNextToken(text, token, position, nullptr));
    position = -1;
    EXPECT_FALSE(CScriptSyntax::AddNextToken(text, token, position, nullptr));
    EXPECT_FALSE(CScriptSyntax::AddNextToken(nullptr, token, position, nullptr));
    // GetToken ignores the incoming position and reads from the start: going on from 12 would have
    // given "B". On return the position is just past "A".
    position = 12;
    ASSERT_TRUE(CScriptSyntax::GetToken(text, token, position, nullptr));
    EXPECT_EQ(token, "A");
    EXPECT_EQ(position, 1);
}

// The returned line includes the line ends of any blank lines after it, so its length is the
// distance to the next line with text: 4 characters and 3 line ends here put "def" at offset 7.
// False on empty text can end a loop over lines.
TEST(CScriptSyntaxTest, GetLineKeepsTheLineEndsThatFollowTheFirstLine)
{
    std::string line;
    ASSERT_TRUE(CScriptSyntax::GetLine("ab c\r\n\ndef\n", line));
    EXPECT_EQ(line, "ab c\r\n\n");
    ASSERT_TRUE(CScriptSyntax::GetLine("tail", line));
    EXPECT_EQ(line, "tail");
    EXPECT_FALSE(CScriptSyntax::GetLine("", line));
    EXPECT_FALSE(CScriptSyntax::GetLine(nullptr, line));
}

// A literal goes into arg1. A range with one end runs from 0, so "( rand 3 )" gives 0 and 3, and
// two ends are stored as written, even when reversed. A failed read can still leave a part behind,
// as "12a" leaves 12, so the result must be checked. A default has to be used up completely: "5 "
// fails because of its trailing blank.
TEST(CScriptSyntaxTest, IntValuesReadLiteralsDefaultsAndRanges)
{
    struct Case {
        const char* name;
        const char* text;
        const char* def;
        bool ok;
        int type;
        int arg1;
        int arg2;
    };
    // clang-format off
    const Case cases[] = {
        {"literal",            "12",             nullptr, true,  CScriptInt::EVALUE, 12, 0},
        {"negative",           "-40 x",          nullptr, true,  CScriptInt::EVALUE, -40, 0},
        {"trailing letter",    "12a",            nullptr, false, CScriptInt::EVALUE, 12, 0},
        {"one end",            "( rand 3 )",     nullptr, true,  CScriptInt::ERAND, 0, 3},
        {"two ends reversed",  "( rand 3 1 )",   nullptr, true,  CScriptInt::ERAND, 3, 1},
        {"rand any case",      "(RAND,2;8 )",    nullptr, true,  CScriptInt::ERAND, 2, 8},
        {"paren on number",    "( rand 3)",      nullptr, false, CScriptInt::ERAND, 0, 0},
        {"no closing",         "( rand 1 3",     nullptr, false, CScriptInt::ERAND, 1, 3},
        {"not rand",           "( roll 3 )",     nullptr, false, CScriptInt::ERAND, 0, 0},
        {"default",            "?",              "5",     true,  CScriptInt::EVALUE, 5, 0},
        {"default range",      "? 9",            "(rand 4 )", true, CScriptInt::ERAND, 0, 4},
        {"default blank left", "?",              "5 ",    false, CScriptInt::EVALUE, 5, 0},
        {"no default",         "?",              nullptr, false, CScriptInt::ENONE, 0, 0},
        {"marker with letter", "?5",             "5",     false, CScriptInt::EVALUE, 0, 0},
        {"empty",              "",               nullptr, false, CScriptInt::EVALUE, 0, 0},
        {"beyond int",         "99999999999",    nullptr, true,  CScriptInt::EVALUE, INT_MAX, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptInt* value = nullptr;
        int advance = -1;
        EXPECT_EQ(CScriptSyntax::GetIntParam(c.text, advance, value, c.def), c.ok);
        // The reader allocates the value even when it returns false, and the caller has to delete
        // it in both cases.
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->type, c.type);
        EXPECT_EQ(value->arg1, c.arg1);
        EXPECT_EQ(value->arg2, c.arg2);
        delete value;
    }
    int advance = 0;
    CScriptInt value;
    EXPECT_TRUE(value.Init("  7 8", advance, nullptr));
    EXPECT_EQ(advance, 3);
    EXPECT_EQ(value.GetInt(), 7);
    // The variable still holds 3 from the call before, yet reading begins at the start of the
    // text: it is purely an output. 12 is the offset just past the closing parenthesis.
    EXPECT_TRUE(value.Init("( rand 2 8 ) 5", advance, nullptr));
    EXPECT_EQ(advance, 12);
    EXPECT_EQ(CScriptInt().GetInt(), 0);
}

TEST(CScriptSyntaxTest, IntRangesDrawBothEndsInEitherOrderFromTheGenerator)
{
    // After seedMT(4357) the generator's first five draws are 3510405877, 4290933890, 2191955339, 564929546
    // and 152112058 (NewRandTest checks them against std::mt19937). A range [min, max] maps a draw u to
    // min + u % (max - min + 1); the values below are worked out by hand from those five numbers.
    struct Case {
        const char* name;
        int a;
        int b;
        int drawn[5];
    };
    // For 1 to 3 the first draw gives 3510405877 % 3 = 1, so the value is 1 + 1 = 2. Reversed ends
    // give the same values, because the lower end is the base either way. For the full range the
    // first value is 3510405877 - 2147483648 = 1362922229.
    const Case cases[] = {
        {"ascending", 1, 3, {2, 3, 3, 3, 2}},
        {"descending", 3, 1, {2, 3, 3, 3, 2}},
        {"single", 5, 5, {5, 5, 5, 5, 5}},
        {"negative", -2, 1, {-1, 0, 1, 0, 0}},
        // |b - a| + 1 is 2^32: the draw itself, offset from INT_MIN.
        {"full", INT_MAX, INT_MIN, {1362922229, 2143450242, 44471691, -1582554102, -1995371590}},
    };
    SavedRand saved;  // the other tests' draws go on where they were
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptInt value;
        value.type = CScriptInt::ERAND;
        value.arg1 = c.a;
        value.arg2 = c.b;
        // Seeding again for each case gives all of them the same five draws, whatever the case
        // before used up.
        seedMT(4357);
        for (int expected : c.drawn) EXPECT_EQ(value.GetInt(), expected);
        // Every value of a small range comes up, and nothing outside it.
        if (c.name != std::string("full")) {
            const int low = std::min(c.a, c.b), high = std::max(c.a, c.b);
            std::set<int> seen;
            // These draws continue the seeded sequence, so the 200 values are the same on every
            // run and the check for completeness cannot fail by chance.
            for (int i = 0; i < 200; i++) seen.insert(value.GetInt());
            EXPECT_EQ(int(seen.size()), high - low + 1);
            EXPECT_EQ(*seen.begin(), low);
            EXPECT_EQ(*seen.rbegin(), high);
        }
    }
    saved.Restore();
}

TEST(CScriptSyntaxTest, FloatValuesParseAndRangesStayBetweenTheirEnds)
{
    struct Case {
        const char* name;
        const char* text;
        const char* def;
        bool ok;
        int type;
        float arg1;
        float arg2;
    };
    // clang-format off
    const Case cases[] = {
        {"literal",     "2.5",              nullptr, true,  CScriptFloat::EVALUE, 2.5f, 0.0f},
        {"exponent",    "1e2",              nullptr, true,  CScriptFloat::EVALUE, 100.0f, 0.0f},
        {"comma stops", "1,5",              nullptr, true,  CScriptFloat::EVALUE, 1.0f, 0.0f},
        {"letters",     "2.5m",             nullptr, false, CScriptFloat::EVALUE, 2.5f, 0.0f},
        {"range",       "( rand 2 4 )",     nullptr, true,  CScriptFloat::ERAND, 2.0f, 4.0f},
        {"one end",     "( rand 0.5 )",     nullptr, true,  CScriptFloat::ERAND, 0.0f, 0.5f},
        {"default",     "?",                "0.25",  true,  CScriptFloat::EVALUE, 0.25f, 0.0f},
        {"no default",  "?",                nullptr, false, CScriptFloat::ENONE, 0.0f, 0.0f},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptFloat* value = nullptr;
        int advance = 0;
        EXPECT_EQ(CScriptSyntax::GetFloatParam(c.text, advance, value, c.def), c.ok);
        EXPECT_EQ(value->type, c.type);
        EXPECT_EQ(value->arg1, c.arg1);
        EXPECT_EQ(value->arg2, c.arg2);
        delete value;
    }
    CScriptFloat range;
    int advance = 0;
    ASSERT_TRUE(range.Init("( rand 2 4 )", advance, nullptr));
    for (int i = 0; i < 1000; i++) {
        const float f = range.GetFloat();
        ASSERT_GE(f, 2.0f);
        ASSERT_LE(f, 4.0f);
    }
    // Ends whose difference overflows float still give finite values between them.
    range.arg1 = -3e38f;
    // The difference is 6e38, beyond the largest float of about 3.4e38, so computing it in float
    // would give infinity.
    range.arg2 = 3e38f;
    for (int i = 0; i < 100; i++) {
        const float f = range.GetFloat();
        // Both comparisons are false for NaN, so this rejects it along with infinities.
        ASSERT_TRUE(f >= -3e38f && f <= 3e38f);
    }
}

// Strings are more lenient than numbers. Empty text is a valid empty value, a parenthesis not
// followed by rand is skipped and the next word taken, and "?abc" is an ordinary word, where the
// int reader rejects "?5". Only a lone "?" asks for the default.
TEST(CScriptSyntaxTest, StringValuesTakeLiteralsDefaultsAndPrefixedRanges)
{
    struct Case {
        const char* name;
        const char* text;
        const char* def;
        bool ok;
        int type;
        const char* value;
    };
    // clang-format off
    const Case cases[] = {
        {"word",           "door1 x",        nullptr, true,  CScriptString::EVALUE, "door1"},
        {"quoted",         "\"a b\"",        nullptr, true,  CScriptString::EVALUE, "a b"},
        {"empty",          "",               nullptr, true,  CScriptString::EVALUE, ""},
        {"not rand",       "( open 1 )",     nullptr, true,  CScriptString::EVALUE, "open"},
        {"marker word",    "?abc",           "gate",  true,  CScriptString::EVALUE, "?abc"},
        {"default",        "?",              "gate",  true,  CScriptString::EVALUE, "gate"},
        {"no default",     "?",              nullptr, false, CScriptString::ENONE,  nullptr},
        {"range no close", "( rand d 1 4",   nullptr, false, CScriptString::ERAND,  "d"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptString* value = nullptr;
        int advance = 0;
        EXPECT_EQ(CScriptSyntax::GetStringParam(c.text, advance, value, c.def), c.ok);
        EXPECT_EQ(value->type, c.type);
        if (c.value) {
            EXPECT_STREQ(value->string, c.value);
        } else {
            EXPECT_EQ(value->string, nullptr);
        }
        delete value;
    }
    CScriptString* doors = nullptr;
    int advance = 0;
    ASSERT_TRUE(CScriptSyntax::GetObjectParam("( rand door 1 3 )", advance, doors, nullptr));
    std::set<std::string> seen;
    // A range of strings is a prefix followed by a drawn number. The set stores a copy of each
    // text, so later draws cannot change those already seen.
    for (int i = 0; i < 100; i++) seen.insert(doors->GetString());
    EXPECT_EQ(seen, (std::set<std::string>{"door1", "door2", "door3"}));
    // The widest draw still fits the result buffer.
    doors->arg1 = INT_MIN;
    // Equal ends leave one possible value, and INT_MIN has the longest text an int can have, 11
    // characters with its sign.
    doors->arg2 = INT_MIN;
    EXPECT_STREQ(doors->GetString(), "door-2147483648");
    ASSERT_TRUE(doors->Init("plain", advance, nullptr));  // a second Init replaces the first
    EXPECT_STREQ(doors->GetString(), "plain");
    delete doors;
    EXPECT_STREQ(CScriptString().GetString(), "");
}

TEST(CScriptSyntaxTest, BoolValuesAcceptOnlyTheFourWords)
{
    struct Case {
        const char* name;
        const char* text;
        const char* def;
        bool ok;
        bool value;
    };
    // Numbers and other words are refused, even "1" and "yes". Unlike in the other readers, a word
    // that merely begins with "?" takes the default here, so "?x" gives on.
    const Case cases[] = {{"On", "On", nullptr, true, true},          {"FALSE", "FALSE x", nullptr, true, false},
                          {"true", "true", nullptr, true, true},      {"off", " off", nullptr, true, false},
                          {"one", "1", nullptr, false, false},        {"yes", "yes", nullptr, false, false},
                          {"default", "?", "off", true, false},       {"marker word", "?x", "on", true, true},
                          {"no default", "?", nullptr, false, false}, {"empty", "", nullptr, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected result, so a reader that returns true without
        // storing anything fails the check.
        bool value = !c.value;
        int advance = 0;
        EXPECT_EQ(CScriptSyntax::GetBoolParam(c.text, advance, value, c.def), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

// Words are compared with the table without underscores and case, and a match takes the table's
// spelling wherever it stands in the line: "W_ait" becomes "Wait", but "x_y" is no term and stays.
// Quotes are kept around text with a blank or no text at all, and dropped around a single word.
// Comments are copied unchanged, and blanks or line feeds at the very end are lost.
TEST(CScriptSyntaxTest, OldScriptsTakeTheTablesSpellingAndKeepCommentsAndQuotes)
{
    bh_test::TempDir dir;
    WriteFile("syntax.def", "#AbcDef\n#Wait\n");
    CScriptSyntax syntax("syntax.def");
    ASSERT_EQ(syntax.GetCount(), 2);
    struct Case {
        const char* name;
        const char* old_text;
        const char* new_text;
    };
    // clang-format off
    const Case cases[] = {
        {"terms and quotes",   "Abc_Def \"a b\" x_y",            "AbcDef \"a b\" x_y"},
        {"quoted word",        "wait \"word\"",                  "Wait word"},
        {"empty quotes",       "x \"\"",                         "x \"\""},
        {"comment in middle",  "abc_def 1\n// a_b note\nW_ait 2\n", "AbcDef 1\n// a_b note\nWait 2"},
        {"comment first",      "// head\n\tAbc_Def",             "// head\n\tAbcDef"},
        {"trailing comment",   "wait, 1 // end\n\n",             "Wait, 1 // end"},
        {"separators kept",    " x ;, y",                        " x ;, y"},
        {"parameter as term",  "x_y wait",                       "x_y Wait"},
        {"only comment",       "// c",                           "// c"},
        {"nothing",            " \n",                            ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is a new array that the caller releases with delete[]. Text without any words
        // gives an empty string; null comes back for null input.
        char* converted = syntax.ConvertOldScript(c.old_text);
        ASSERT_NE(converted, nullptr);
        EXPECT_STREQ(converted, c.new_text);
        delete[] converted;
    }
    EXPECT_EQ(syntax.ConvertOldScript(nullptr), nullptr);
}
