/*
 * Exercises the reader for definition files, which are text made of '#' sections holding commands
 * with parameters. A reader object is walked from the outside in: a section is opened first, then
 * a command in it, and parameters are fetched by index from the open command and converted to the
 * type asked for. The text can come from the preloaded storage, a mounted library or the disk, and
 * the first two are global, so the tests that open files run on a fixture built on
 * GlobalStateTest. The splitting of a single line into tokens is static and is tested without one.
 */
#include "foundation/DefFileObject.h"

#include <gtest/gtest.h>

#include "foundation/support/ArchiveBuilder.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using bh_test::TempDir;
using bh_test::WriteBytes;

namespace {

// gtest builds a new fixture for each test, so dir lasts for one test body.
class DefFileObjectTest : public bh_test::GlobalStateTest {
protected:
    TempDir dir;
};

// Every section as "name: cmd|param|param; cmd..." for comparing whole files at once.
std::string Dump(DefFileObject& file)
{
    std::string out;
    // The walk uses up the object's own section position, so a second Dump of the same object
    // would find nothing.
    while (file.OpenNextSection()) {
        out += std::string("[") + file.GetSectionName() + "]";
        while (file.OpenNextCommand()) {
            out += " ";
            out += file.GetCommandName();
            char param[64];
            for (int i = 0; i < file.GetCommandParamCount(); ++i) {
                // EXPECT is used because ASSERT needs a function returning void.
                EXPECT_TRUE(file.GetCommandParam(DFO_String, i, param, sizeof param));
                out += std::string("|") + param;
            }
            out += ";";
        }
    }
    return out;
}

std::vector<std::string> Tokens(const char* line)
{
    std::vector<std::string> tokens;
    // One byte more than the longest line, so that a token filling the whole line still has room
    // for its terminator.
    char token[DFO_MAX_LINE + 1];
    const char* rest = line;
    // The line is used up when the returned pointer is null; the loop tests this last because an
    // empty line still yields one empty token.
    do {
        rest = DefFileObject::GetParamString(rest, token, sizeof token);
        tokens.push_back(token);
    } while (rest);
    return tokens;
}

}  // namespace

TEST_F(DefFileObjectTest, ReadsAMaterialScriptAsTheTextureWindowWritesIt)
{
    WriteBytes("Scripts/Materials/brick.mtl",
               "#Basic Material Properties\r\n{\r\n\tAMBIENT_INTENSITY = 1.0;\r\n\tSELF_ILLUMINATION = 0, 0, 0;\r\n"
               "\tLIGHT_ILLUMINATION = FALSE;\r\n}\r\n");
    // Case and separators differ from the name written above, and the lookup has to bridge both.
    DefFileObject file("scripts\\materials\\BRICK.mtl");
    ASSERT_TRUE(file.IsValid());
    EXPECT_EQ(file.GetSectionCount(), 1);
    EXPECT_EQ(Dump(file),
              "[Basic Material Properties] AMBIENT_INTENSITY|1.0; SELF_ILLUMINATION|0|0|0; LIGHT_ILLUMINATION|FALSE;");
}

TEST_F(DefFileObjectTest, ClassifiesLinesByTheirFirstCharacter)
{
    WriteBytes("a.def",
               "BEFORE = 1\n"  // outside a section: dropped
               "// comment\n"
               "#First\n"
               "  { \n"
               "\tA = 1\n"
               "/ also a comment\n"
               "#Second\n"  // no '}' before it: a new section, A stays in First
               "B = 2\n"
               "}\n"
               "BETWEEN = 3\n"  // after '}': dropped
               "# Spaced Name \n"
               "C\n");
    DefFileObject file("a.def");
    EXPECT_EQ(file.GetSectionCount(), 3);
    // A name keeps the blank after '#' but loses the one at the end, and C shows that the braces
    // are optional.
    EXPECT_EQ(Dump(file), "[First] A|1;[Second] B|2;[ Spaced Name] C;");
}

TEST_F(DefFileObjectTest, AFileOfCommentsOrNoFileAtAllIsNotValid)
{
    WriteBytes("comments.def", "// one\n// two\n\n");
    DefFileObject comments("comments.def");
    EXPECT_FALSE(comments.IsValid());
    DefFileObject missing("missing.def");
    EXPECT_FALSE(missing.IsValid());
    // Walking an object that is not valid is allowed and finds nothing.
    EXPECT_FALSE(missing.OpenNextSection());
    EXPECT_FALSE(missing.OpenNextCommand());
    EXPECT_EQ(missing.GetSectionName(), nullptr);
}

