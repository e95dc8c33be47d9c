/*
 * Exercises the 124-byte decal record that a DecalTemplate writes with Save and reads with Load,
 * and the reports about textures that cannot be loaded. In the "Decals" chunk of a stored file a
 * count comes first, so the count is read before Load takes one record at each call. The first
 * fixture runs without a renderer, which makes texture loading fail and lets warning boxes and log
 * lines be compared. The second runs the renderer and finds a real texture from the class folder
 * and name in the record.
 */
#include "entities/DecalTemplate.h"

#include <gtest/gtest.h>

#include "entities/WarnMessage.h"
#include "foundation/UChunkFile.h"
#include "platform/DialogHost.h"
#include "renderer/GxTextureSupport.h"
#include "renderer/gx_Texture.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string Fixture(const char* name)
{
    return std::string(BH_FIXTURE_DIR) + "/entities/DecalTemplate/" + name;
}

class DecalTemplateTest : public bh_test::GlobalStateTest {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory("Brackenhold");  // the log is written only where its folder is
    }

    // Opens the "Decals" chunk of `file` and reads its count; the records follow.
    static bool OpenDecals(UChunkFile& file, uint32_t& count)
    {
        uint8_t bytes[4];
        // On failure count may still hold the caller's value, so callers assert the result before
        // using it.
        if (!file.IsValid() || !file.OpenChunk("Decals", 0xFFFFFFFF, COT_One)) return false;
        if (!file.GetNextArray(bytes, sizeof bytes)) return false;
        count = bh::ReadU32LE(bytes);
        return true;
    }
    // The texts of the warning boxes asked so far; each must be a Retry/Cancel box captioned "Warning".
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> texts;
        for (const auto& q : prompts.asked) {
            // The checks stand inside the getter, so a test that reads the texts also checks the
            // caption and buttons of each box.
            EXPECT_EQ(q.caption, "Warning");
            EXPECT_EQ(q.type, MB_RETRYCANCEL | MB_ICONWARNING);
            texts.push_back(q.text);
        }
        return texts;
    }

    std::string TextureLog() const { return bh_test::ReadBytes("Brackenhold/texture.log"); }

    bh_test::TempDir dir;
    ScriptedDialogHost prompts;
};

// Writes the low byte first whatever the machine's own order: 0x01020304 becomes 4, 3, 2, 1. The
// vector must already reach at + 4.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; k++) out[at + k] = uint8_t(v >> (8 * k));
}
void PutF(std::vector<uint8_t>& out, size_t at, float f)
{
    uint32_t bits;
    // The copy takes the float's bit pattern; a cast would convert its value instead.
    std::memcpy(&bits, &f, 4);
    Put32(out, at, bits);
}

}  // namespace

