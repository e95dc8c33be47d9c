/*
 * Checks how material scripts are created, how their properties are read into a LibraryMaterial,
 * and how the command that opens one in an editor is put together. Most of the reading is covered
 * by a table that pairs a script's text with the texture and flags it must give, and one loop
 * writes each text to a file and reads it back. The default script serves twice, as the exact
 * output of creation and as the first input for reading.
 */
#include "windows/TextureDlg.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using bh_test::ReadBytes;
using bh_test::TempDir;
using bh_test::WriteBytes;

// Lines end in CRLF, while the other scripts in the table use a bare LF, so the reader has to
// accept both. The DIFFUSE_MAP value repeats the script's folder and its name without extension.
constexpr const char* DEFAULT_WALL01 =
    "#Basic Material Properties\r\n"
    "{\r\n"
    "\tAMBIENT_INTENSITY = 1.0;\r\n"
    "\tSELF_ILLUMINATION = 0, 0, 0;\r\n"
    "\tLIGHT_ILLUMINATION = FALSE;\r\n"
    "\tDIFFUSE_MAP = stone\\wall01;\r\n"
    "\tBUMP_MAP = common\\default_bump;\r\n"
    "\tBUMP_SCALE = 1.0;\r\n"
    "\tSPECULAR_INTENSITY = 0.0;\r\n"
    "\tSPECULAR_POWER = 1.0;\r\n"
    "\tGLOSS_MAP = common\\default_gloss;\r\n"
    "\tREFLECTION_MAP = common\\default_reflection;\r\n"
    "\tREFLECTION_INTENSITY = 0.0;\r\n"
    "\tLIGHT_REFLECTION = FALSE;\r\n"
    "}\r\n"
    "\r\n";

TEST(MaterialScriptTest, DefaultScriptHasItsSixteenLinesAndNeverReplacesAScript)
{
    TempDir dir;
    // Makes the stone folder exist before the script is created in it.
    WriteBytes("Scripts/Materials/stone/.keep", "");
    TextureDlg::CreateMaterial("Scripts\\Materials\\stone\\wall01.mtl");
    EXPECT_EQ(ReadBytes("Scripts/Materials/stone/wall01.mtl"), DEFAULT_WALL01);

    WriteBytes("Scripts/Materials/stone/wall02.mtl", "mine");
    TextureDlg::CreateMaterial("Scripts\\Materials\\stone\\wall02.mtl");
    EXPECT_EQ(ReadBytes("Scripts/Materials/stone/wall02.mtl"), "mine");
}

// One script and what reading it must give. The texture fields are the two halves of the
// DIFFUSE_MAP value around its first backslash; without a backslash the class is empty.
struct ScriptCase {
    const char* name;
    const char* text;
    const char* texture_class;
    const char* texture_name;
    uint8_t light_illumination;
    uint8_t volumetric_fog;
    uint8_t double_sided;
    float ambient;
    // Each component is the script's number divided by 255: 51 gives 0.2 and 128 gives 0.50196.
    float self_r, self_g, self_b;
};

// Values not in a script keep the entry's start values: ambient 1, flags 0, self-illumination 0.
// clang-format off
const ScriptCase SCRIPT_CASES[] = {
    {"default script", DEFAULT_WALL01, "stone", "wall01", 0, 0, 0, 1.0f, 0, 0, 0},
    {"yes is true", "#Basic Material Properties\n{\nLIGHT_ILLUMINATION = yes;\n}\n", "", "", 1, 0, 0, 1.0f, 0, 0, 0},
    {"TRUE is true", "#Basic Material Properties\n{\nLIGHT_ILLUMINATION = TRUE;\n}\n", "", "", 1, 0, 0, 1.0f, 0, 0, 0},
    {"On is true", "#Basic Material Properties\n{\nDOUBLE_SIDED = On;\nVOLUMETRIC_FOG = oN;\n}\n", "", "", 0, 1, 1, 1.0f, 0, 0, 0},
    {"1 is false", "#Basic Material Properties\n{\nLIGHT_ILLUMINATION = 1;\n}\n", "", "", 0, 0, 0, 1.0f, 0, 0, 0},
    {"lower-case key ignored", "#Basic Material Properties\n{\nlight_illumination = TRUE;\n}\n", "", "", 0, 0, 0, 1.0f, 0, 0, 0},
    {"self illumination over 255",
     "#Basic Material Properties\n{\nSELF_ILLUMINATION = 255, 128, 0;\nAMBIENT_INTENSITY = 0.25;\n}\n", "", "", 0, 0, 0,
     0.25f, 1.0f, 0.50196f, 0.0f},
    {"missing colour components are 0", "#Basic Material Properties\n{\nSELF_ILLUMINATION = 51;\n}\n", "", "", 0, 0, 0,
     1.0f, 0.2f, 0, 0},
    {"no backslash: all name", "#Basic Material Properties\n{\nDIFFUSE_MAP = lonely;\n}\n", "", "lonely", 0, 0, 0, 1.0f, 0, 0, 0},
    {"split at the first backslash", "#Basic Material Properties\n{\nDIFFUSE_MAP=a\\b\\c;\n}\n", "a", "b\\c", 0, 0, 0, 1.0f, 0, 0, 0},
    {"no basic section", "#Other\n{\nDIFFUSE_MAP = a\\b;\nLIGHT_ILLUMINATION = yes;\n}\n", "", "", 0, 0, 0, 1.0f, 0, 0, 0},
    {"procedural shader: section after it, AnimTexture's second parameter",
     "#Basic Material Properties\n{\nDIFFUSE_MAP = PROCEDURAL_SHADER;\nDOUBLE_SIDED = yes;\n}\n"
     "#Procedural Shader\n{\n}\n#Layers\n{\nAnimTexture = 4, water\\wave01;\nLIGHT_ILLUMINATION = yes;\n}\n",
     "water", "wave01", 1, 0, 0, 1.0f, 0, 0, 0},
    {"procedural shader: SelectTexture", "#Basic Material Properties\n{\nDIFFUSE_MAP = PROCEDURAL_SHADER;\n}\n"
     "#Procedural Shader\n{\n}\n#Stage\n{\nSelectTexture = fx\\glow;\n}\n", "fx", "glow", 0, 0, 0, 1.0f, 0, 0, 0},
    {"layered terrain: Texture", "#Basic Material Properties\n{\nDIFFUSE_MAP = LAYERED_TERRAIN;\n}\n"
     "#Layered Terrain\n{\n}\n#Layer 0\n{\nTexture = ground\\grass;\n}\n", "ground", "grass", 0, 0, 0, 1.0f, 0, 0, 0},
    {"procedural shader without its section", "#Basic Material Properties\n{\nDIFFUSE_MAP = PROCEDURAL_SHADER;\n"
     "LIGHT_ILLUMINATION = yes;\n}\n", "", "PROCEDURAL_SHADER", 0, 0, 0, 1.0f, 0, 0, 0},
    {"a shader naming the shader again ends",
     "#Basic Material Properties\n{\nDIFFUSE_MAP = PROCEDURAL_SHADER;\n}\n#Procedural Shader\n{\n}\n"
     "#Loop\n{\nSelectTexture = a\\b;\nDIFFUSE_MAP = PROCEDURAL_SHADER;\nDOUBLE_SIDED = yes;\n}\n", "", "PROCEDURAL_SHADER", 0, 0, 1, 1.0f, 0, 0, 0},
};
// clang-format on

