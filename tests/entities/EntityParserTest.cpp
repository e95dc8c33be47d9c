/*
 * Feeds definition texts to EntityParser and checks the templates that come out, down to packed
 * colours, checksums and parameter comments. Texts are built by Template, written to a file by the
 * fixture's Parse and read back through the parser's constructor, while the macro tests call the
 * expansion directly on a string. Expansion comes before parsing, and templates are taken in file
 * order, so a damaged definition ends the parse but leaves the earlier ones in place. Several
 * tests rely on that order by putting the good OMNI text first.
 */
#include "entities/EntityParser.h"

#include <gtest/gtest.h>

#include "support/GlobalState.h"
#include "support/TempDir.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// A complete template: all five sections, Parameters last.
std::string Template(const std::string& header, const std::string& type, const std::string& parameters,
                     const std::string& image = "MODEL BOX\n    COLOR 255 255 0\n")
{
    // The closing braces follow `image` and `parameters` directly, so callers end those texts with
    // their own newline. Empty parameters still give a valid block.
    return "#" + header + "\n#Type <" + type + ">\n#TraceType <Trace>\n#EntityLocation <Anywhere>\n" +
           "#EditorImage\n{\n    " + image + "}\n#Parameters\n{\n" + parameters + "}\n\n";
}

// Serves as the good first template and as the base for extends. The text after each `//` is data
// here, since the parser keeps it as the parameter's comment.
const std::string OMNI = Template("Lights\\Omni", "POINT_LIGHT",
                                  "    FLOAT range = 100.0; // how far it shines\n"
                                  "    BOOL dynamic = TRUE; // moves with its path\n"
                                  "    COLOR color = 255 128 0 255; // its colour\n");

class EntityParserTest : public bh_test::GlobalStateTest {
protected:
    std::unique_ptr<EntityParser> Parse(const std::string& text)
    {
        std::filesystem::create_directories("Brackenhold");
        // The temporary stream closes at the semicolon, which flushes the text before the parser
        // opens the file. A second call in the same test overwrites the first file.
        std::ofstream("Brackenhold/entities.def", std::ios::binary) << text;
        return std::make_unique<EntityParser>("Brackenhold\\entities.def");
    }
    // The only template of a file holding `parameters` in an otherwise complete definition.
    std::unique_ptr<EntityParser> ParseParameters(const std::string& parameters)
    {
        return Parse(Template("Test\\t", "TEST", parameters));
    }

    bh_test::TempDir dir;
};

std::string Expand(const char* text)
{
    std::string s = text;
    // The expansion rewrites its argument in place, hence the copy of the literal.
    EntityParser::MacroDefinitionParse(s);
    return s;
}

}  // namespace

// A value starts with the blank after the name and takes a newline that directly follows it. So
// `%define $n 10` stores " 1", leaves "0" and the newline in the text, and `x=$n;` becomes "x=
// 1;". A braced value runs to its brace, or to the end of the text if there is none, which also
// swallows later uses.
TEST(EntityParserMacroTest, MacrosExpandAsTheDefinitionsDemand)
{
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    };
    // clang-format off
    const Case CASES[] = {
        {"braced value with its blanks, any case", "%define $Red {255 0 0}\nCOLOR $red;", "COLOR  {255 0 0}\n;"},
        {"an unbraced value is one character", "%define $n 10\nx=$n;", "0\nx= 1;"},
        {"an undefined use disappears", "%define $a 1\n$b+$a", "+ 1\n"},
        {"no definition keeps every dollar", "cost $5 and 50%", "cost $5 and 50%"},
        {"names take letters, digits and _", "%define $My_Col2 {7}\n[$MY_COL2]", "[ {7}\n]"},
        {"a define without $ stays", "%define x 1\n%define $k {2}\n$k", "%define x 1\n {2}\n"},
        {"values are not expanded again", "%define $a {$b}\n%define $b 1\n$a", " {$b}\n"},
        {"a definition at the very end", "a%define $z", "a"},
        {"a cut-off braced value runs to the end", "%define $v {1 2\n$v", ""},
        {"the name ends at the first other character", "%define $a 1\n$a-b", " 1\n-b"},
        {"a definition right after a value", "%define $a 1%define $b 2\n$a$b", " 1 2\n"},
    };
    // clang-format on
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Expand(c.text), c.expected);
    }
}