TEST_F(DecalTemplateTest, TheRecordIsTheHandWrittenLayoutWithTheFolderCutAt31Characters)
{
    // Nine characters more than the 31 that fit a 32-byte field together with a closing zero.
    const std::string folder(40, 'f');
    std::string path = "Textures\\" + folder;
    char name[] = "rust_stain";
    GXTexture record = {};
    record.path = path.data();
    record.name = name;
    // Slot 5 gets the texture and slot 6 is left free for the third case, which must be saved just
    // like the case with no texture.
    globals.PlantTexture(5, &record);

    struct Case {
        const char* name;
        uint32_t texture;
        std::string want_class, want_name;
    };
    const Case cases[] = {
        {"a texture", 5, std::string(31, 'f'), "rust_stain"},
        {"no texture", 0xFFFFFFFF, "common", "no_texture"},
        {"a free slot", 6, "common", "no_texture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _D3DVECTOR position(1.5f, -2.0f, 3.25f), normal(0.0f, 1.0f, 0.0f);
        DecalTemplate t(c.texture, COLOR{0x80FF0000, 1.0f, 0.0f, 0.25f, 0.5f}, position, normal, 64.0f, 32.0f, -90.0f);
        // Four different bytes make a wrong byte order in the stored ID visible.
        t.SetID(0x01020304);
        {
            UChunkFile out("decal.bhp", CFM_Create);
            ASSERT_TRUE(out.CreateChunk("Decals", 0xFFFFFFFF));
            ASSERT_TRUE(t.Save(out));
            ASSERT_TRUE(out.CloseChunkFile());
        }
        // The class starts at 0, the name at 32, the position at 64, the normal at 76, the packed
        // colour at 88 and its four floats at 92, the sizes at 108, the rotation at 116 and the ID
        // at 120. Starting from zeros means that the padding after both texts is compared as well.
        std::vector<uint8_t> want(124, 0);
        std::memcpy(want.data(), c.want_class.data(), c.want_class.size());
        std::memcpy(want.data() + 32, c.want_name.data(), c.want_name.size());
        PutF(want, 64, 1.5f), PutF(want, 68, -2.0f), PutF(want, 72, 3.25f);
        PutF(want, 76, 0.0f), PutF(want, 80, 1.0f), PutF(want, 84, 0.0f);
        Put32(want, 88, 0x80FF0000), PutF(want, 92, 1.0f), PutF(want, 96, 0.0f), PutF(want, 100, 0.25f);
        PutF(want, 104, 0.5f), PutF(want, 108, 64.0f), PutF(want, 112, 32.0f), PutF(want, 116, -90.0f);
        Put32(want, 120, 0x01020304);

        UChunkFile in("decal.bhp", CFM_Open);
        ASSERT_TRUE(in.OpenChunk("Decals", 0xFFFFFFFF, COT_One));
        ASSERT_EQ(in.GetArrayLength(0), 124);
        std::vector<uint8_t> got(124);
        ASSERT_TRUE(in.GetArray(0, got.data(), got.size()));
        EXPECT_EQ(got, want);
    }
}

TEST_F(DecalTemplateTest, LoadingKeepsEveryValueAndLogsAMissingTexture)
{
    UChunkFile file(Fixture("two_decals.bhp").c_str(), CFM_Open);
    uint32_t count = 0;
    ASSERT_TRUE(OpenDecals(file, count));
    ASSERT_EQ(count, 2u);
    DecalTemplate first, second;
    ASSERT_TRUE(first.Load(file));
    // Each Load takes the next array of the chunk, so the second call gets the second record
    // without any repositioning.
    ASSERT_TRUE(second.Load(file));

    EXPECT_EQ(first.GetID(), 7u);
    EXPECT_EQ(first.GetTexture(), 0xFFFFFFFFu);  // no renderer here: nothing can be loaded
    EXPECT_EQ(first.GetPosition(), _D3DVECTOR(1, 2, 3));
    EXPECT_EQ(first.GetNormal(), _D3DVECTOR(0, 0, 1));
    EXPECT_EQ(first.GetColor().dw_color, 0xFF336699u);
    EXPECT_EQ(first.GetColor().r, 0.2f);
    EXPECT_EQ(first.GetColor().a, 1.0f);
    EXPECT_EQ(first.GetXSize(), 32.0f);
    EXPECT_EQ(first.GetYSize(), 16.0f);
    EXPECT_EQ(first.GetRotation(), 45.0f);
    EXPECT_EQ(second.GetID(), 8u);

    // The missing texture is warned about once; "no_texture" only logged.
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], "Couldn't load texture Textures\\walls\\brick");
    EXPECT_EQ(TextureLog(),
              "Couldn't load decal: Textures\\walls\\brick\n"
              "Couldn't load decal: Textures\\common\\no_texture\n");
}

TEST_F(DecalTemplateTest, CancelSilencesTheRestOfThatLoadAndLoadingGoesOn)
{
    // One answer is queued because one box is expected: Cancel silences first_load, and the two
    // later passes ask nothing.
    prompts.QueueMessageBoxAnswer(IDCANCEL);
    LoadWarnings first_load;
    for (int k = 0; k < 3; k++) {
        // The file is opened anew so that each pass reads the first record, ID 7, whose missing
        // texture is one that gets a warning box.
        UChunkFile file(Fixture("two_decals.bhp").c_str(), CFM_Open);
        uint32_t count = 0;
        ASSERT_TRUE(OpenDecals(file, count));
        DecalTemplate t;
        EXPECT_TRUE(t.Load(file, &first_load));
        EXPECT_EQ(t.GetID(), 7u);
    }
    EXPECT_EQ(Warnings().size(), 1u);
    EXPECT_TRUE(first_load.IsSilenced());
    // Three loads miss the texture; the first is shown and the other two are counted.
    EXPECT_EQ(first_load.GetSuppressedCount(), 2);

    // The next load asks again.
    LoadWarnings second_load;
    UChunkFile file(Fixture("two_decals.bhp").c_str(), CFM_Open);
    uint32_t count = 0;
    ASSERT_TRUE(OpenDecals(file, count));
    DecalTemplate t;
    EXPECT_TRUE(t.Load(file, &second_load));
    EXPECT_EQ(Warnings().size(), 2u);
    // Every record was logged, shown or not.
    const std::string log = TextureLog();
    size_t lines = 0;
    // Each comparison adds 0 or 1, which counts the line ends: three loads in the loop and one
    // after it give 4.
    for (char ch : log) lines += ch == '\n';
    EXPECT_EQ(lines, 4u);
}