TEST(MaterialScriptTest, ScriptsGiveTheirProperties)
{
    TempDir dir;
    for (const ScriptCase& c : SCRIPT_CASES) {
        SCOPED_TRACE(c.name);
        WriteBytes("m.mtl", c.text);
        // A new material for each case, so that a flag set by one script cannot pass for the
        // result of the next.
        LibraryMaterial m;
        // Stale text shows that both names are cleared even when a script gives no DIFFUSE_MAP.
        std::string tc = "stale", tn = "stale";
        // A DIFFUSE_MAP of PROCEDURAL_SHADER or LAYERED_TERRAIN moves reading on at once to the
        // section after the one so named. That is why DOUBLE_SIDED, placed after DIFFUSE_MAP in
        // the AnimTexture case, stays 0, while LIGHT_ILLUMINATION in the later section counts. The
        // jump happens once: in the last case the second PROCEDURAL_SHADER is kept as a plain name
        // and DOUBLE_SIDED after it is still read.
        TextureDlg::GetDiffuseMap("m.mtl", tc, tn, m);
        EXPECT_EQ(tc, c.texture_class);
        EXPECT_EQ(tn, c.texture_name);
        EXPECT_EQ(m.light_illumination, c.light_illumination);
        EXPECT_EQ(m.volumetric_fog, c.volumetric_fog);
        EXPECT_EQ(m.doublesided_material, c.double_sided);
        EXPECT_FLOAT_EQ(m.ambient_intensity, c.ambient);
        // The table rounds 128/255 to five decimals, so the comparison allows for that.
        EXPECT_NEAR(m.self_illumination.r, c.self_r, 1e-5);
        EXPECT_NEAR(m.self_illumination.g, c.self_g, 1e-5);
        EXPECT_NEAR(m.self_illumination.b, c.self_b, 1e-5);
        // Scripts give only three components; the fourth stays 0 in every case, so the table has
        // no column for it.
        EXPECT_EQ(m.self_illumination.a, 0.0f);
    }
}

TEST(MaterialScriptTest, MissingScriptSetsNothing)
{
    TempDir dir;
    LibraryMaterial m;
    // Differs from the start value 0, so a reset of the material would show. The two names, in
    // contrast, are emptied even when the file is missing.
    m.light_illumination = 1;
    std::string tc = "x", tn = "y";
    TextureDlg::GetDiffuseMap("nothing.mtl", tc, tn, m);
    EXPECT_EQ(tc, "");
    EXPECT_EQ(tn, "");
    EXPECT_EQ(m.light_illumination, 1);
}

TEST(MaterialScriptTest, EditorCommandRunsVisualWordsWithoutAShell)
{
    const char* saved = std::getenv("VISUAL");
    // Copied before the variable is changed, because setenv may invalidate the pointer that getenv
    // returned.
    const std::string keep = saved ? saved : "";
    ::setenv("VISUAL", "my-editor  --wait $HOME;rm", 1);
    const std::vector<std::string> argv = TextureDlg::EditorCommand("/tmp/a b.mtl");
    // The double space yields no empty word, and $HOME;rm stays literal because no shell expands
    // or splits it. The script's path is added last as one argument, its space included.
    const std::vector<std::string> want = {"my-editor", "--wait", "$HOME;rm", "/tmp/a b.mtl"};
    EXPECT_EQ(argv, want);
    // Tests the pointer and not the copy, since an unset variable and an empty one both leave the
    // copy empty. Without this step later tests in the process would see the changed value.
    if (saved)
        ::setenv("VISUAL", keep.c_str(), 1);
    else
        ::unsetenv("VISUAL");
}

}  // namespace