TEST(EntityParserMacroTest, ExpansionStopsBeforeTheUseThatWouldMakeTheTextTooLarge)
{
    // A 100,000-byte value used 15 times (1.5 MB) expands in full; used 80 times (8 MB from a file of 100 KB)
    // the text ends after a run of whole values, before the end, and stays within a few megabytes.
    const std::string value = "{" + std::string(99998, 'v') + "}";
    // The letters A and B mark the start and end of the text outside the macro. A stands right
    // after the closing brace, so it is not part of the value.
    auto text_with_uses = [&](int uses) {
        std::string text = "%define $v " + value + "A";
        for (int k = 0; k < uses; ++k) text += "$v.";
        return text + "B";
    };
    // This gives 1 + 100,000 + 1 = 100,002 bytes for each expanded use.
    const size_t use_size = 1 + value.size() + 1;  // the blank before the value, the value, the '.'
    std::string small = text_with_uses(15);
    EntityParser::MacroDefinitionParse(small);
    // The 2 counts the A and the B, so the full text has 2 + 15 * 100,002 = 1,500,032 bytes.
    ASSERT_EQ(small.size(), 2 + 15 * use_size);
    EXPECT_EQ(small.front(), 'A');
    EXPECT_EQ(small.back(), 'B');

    std::string large = text_with_uses(80);
    EntityParser::MacroDefinitionParse(large);
    EXPECT_EQ(large.front(), 'A');
    EXPECT_EQ(large.find('B'), std::string::npos);
    // Taking off the A must leave a whole number of uses, because the cut falls before a use and
    // not within its value.
    EXPECT_EQ((large.size() - 1) % use_size, 0u) << "the text ends inside a value";
    const size_t uses_kept = (large.size() - 1) / use_size;
    EXPECT_GE(uses_kept, 15u);
    EXPECT_LT(uses_kept, 80u);
    // The limit is 4,194,304 bytes, which leaves room for at most 41 whole uses: 1 + 41 * 100,002
    // = 4,100,083.
    EXPECT_LE(large.size(), size_t(4) << 20);
}

TEST_F(EntityParserTest, AMissingFileGivesNoTemplates)
{
    // Nothing has written the file here, so the constructor must cope with a failed open and both
    // look-ups must return null.
    EntityParser parser("Brackenhold\\entities.def");
    EXPECT_EQ(parser.GetTemplateCount(), 0);
    EXPECT_EQ(parser.GetTemplate(0, 0), nullptr);
    EXPECT_EQ(parser.GetTemplate("Omni", 1), nullptr);
}

TEST_F(EntityParserTest, ACompleteTemplateCarriesEverySection)
{
    auto parser = Parse("// entity definitions\n" + OMNI);
    ASSERT_EQ(parser->GetTemplateCount(), 1);
    Entity* omni = parser->GetTemplate("Omni", 1);
    ASSERT_NE(omni, nullptr);
    EXPECT_EQ(parser->GetTemplate("omni", 0), nullptr);  // names are exact
    EXPECT_STREQ(omni->GetDirectory(), "Lights");
    EXPECT_STREQ(omni->GetTypeStr(), "POINT_LIGHT");
    EXPECT_TRUE(omni->TraceEntity());
    EXPECT_FALSE(omni->IsOneCellOnly());
    EXPECT_EQ(omni->GetModel(), EM_BOX);
    // The file gives three channels, 255 255 0, and the parser adds a full alpha byte on top.
    EXPECT_EQ(omni->GetColor(), 0xFFFFFF00u);
    // The image block has no SIZE and no BITMAP, so this and the next check show the defaults: 32
    // on each axis, and all bits set for no texture.
    EXPECT_EQ(omni->GetModelSize(), _D3DVECTOR(32.0f, 32.0f, 32.0f));
    EXPECT_EQ(omni->GetBitmap(), 0xFFFFFFFFu);
    ASSERT_EQ(omni->GetParameterCount(), 3);
    const EntityParameter* range = omni->GetParameter(0);
    EXPECT_STREQ(range->name, "range");
    EXPECT_EQ(range->type, EPT_FLOAT);
    EXPECT_EQ(range->p_float, 100.0f);
    // The checksum is the plain sum of the characters: 114 + 97 + 110 + 103 + 101 = 525.
    EXPECT_EQ(range->name_checksum, 'r' + 'a' + 'n' + 'g' + 'e');
    // The comment starts right after the slashes, so its leading blank is kept.
    EXPECT_STREQ(omni->GetParameterComment(0), " how far it shines");
    EXPECT_EQ(omni->GetParameter(1)->p_bool, 1);
    const COLOR& color = omni->GetParameter(2)->p_color;
    // The file lists red, green, blue, alpha, but the packed value has alpha on top: 255 128 0 255
    // becomes FF, FF, 80, 00. The float channels are the same numbers over 255, so green is 128 /
    // 255, about 0.502.
    EXPECT_EQ(color.dw_color, 0xFFFF8000u);
    EXPECT_EQ(color.r, 1.0f);
    EXPECT_NEAR(color.g, 0.502f, 0.001f);
    EXPECT_EQ(color.b, 0.0f);
    EXPECT_EQ(color.a, 1.0f);
}