TEST_F(DecalTemplateTest, DamagedRecordsAreRefusedAndLeaveTheTemplateAsItWas)
{
    for (const char* name : {"record_123_bytes.bhp", "record_125_bytes.bhp", "position_nan.bhp", "size_infinite.bhp",
                             "color_nan.bhp", "rotation_infinite.bhp"}) {
        SCOPED_TRACE(name);
        UChunkFile file(Fixture(name).c_str(), CFM_Open);
        uint32_t count = 0;
        ASSERT_TRUE(OpenDecals(file, count));
        _D3DVECTOR p(9, 9, 9), n(1, 0, 0);
        // The template starts with values of its own, so a load that stored some fields before
        // refusing the record would show in the checks below.
        DecalTemplate t(0xFFFFFFFF, COLOR{1, 1, 1, 1, 1}, p, n, 5, 6, 7);
        t.SetID(99);
        EXPECT_FALSE(t.Load(file));
        EXPECT_EQ(t.GetID(), 99u);
        EXPECT_EQ(t.GetPosition(), p);
        EXPECT_EQ(t.GetXSize(), 5.0f);
        EXPECT_EQ(t.GetRotation(), 7.0f);
    }
    // A refused record brings up no warning box; the false result is the sign of it.
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(DecalTemplateTest, TextFieldsAreCutAt31CharactersAndNeverLeaveTheTextureFolder)
{
    UChunkFile file(Fixture("class_without_nul.bhp").c_str(), CFM_Open);
    uint32_t count = 0;
    ASSERT_TRUE(OpenDecals(file, count));
    DecalTemplate t;
    ASSERT_TRUE(t.Load(file));
    ASSERT_EQ(Warnings().size(), 1u);
    // A class of 31 characters comes through; a longer one would mean that the last byte of the
    // field had been taken as text.
    EXPECT_EQ(Warnings()[0], "Couldn't load texture Textures\\" + std::string(31, 'c') + "\\brick");
}

class DecalTemplateTextureTest : public gxtest::GxRunningTest {
protected:
    void TearDown() override
    {
        // The textures go before the base class takes down what it set up.
        gxtest::DestroyEveryTexture();
        GxRunningTest::TearDown();
    }
    bh_test::TempDir dir;
};

TEST_F(DecalTemplateTextureTest, ARecordFetchesItsTextureFromItsClassFolder)
{
    // The disk spelling has capitals while the lookups below use "walls" and "brick", so the fetch
    // cannot rest on equal letter case.
    gxtest::WriteTga("Textures/Walls/Brick.tga", 4, 4, 32, gxtest::Uniform(4, 4, {0, 0, 255, 128}));
    gxtest::WriteTga("Textures/escape.tga", 4, 4, 24, gxtest::Uniform(4, 4, {0, 0, 255}));
    bh_test::WriteBytes("decals.bhp", "");
    {
        UChunkFile out("decals.bhp", CFM_Create);
        ASSERT_TRUE(out.CreateChunk("Decals", 0xFFFFFFFF));
        // The count is written by hand and must match the two records that follow, one from Save
        // and one built from bytes.
        uint8_t count[4] = {2, 0, 0, 0};
        out.WriteArray(count, 4);
        const uint32_t brick = gxTGet("Textures\\walls", "brick", 4);
        ASSERT_NE(brick, GX_NO_TEXTURE);
        _D3DVECTOR p(0, 0, 0), n(0, 0, 1);
        // Save takes the folder and name from the loaded texture, so it has to run before the
        // textures are destroyed below.
        DecalTemplate(brick, COLOR{0, 0, 0, 0, 0}, p, n, 1, 1, 0).Save(out);
        // A class that climbs out of the texture folder names no texture, whatever the disk holds.
        std::vector<uint8_t> record(124, 0);
        std::memcpy(record.data(), "..", 2);
        std::memcpy(record.data() + 32, "escape", 6);
        out.WriteArray(record.data(), 124);
        ASSERT_TRUE(out.CloseChunkFile());
        // With the texture gone, Load has to fetch it from disk again instead of finding it in the
        // table.
        gxtest::DestroyEveryTexture();
    }
    UChunkFile in("decals.bhp", CFM_Open);
    ASSERT_TRUE(in.OpenChunk("Decals", 0xFFFFFFFF, COT_One));
    uint8_t count[4];
    ASSERT_TRUE(in.GetNextArray(count, 4));
    DecalTemplate brick, escape;
    ASSERT_TRUE(brick.Load(in));
    ASSERT_NE(brick.GetTexture(), GX_NO_TEXTURE);
    // The texture fetched by Load has the same bit 4 in its level that was passed to gxTGet above.
    EXPECT_EQ(gxvTTable[brick.GetTexture()]->level & 4u, 4u);
    EXPECT_EQ(std::string(gxvTTable[brick.GetTexture()]->name), "brick");
    // The record itself is accepted, and its other values count; it merely ends up without a
    // texture.
    ASSERT_TRUE(escape.Load(in));
    EXPECT_EQ(escape.GetTexture(), GX_NO_TEXTURE);
}