TEST_F(DefFileObjectTest, OpenSectionFindsTheFirstOfThatNameIgnoringCase)
{
    WriteBytes("s.def", "#Settings\nONE = 1\n#settings\nTWO = 2\n#Other\nX\n");
    DefFileObject file("s.def");
    ASSERT_TRUE(file.OpenSection("SETTINGS"));
    EXPECT_STREQ(file.GetSectionName(), "Settings");
    ASSERT_TRUE(file.OpenNextCommand());
    EXPECT_STREQ(file.GetCommandName(), "ONE");
    // The second section of the same name is not merged into the first, so TWO is out of reach
    // here.
    EXPECT_FALSE(file.OpenNextCommand());
    EXPECT_FALSE(file.OpenSection("Missing"));
    EXPECT_STREQ(file.GetSectionName(), "Settings");  // unchanged
    EXPECT_EQ(file.GetCommandName(), nullptr);        // but the command walk starts again
    ASSERT_TRUE(file.OpenNextCommand());
    EXPECT_STREQ(file.GetCommandName(), "ONE");
    ASSERT_TRUE(file.OpenSection("other"));
    ASSERT_TRUE(file.OpenNextCommand());
    EXPECT_STREQ(file.GetCommandName(), "X");
    EXPECT_FALSE(file.OpenNextSection());
    EXPECT_EQ(file.GetSectionName(), nullptr);
    // Past the last section the walk stays at the end instead of starting over.
    EXPECT_FALSE(file.OpenNextSection());
}

TEST(DefFileObjectTokenTest, SplitsAtCommasEqualsAndSemicolonsNotSpaces)
{
    struct Case {
        const char* line;
        std::vector<std::string> tokens;
    };
    // A run of commas and equals signs counts as one separator, but a second ';' ends an empty
    // token. Quotes and parentheses keep separators inside a token and are themselves dropped.
    const Case CASES[] = {
        {"BUMP_MAP = common\\default_bump;", {"BUMP_MAP", "common\\default_bump"}},
        {"NAME value", {"NAME value"}},
        {"A = 1; B = 2", {"A", "1", "B", "2"}},
        {"COLOR = (255,128,0)", {"COLOR", "255,128,0"}},
        {"TEXT = \"a, b = c;\" , 'x;y'", {"TEXT", "a, b = c;", "x;y"}},
        {"A;;B", {"A", "", "B"}},
        {"A = , = B", {"A", "B"}},
        {"OPEN = \"never closed, here", {"OPEN", "never closed, here"}},
        {"TRAIL =   spaced   \t", {"TRAIL", "spaced"}},
        {"", {""}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Tokens(c.line), c.tokens);
    }
    char small[4];
    // The small buffer cuts only what is stored; the returned pointer still skips the whole name
    // and stands at "1".
    EXPECT_EQ(DefFileObject::GetParamString("LONGNAME = 1", small, sizeof small), std::string("1"));
    EXPECT_STREQ(small, "LON");
}

TEST_F(DefFileObjectTest, ConvertsParametersByType)
{
    WriteBytes("p.def",
               "#P\nBOOLS = on, YES, True, FALSE, 1\nCOLOR = (10,20), \"1, 2, 3, 4\", 7\n"
               "NUMBERS = 42, -3.5, 70000, 12abc, abc\nTEXT = abcdefgh\n");
    DefFileObject file("p.def");
    ASSERT_TRUE(file.OpenSection("P"));
    ASSERT_TRUE(file.OpenNextCommand());
    const bool BOOLS[] = {true, true, true, false, false};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        uint8_t value = 7;
        EXPECT_TRUE(file.GetCommandParam(DFO_Bool, i, &value, 1));
        EXPECT_EQ(value, BOOLS[i] ? 1 : 0);
    }
    ASSERT_TRUE(file.OpenNextCommand());
    uint8_t rgba[4];
    struct ColorCase {
        int index;
        uint8_t expected[4];
    };
    // Components left out become 255, so "7" gives 7, 255, 255, 255.
    const ColorCase COLORS[] = {{0, {10, 20, 255, 255}}, {1, {1, 2, 3, 4}}, {2, {7, 255, 255, 255}}};
    for (const ColorCase& c : COLORS) {
        SCOPED_TRACE(c.index);
        ASSERT_TRUE(file.GetCommandParam(DFO_Color, c.index, rgba, sizeof rgba));
        EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 4), std::vector<uint8_t>(c.expected, c.expected + 4));
    }
    ASSERT_TRUE(file.OpenNextCommand());
    int32_t i = 0;
    float f = 0;
    uint16_t w = 0;
    EXPECT_TRUE(file.GetCommandParam(DFO_Int, 0, &i, sizeof i));
    EXPECT_EQ(i, 42);
    EXPECT_TRUE(file.GetCommandParam(DFO_Float, 1, &f, sizeof f));
    EXPECT_EQ(f, -3.5f);
    EXPECT_TRUE(file.GetCommandParam(DFO_Word, 2, &w, sizeof w));
    // A word keeps the low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(w, uint16_t(70000 - 65536));
    EXPECT_TRUE(file.GetCommandParam(DFO_Int, 3, &i, sizeof i));
    EXPECT_EQ(i, 12);
    // Text without digits reads as 0 and still succeeds, so the return value does not tell it from
    // a real 0.
    EXPECT_TRUE(file.GetCommandParam(DFO_Int, 4, &i, sizeof i));
    EXPECT_EQ(i, 0);
    EXPECT_FALSE(file.GetCommandParam(DFO_Int, 0, &i, 2));  // destination too small for the type
    EXPECT_TRUE(file.GetCommandParam(DFO_ParamType(6), 0, &i, sizeof i));
    ASSERT_TRUE(file.OpenNextCommand());
    char text[4] = "zz";
    EXPECT_TRUE(file.GetCommandParam(DFO_String, 0, text, sizeof text));
    EXPECT_STREQ(text, "abc");  // bounded by the caller's buffer
    EXPECT_FALSE(file.GetCommandParam(DFO_String, 1, text, sizeof text));
    EXPECT_STREQ(text, "");
    i = 99;
    // A missing number leaves the destination alone, whereas the missing string above emptied it.
    EXPECT_FALSE(file.GetCommandParam(DFO_Int, 1, &i, sizeof i));
    EXPECT_EQ(i, 99);
    EXPECT_FALSE(file.GetCommandParam(DFO_Int, -1, &i, sizeof i));
}