TEST_F(EntityParserTest, HeadersSplitIntoDirectoryAndName)
{
    struct Case {
        const char* header;
        const char* directory;
        const char* name;
    };
    // The directory is the part before the first backslash and the name is the part after the
    // last, so the B of A\B\C appears in neither. Without a backslash the directory is an empty
    // string, not null.
    const Case CASES[] = {{"Lights\\Omni", "Lights", "Omni"}, {"A\\B\\C", "A", "C"}, {"Solo", "", "Solo"}};
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.header);
        auto parser = Parse(Template(c.header, "X", ""));
        ASSERT_EQ(parser->GetTemplateCount(), 1);
        EXPECT_STREQ(parser->GetTemplate(0, 0)->GetDirectory(), c.directory);
        EXPECT_STREQ(parser->GetTemplate(0, 0)->GetName(), c.name);
    }
}

TEST_F(EntityParserTest, SectionValuesAndLabelsIgnoreCase)
{
    // The flags come from the words notrace and onecellonly, which match in lower case too. Empty
    // blocks still count as present sections, so the template is complete.
    auto parser = Parse(
        "#s\n#type <SOUND_EFFECTOR>\n#TRACETYPE <notrace>\n#entitylocation <onecellonly>\n"
        "#EditorImage { }\n#Parameters { }\n");
    ASSERT_EQ(parser->GetTemplateCount(), 1);
    Entity* s = parser->GetTemplate(0, 0);
    EXPECT_STREQ(s->GetTypeStr(), "SOUND_EFFECTOR");
    EXPECT_FALSE(s->TraceEntity());
    EXPECT_TRUE(s->IsOneCellOnly());
    EXPECT_EQ(s->GetColor(), 0xFFFFFFFFu);  // an empty image block takes every default
    EXPECT_EQ(s->GetParameterCount(), 0);
}

TEST_F(EntityParserTest, AnIncompleteTemplateStopsTheParse)
{
    // Only the TraceType section is absent. The well-formed template after it must not appear
    // either, which shows that the parser stops instead of skipping to the next header.
    const std::string no_trace = "#Lights\\Spot\n#Type <X>\n#EntityLocation <A>\n#EditorImage { }\n#Parameters { }\n";
    auto parser = Parse(OMNI + no_trace + Template("Lights\\Later", "Y", ""));
    ASSERT_EQ(parser->GetTemplateCount(), 1);
    EXPECT_STREQ(parser->GetTemplate(0, 0)->GetName(), "Omni");
    EXPECT_EQ(parser->GetTemplate("Later", 0), nullptr);
}

TEST_F(EntityParserTest, ExtendsCopiesTheBaseAndRedeclaresInPlace)
{
    // Only Parameters is given, since type, image and the other sections come with the copy. A
    // redeclared name keeps its position, so range stays at 0, while the new extra goes to the end
    // at 3.
    const std::string omni2 =
        "#Lights\\Omni2 extends Omni\n#Parameters\n{\n"
        "    FLOAT range = 250.5; // farther\n    INT extra = -42;\n}\n";
    auto parser = Parse(OMNI + omni2);
    ASSERT_EQ(parser->GetTemplateCount(), 2);
    Entity* e = parser->GetTemplate("Omni2", 0);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->GetTypeStr(), "POINT_LIGHT");
    EXPECT_EQ(e->GetColor(), 0xFFFFFF00u);
    ASSERT_EQ(e->GetParameterCount(), 4);
    EXPECT_STREQ(e->GetParameter(0)->name, "range");
    EXPECT_EQ(e->GetParameter(0)->p_float, 250.5f);
    EXPECT_STREQ(e->GetParameterComment(0), " farther");
    // A parameter that is not redeclared keeps the base's comment. One declared without a comment,
    // like extra below, returns null instead of an empty string.
    EXPECT_STREQ(e->GetParameterComment(1), " moves with its path");
    EXPECT_EQ(e->GetParameter(3)->p_int, -42);
    EXPECT_EQ(e->GetParameterComment(3), nullptr);
    EXPECT_EQ(parser->GetTemplate("Omni", 0)->GetParameter(0)->p_float, 100.0f);  // the base is untouched
}

TEST_F(EntityParserTest, ExtendsMatchesTheFirstTemplateNameThatPrefixesTheBase)
{
    // The base is matched by prefix in file order: "door" is a prefix of "door_big" and comes
    // first, so gate copies DOOR_SMALL. Reordering these two templates would change the result.
    auto parser = Parse(Template("door", "DOOR_SMALL", "") + Template("door_big", "DOOR_BIG", "") +
                        "#gate extends door_big\n#Parameters { }\n");
    ASSERT_EQ(parser->GetTemplateCount(), 3);
    EXPECT_STREQ(parser->GetTemplate("gate", 0)->GetTypeStr(), "DOOR_SMALL");
}

TEST_F(EntityParserTest, AnUnknownBaseStopsTheParse)
{
    // The template y is complete, yet it is not reached, so only Omni counts.
    auto parser = Parse(OMNI + "#x extends Nothing\n#Parameters { }\n" + Template("y", "Y", ""));
    EXPECT_EQ(parser->GetTemplateCount(), 1);
}

TEST_F(EntityParserTest, ParameterValuesFollowTheirTypes)
{
    // Declarations without a value take a default: zero, an empty string or opaque black. The
    // braced list after a CONSTANT belongs to that declaration even though a comment stands
    // between them, and `after` shows that parsing resumes behind the list.
    auto parser = ParseParameters(
        "    BOOL upper = TRUE;\n    BOOL lower = true;\n    BOOL none;\n    BOOL zero = 0; // kept help\n"
        "    INT n = -42;\n    FLOAT f = 2.5;\n    FLOAT nf;\n"
        "    VECTOR2 uv = 0.5 -2;\n    VECTOR3 v = 1e2 -0.5 +3;\n"
        "    STRING s = \"hello world\"; // greeting\n    FILENAME file = \"sounds\\hum.wav\";\n"
        "    STRING empty;\n    COLOR c;\n"
        "    CONSTANT speed = fast; // how fast\n    { slow, fast, off }\n"
        "    INT after = 7;\n");
    ASSERT_EQ(parser->GetTemplateCount(), 1);
    Entity* t = parser->GetTemplate(0, 0);
    ASSERT_EQ(t->GetParameterCount(), 15);
    EXPECT_EQ(t->GetParameterStr("upper")->p_bool, 1);
    // Only the upper-case TRUE gives 1; the lower-case word is read as false without an error.
    EXPECT_EQ(t->GetParameterStr("lower")->p_bool, 0);
    EXPECT_EQ(t->GetParameterStr("none")->p_bool, 0);
    EXPECT_EQ(t->GetParameterStr("zero")->p_bool, 0);
    EXPECT_STREQ(t->GetParameterCommentStr("zero"), " kept help");
    EXPECT_EQ(t->GetParameterStr("n")->p_int, -42);
    EXPECT_EQ(t->GetParameterStr("f")->p_float, 2.5f);
    EXPECT_EQ(t->GetParameterStr("nf")->p_float, 0.0f);
    EXPECT_EQ(t->GetParameterStr("uv")->p_vector2.u, 0.5f);
    EXPECT_EQ(t->GetParameterStr("uv")->p_vector2.v, -2.0f);
    // Numbers may carry an exponent or a leading plus: 1e2 is 100 and +3 is 3.
    EXPECT_EQ(t->GetParameterStr("v")->p_vector3, _D3DVECTOR(100.0f, -0.5f, 3.0f));
    EXPECT_STREQ(t->GetParameterStr("s")->p_string, "hello world");
    EXPECT_STREQ(t->GetParameterCommentStr("s"), " greeting");
    EXPECT_STREQ(t->GetParameterStr("file")->p_filename, "sounds\\hum.wav");
    EXPECT_STREQ(t->GetParameterStr("empty")->p_string, "");
    const COLOR& c = t->GetParameterStr("c")->p_color;
    // With no channels given, the colour is zero but alpha is still full.
    EXPECT_EQ(c.dw_color, 0xFF000000u);
    EXPECT_EQ(c.a, 1.0f);
    const EntityParameter* speed = t->GetParameterStr("speed");
    EXPECT_STREQ(speed->p_constant, "fast");
    ASSERT_EQ(speed->constant_count, 3);
    EXPECT_STREQ(speed->constant[0], "slow");
    EXPECT_STREQ(speed->constant[1], "fast");
    EXPECT_STREQ(speed->constant[2], "off");
    EXPECT_STREQ(t->GetParameterCommentStr("speed"), " how fast");
    EXPECT_EQ(t->GetParameterStr("after")->p_int, 7);
}