TEST_F(DefFileObjectTest, DropsTheRestOfAnOverlongLine)
{
    std::string overlong(5000, 'x');
    overlong[4500] = '#';  // would start a section if the rest came back as a line
    WriteBytes("long.def", "#S\n" + overlong + "\nNEXT = 1\n");
    DefFileObject file("long.def");
    EXPECT_EQ(file.GetSectionCount(), 1);
    ASSERT_TRUE(file.OpenSection("S"));
    ASSERT_TRUE(file.OpenNextCommand());
    EXPECT_EQ(std::string(file.GetCommandName()), std::string(DFO_MAX_LINE, 'x'));
    ASSERT_TRUE(file.OpenNextCommand());
    EXPECT_STREQ(file.GetCommandName(), "NEXT");
}

TEST_F(DefFileObjectTest, ReadsFromTheStorageBeforeTheFileLayer)
{
    WriteBytes("stored.def", "#Stored\r\n\r\n  A = 1\r\nB\n");
    DefFileStorage storage;
    EXPECT_FALSE(storage.AddDefFile("missing.def"));
    ASSERT_TRUE(storage.AddDefFile("STORED.def"));
    EXPECT_TRUE(storage.AddDefFile("stored.DEF"));  // already there
    DFS_Item* item = storage.OpenDefFileItem("Stored.def");
    ASSERT_NE(item, nullptr);
    char line[5];
    std::vector<std::string> lines;
    std::vector<int> consumed;
    for (int n; (n = storage.GetDFSNextLine(item, line, sizeof line)) >= 0;) {
        lines.push_back(line);
        consumed.push_back(n);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"#Sto", "  A ", "B"}));  // bounded by the buffer
    // The counts cover the source, not the cut text: "#Stored" with two line ends, one of them the
    // skipped blank line, is 7 + 2 + 2 = 11.
    EXPECT_EQ(consumed, (std::vector<int>{11, 9, 2}));

    ASSERT_TRUE(def_file_storage.AddDefFile("stored.def"));
    // The disk copy changes after the storage took its own, so the dump shows which of the two was
    // read.
    WriteBytes("stored.def", "#Changed on disk\n");
    DefFileObject file("stored.def");
    EXPECT_EQ(Dump(file), "[Stored] A|1; B;");
}

TEST_F(DefFileObjectTest, ReadsDefinitionFilesFromALibrary)
{
    bh_test::ArchiveBuilder()
        .AddPacked("Brackenhold", "mpgames.def", "#Games\n{\n\tGAME = Deathmatch;\n}\n")
        .WriteTo("Data/base.fs");
    // The file exists only inside the library, so it can be found only after this mount.
    FileObject::AddFileLibrary("Data\\base.fs", 0);
    DefFileObject file("Brackenhold\\mpgames.def");
    EXPECT_EQ(Dump(file), "[Games] GAME|Deathmatch;");
}

TEST_F(DefFileObjectTest, DamagedFilesReadWithoutOverrunningAnything)
{
    struct Case {
        const char* file;
        // A negative value leaves the count unchecked.
        int sections;
        const char* dump_start;
    };
    // "[S] ||;" is an empty command name with two empty parameters. A lone '\r' ends no line, so
    // the whole text of the '\r'-only file becomes one section name.
    const Case CASES[] = {
        {"nul_bytes.def", 1, "[Sec] A|1;"},
        {"overlong_section_name.def", 2, nullptr},
        {"unterminated_quotes.def", 1, "[Q] A|never closed, at all;"},
        {"binary_garbage.def", -1, nullptr},
        {"only_separators.def", 1, "[S] ||;"},
        {"cr_only_line_ends.def", 1, "[Old Mac\rA = 1\rB]"},
        {"thousands_of_tokens.def", 1, "[Many] T|1|1|1|1"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.file);
        std::string path = std::string(BH_FIXTURE_DIR) + "/foundation/DefFileObject/" + c.file;
        // Without this, a lost fixture would pass unnoticed in a row that checks neither count nor
        // text.
        ASSERT_TRUE(std::filesystem::exists(path));
        DefFileObject file(path.c_str());
        if (c.sections >= 0) {
            EXPECT_EQ(file.GetSectionCount(), c.sections);
        }
        std::string dump = Dump(file);
        if (c.dump_start) {
            EXPECT_EQ(dump.substr(0, std::strlen(c.dump_start)), c.dump_start);
        }
    }
}