TEST_F(EntityParserTest, EditorImageKeywordsSetTheImage)
{
    struct Case {
        const char* name;
        const char* image;
        EntityModel model;
        uint32_t color;
        _D3DVECTOR size;
        _D3DVECTOR offset;
        const char* mesh;
        const char* actor;
    };
    // D is the default size and Z the default offset, expected wherever a case sets neither.
    const _D3DVECTOR D(32.0f, 32.0f, 32.0f), Z(0.0f);
    // clang-format off
    const Case CASES[] = {
        {"colour only", "COLOR 0 255 0\n", EM_BOX, 0xFF00FF00u, D, Z, nullptr, nullptr},
        {"mesh model, size, offset", "MODEL MESH SIZE 8 -4.5 2 OFFSET 0 0 -16\n", EM_MESH, 0xFFFFFFFFu,
         _D3DVECTOR(8.0f, -4.5f, 2.0f), _D3DVECTOR(0.0f, 0.0f, -16.0f), nullptr, nullptr},
        {"files get their folders", "MESH(lamp.msh) DEF_MESH(guard.def)\n", EM_BOX, 0xFFFFFFFFu, D, Z,
         "entities_meshes\\lamp.msh", "Scripts\\guard.def"},
        {"actor is def_mesh", "ACTOR bot.def\n", EM_BOX, 0xFFFFFFFFu, D, Z, nullptr, "Scripts\\bot.def"},
        {"unknown words are passed over", "GLOW 5 COLOR 1 2 3\n", EM_BOX, 0xFF010203u, D, Z, nullptr, nullptr},
        {"a channel above 255 does not carry", "COLOR 300 0 0\n", EM_BOX, 0xFFFF0000u, D, Z, nullptr, nullptr},
        {"an odd model word keeps the block's end", "MODEL X}", EM_BOX, 0xFFFFFFFFu, D, Z, nullptr, nullptr},
    };
    // clang-format on
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // The trailing parameter shows where the image block ended. In the last case the text
        // reads "MODEL X}}", and had the odd word swallowed the block's end, `after` could not be
        // found.
        auto parser = Parse(Template("t", "T", "    INT after = 1;\n", c.image));
        ASSERT_EQ(parser->GetTemplateCount(), 1);
        Entity* t = parser->GetTemplate(0, 1);
        EXPECT_EQ(t->GetModel(), c.model);
        // A channel is limited to 255 before packing. Unlimited, 300 is 0x12C and would spill into
        // the alpha byte; cut to its low byte it would give 0x2C instead of the expected 0xFF.
        EXPECT_EQ(t->GetColor(), c.color);
        EXPECT_EQ(t->GetModelSize(), c.size);
        EXPECT_EQ(t->GetOffset(), c.offset);
        // Mesh names are prefixed with entities_meshes and actor names with Scripts. A file that
        // was not named stays null, which EXPECT_STREQ accepts as equal to a null expectation.
        EXPECT_STREQ(t->GetMeshFile(), c.mesh);
        EXPECT_STREQ(t->GetActorFile(), c.actor);
        EXPECT_EQ(t->GetParameterCount(), 1);
    }
}

TEST_F(EntityParserTest, NameChecksumsSumSignedBytes)
{
    // The byte E9 is 233 unsigned but -23 as a signed char, so the sum is 275 and not 531. The
    // blank after it also ends the hex escape in the literal.
    auto parser = ParseParameters("    INT caf\xE9 = 1;\n    INT ab = 2;\n");
    ASSERT_EQ(parser->GetTemplateCount(), 1);
    EXPECT_EQ(parser->GetTemplate(0, 0)->GetParameter(0)->name_checksum, 99 + 97 + 102 - 23);
    EXPECT_EQ(parser->GetTemplate(0, 0)->GetParameter(1)->name_checksum, 195);
}

TEST_F(EntityParserTest, ADeclarationWithoutAKnownTypeIsPassedOver)
{
    // Type words are matched in upper case only. The unknown declaration is dropped up to its end,
    // its value is not taken for the next one, and `kept` moves to position 0.
    auto parser = ParseParameters("    int lower = 5;\n    INT kept = 6;\n");
    ASSERT_EQ(parser->GetTemplateCount(), 1);
    ASSERT_EQ(parser->GetTemplate(0, 0)->GetParameterCount(), 1);
    EXPECT_EQ(parser->GetTemplate(0, 0)->GetParameter(0)->p_int, 6);
}

TEST_F(EntityParserTest, MacrosAreExpandedBeforeParsing)
{
    // The use is written in another case than the definition, and the braces that come in with the
    // value must not disturb the reading of the four channels.
    auto parser = Parse("%define $full {255 255 255 255}\n" +
                        Template("Lights\\Lamp", "POINT_LIGHT", "    COLOR color = $FULL;\n"));
    ASSERT_EQ(parser->GetTemplateCount(), 1);
    EXPECT_EQ(parser->GetTemplate(0, 0)->GetParameter(0)->p_color.dw_color, 0xFFFFFFFFu);
}

TEST_F(EntityParserTest, DamagedDefinitionsKeepOnlyTheTemplatesBeforeThem)
{
    // `count` is the number of templates that survive: 2 for the intact file, and 1 where the
    // fault lies in the second template.
    struct Case {
        const char* file;
        int count;
    };
    // clang-format off
    const Case CASES[] = {
        {"good.def", 2}, {"end_inside_parameters.def", 1}, {"end_inside_constant_block.def", 1},
        {"end_inside_image.def", 1}, {"string_unterminated.def", 1}, {"parameter_name_too_long.def", 1},
        {"header_too_long.def", 1}, {"type_value_too_long.def", 1}, {"type_without_close.def", 1},
        {"end_byte_inside.def", 1}, {"text_value_too_long.def", 1}, {"bitmap_too_long.def", 1},
        {"nul_bytes.def", 1}, {"only_header.def", 1}, {"number_too_long.def", 1},
        {"float_out_of_range.def", 1}, {"float_not_finite.def", 1}, {"vector_out_of_range.def", 1},
        {"macro_expansion_huge.def", 1},
    };
    // clang-format on
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(BH_FIXTURE_DIR "/entities/EntityParser/") + c.file;
        // A missing file would also parse without complaint to zero templates, so it is ruled out
        // before the counts are compared.
        ASSERT_TRUE(std::filesystem::exists(path));
        // Lines left from the previous case would otherwise satisfy the check that a refusal was
        // logged.
        globals.ClearLog();
        EntityParser parser(path.c_str());
        ASSERT_EQ(parser.GetTemplateCount(), c.count);
        // Every refusal is logged; a cut expansion says so before the cut template is refused.
        if (c.count < 2) EXPECT_FALSE(globals.LogLines().empty()) << "a refusal nobody sees";
        if (std::string(c.file) == "macro_expansion_huge.def") {
            ASSERT_FALSE(globals.LogLines().empty());
            // The front line is checked because the order matters: the cut is reported first, then
            // the refusal it leads to.
            EXPECT_NE(globals.LogLines().front().find("the macros expand beyond"), std::string::npos);
        }
        // The surviving first template must be whole, with both its parameters, whatever happened
        // after it.
        EXPECT_STREQ(parser.GetTemplate(0, 0)->GetName(), "Omni");
        EXPECT_EQ(parser.GetTemplate(0, 0)->GetParameterCount(), 2);
    }
}
