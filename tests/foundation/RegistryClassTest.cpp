/*
 * Exercises typed settings that are stored under registry-style keys but kept in a plain text
 * file. Most tests open KEY through a RegistryClass object, write with SetKeyValue, then check the
 * result through GetKeyValue, through the bytes of the file, or both. Objects share one store per
 * configuration folder, so a write by one is visible to another without reopening. Key and value
 * names match regardless of case, setters and openers answer 1 or 0, and GetKeyValue answers the
 * number of bytes copied, with 0 for nothing.
 */
#include "foundation/RegistryClass.h"

#include <gtest/gtest.h>

#include "support/GlobalState.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

using bh_test::ReadBytes;
using bh_test::TempDir;
using bh_test::WriteBytes;

namespace {

// This spelling reappears in the section header of the settings file, so the literal file texts
// below must change together with it.
const char* const KEY = "Software\\Tallowin\\Brackenhold";

// XDG_CONFIG_HOME points at a fresh folder (GlobalState): no test touches the user's real settings.
class RegistryClassTest : public bh_test::GlobalStateTest {
protected:
    // Moves the settings to another folder; GlobalState puts the variable back at the end.
    static void UseConfig(const std::string& path) { ::setenv("XDG_CONFIG_HOME", path.c_str(), 1); }
    // Built from the fixture's own folder and not from the variable, so it still names the first
    // file after UseConfig has moved the settings elsewhere.
    std::string SettingsFile() const { return globals.ConfigHome() + "/Tallowin/Brackenhold.settings"; }
};

}  // namespace

TEST_F(RegistryClassTest, WritesTypedValuesAndReadsThemBackRaw)
{
    RegistryClass reg;
    ASSERT_EQ(reg.OpenKeyDirectory(HKEY_CURRENT_USER, KEY), 1);
    int undo = 16;
    float angle = 22.5f;
    uint8_t position[6] = {1, 2, 3, 0, 0xFF, 0x80};
    // The pointer type picks the overload and with it the stored type: an int becomes REG_DWORD, a
    // C string REG_SZ, bytes with a length REG_BINARY.
    EXPECT_EQ(reg.SetKeyValue("UndoStates", &undo), 1);
    EXPECT_EQ(reg.SetKeyValue("UpdateDir", "C:\\Games\\\"Vantle\"\n\xe9"), 1);
    EXPECT_EQ(reg.SetKeyValue("ExtendedSelPos", position, sizeof position), 1);
    EXPECT_EQ(reg.SetKeyValue("Angle", &angle), 1);

    int32_t dword = 0;
    uint32_t type = 0;
    // The name is spelled differently from the write above, which checks the lookup ignoring case
    // along with the value.
    EXPECT_EQ(reg.GetKeyValue("undostates", &dword, 4, &type), 4u);
    EXPECT_EQ(dword, 16);
    EXPECT_EQ(type, REG_DWORD);
    char text[64] = {};
    EXPECT_EQ(reg.GetKeyValue("UPDATEDIR", text, sizeof text, &type), 20u);  // 19 characters and the zero
    EXPECT_STREQ(text, "C:\\Games\\\"Vantle\"\n\xe9");
    EXPECT_EQ(type, REG_SZ);
    uint8_t bytes[8] = {};
    EXPECT_EQ(reg.GetKeyValue("ExtendedSelPos", bytes, sizeof bytes, &type), 6u);
    EXPECT_EQ(std::memcmp(bytes, position, 6), 0);
    EXPECT_EQ(type, REG_BINARY);
    float back = 0;
    // The type pointer may be left out. 22.5 has an exact binary form, so the comparison below
    // needs no tolerance.
    EXPECT_EQ(reg.GetKeyValue("Angle", &back, 4), 4u);
    EXPECT_EQ(back, 22.5f);
}

TEST_F(RegistryClassTest, MissingOrOversizedValuesLeaveTheDestinationAlone)
{
    RegistryClass reg;
    ASSERT_EQ(reg.OpenKeyDirectory(HKEY_CURRENT_USER, KEY), 1);
    EXPECT_EQ(reg.SetKeyValue("Name", "abcdef"), 1);
    char small[4] = "xyz";
    // "abcdef" needs 7 bytes with its zero and only 4 are offered. The answer is 0 and no
    // shortened text is copied, so a caller can preload its default and ignore the result.
    EXPECT_EQ(reg.GetKeyValue("Name", small, sizeof small), 0u);
    EXPECT_STREQ(small, "xyz");
    int32_t dword = 77;
    EXPECT_EQ(reg.GetKeyValue("Missing", &dword, 4), 0u);
    EXPECT_EQ(dword, 77);
}

TEST_F(RegistryClassTest, AnObjectWithoutAnOpenKeyWritesNothing)
{
    RegistryClass reg;
    int value = 1;
    EXPECT_EQ(reg.SetKeyValue("A", &value), 0);
    // A refused open leaves the object without a key, so the calls after it must fail just as
    // those before it did.
    EXPECT_EQ(reg.OpenKeyDirectory(HKEY(12345), KEY), 0);  // not a root, not an open key
    EXPECT_EQ(reg.SetKeyValue("A", &value), 0);
    EXPECT_EQ(reg.SetKeyValue("A", "text"), 0);
    EXPECT_EQ(reg.GetKeyValue("A", &value, 4), 0u);
    // Refused writes must not even create the file.
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

TEST_F(RegistryClassTest, AValueWrittenByOneObjectIsSeenByAnotherAtOnce)
{
    RegistryClass writer, reader;
    ASSERT_EQ(writer.OpenKeyDirectory(HKEY_CURRENT_USER, KEY), 1);
    ASSERT_EQ(reader.OpenKeyDirectory(HKEY_CURRENT_USER, "software\\TALLOWIN\\brackenhold"), 1);
    int value = 5;
    ASSERT_EQ(writer.SetKeyValue("ShowLinks", &value), 1);
    int32_t seen = 0;
    EXPECT_EQ(reader.GetKeyValue("showlinks", &seen, 4), 4u);
    EXPECT_EQ(seen, 5);
    value = 6;
    ASSERT_EQ(writer.SetKeyValue("SHOWLINKS", &value), 1);  // the same value, its first spelling kept
    EXPECT_EQ(reader.GetKeyValue("ShowLinks", &seen, 4), 4u);
    EXPECT_EQ(seen, 6);
    // The file already holds the new value while both objects are still open, so saving does not
    // wait for a close.
    EXPECT_NE(ReadBytes(SettingsFile()).find("\"ShowLinks\"=dword:00000006"), std::string::npos);
    EXPECT_EQ(ReadBytes(SettingsFile()).find("SHOWLINKS"), std::string::npos);
}

TEST_F(RegistryClassTest, TheSettingsFileIsPlainTextWrittenAtomically)
{
    {
        RegistryClass reg;
        ASSERT_EQ(reg.OpenKeyDirectory(HKEY_CURRENT_USER, KEY), 1);
        int value = 42;
        uint8_t bytes[3] = {0x01, 0xAB, 0x00};
        reg.SetKeyValue("UndoStates", &value);
        // Covers the three escapes in the text expected below: a backslash and a quote each gain a
        // backslash, and the control byte 1 becomes \x01.
        reg.SetKeyValue("Dir", "a\\b \"c\"\x01");
        reg.SetKeyValue("Pos", bytes, sizeof bytes);
    }
    // Values appear in the order they were written. A dword takes eight lower-case hex digits, so
    // 42 is 0000002a.
    EXPECT_EQ(ReadBytes(SettingsFile()),
              "; Brackenhold settings\n"
              "[HKEY_CURRENT_USER\\Software\\Tallowin\\Brackenhold]\n"
              "\"UndoStates\"=dword:0000002a\n"
              "\"Dir\"=\"a\\\\b \\\"c\\\"\\x01\"\n"
              "\"Pos\"=hex:01,ab,00\n");
    std::vector<std::string> expected = {"Brackenhold.settings"};  // no temporary left behind
    EXPECT_EQ(bh_test::FolderNames(globals.ConfigHome() + "/Tallowin"), expected);
}

TEST_F(RegistryClassTest, ValuesSurviveReloadingTheFile)
{
    {
        RegistryClass reg;
        ASSERT_EQ(reg.OpenKeyDirectory(HKEY_CURRENT_USER, KEY), 1);
        std::string all_bytes;
        // Starts at 1 because a zero would end the C string. That leaves 255 characters, which
        // with the closing zero make the 256 bytes read back below, the last character at index
        // 254.
        for (int b = 1; b < 256; ++b) all_bytes.push_back(char(b));
        reg.SetKeyValue("Bytes", all_bytes.c_str());
        int value = -2;
        reg.SetKeyValue("Negative", &value);
    }
    TempDir other(false);
    UseConfig(other.Path());  // another folder: an empty store
    {
        RegistryClass reg;
        ASSERT_EQ(reg.OpenKeyDirectory(HKEY_CURRENT_USER, KEY), 1);
        int32_t v = 0;
        // Proves that the first folder's values were dropped from memory; otherwise the reads
        // after switching back would not show that the file was loaded.
        EXPECT_EQ(reg.GetKeyValue("Negative", &v, 4), 0u);
    }
    UseConfig(globals.ConfigHome());  // back: read again from the file
    RegistryClass reg;
    ASSERT_EQ(reg.OpenKeyDirectory(HKEY_CURRENT_USER, KEY), 1);
    char text[300] = {};
    EXPECT_EQ(reg.GetKeyValue("bytes", text, sizeof text), 256u);
    EXPECT_EQ(uint8_t(text[254]), 255);
    int32_t v = 0;
    EXPECT_EQ(reg.GetKeyValue("negative", &v, 4), 4u);
    EXPECT_EQ(v, -2);
}

TEST_F(RegistryClassTest, DamagedLinesOfTheSettingsFileArePassedOver)
{
    // Mixes both line endings and puts good lines around the bad ones. "Short" has one digit where
    // a dword takes eight, "0g" is not a hex pair, the quote after "Unclosed" is missing, and \x4
    // lacks its second digit. "Also" comes after them, so it is found only if loading goes on past
    // a bad line.
    WriteBytes(SettingsFile(),
               "[HKEY_CURRENT_USER\\Software\\Tallowin\\Brackenhold]\r\n"
               "\"Good\"=dword:00000007\r\n"
               "\"Short\"=dword:7\n"
               "\"BadHex\"=hex:0g,01\n"
               "\"Unclosed=\"x\"\n"
               "\"BadEscape\"=\"\\x4\"\n"
               "garbage without quotes\n"
               "\"Also\"=hex:02,03\n"
               "\"Good\"=dword:00000009\n");  // a second spelling: the first one stays
    RegistryClass reg;
    ASSERT_EQ(reg.OpenKeyDirectory(HKEY_CURRENT_USER, KEY), 1);
    int32_t v = 0;
    EXPECT_EQ(reg.GetKeyValue("Good", &v, 4), 4u);
    EXPECT_EQ(v, 7);
    uint8_t bytes[4] = {};
    EXPECT_EQ(reg.GetKeyValue("Also", bytes, 4), 2u);
    EXPECT_EQ(bytes[1], 3);
    for (const char* name : {"Short", "BadHex", "Unclosed", "BadEscape"}) {
        SCOPED_TRACE(name);
        // A damaged value counts as missing; no part of it is handed out.
        EXPECT_EQ(reg.GetKeyValue(name, bytes, 4), 0u);
    }
}

TEST_F(RegistryClassTest, AValueThatCannotBeSavedIsNotKept)
{
    RegistryClass reg;
    ASSERT_EQ(reg.OpenKeyDirectory(HKEY_CURRENT_USER, KEY), 1);
    int value = 1;
    ASSERT_EQ(reg.SetKeyValue("Kept", &value), 1);
    std::filesystem::remove_all(globals.ConfigHome() + "/Tallowin");
    // A plain file now occupies the folder's name, so the settings file cannot be written there
    // and the next saves fail.
    WriteBytes(globals.ConfigHome() + "/Tallowin", "a file where the folder should be");
    value = 2;
    // A failed save must also undo the change in memory: "Kept" reads 1 again below, not 2, and
    // "New" does not exist.
    EXPECT_EQ(reg.SetKeyValue("Kept", &value), 0);
    EXPECT_EQ(reg.SetKeyValue("New", &value), 0);
    int32_t v = 0;
    EXPECT_EQ(reg.GetKeyValue("Kept", &v, 4), 4u);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(reg.GetKeyValue("New", &v, 4), 0u);
}

TEST_F(RegistryClassTest, ASecondOpenClosesTheFirstKey)
{
    RegistryClass reg;
    HKEY first = 0, second = 0;
    ASSERT_EQ(reg.OpenKeyDirectory(HKEY_CURRENT_USER, "Software\\One", &first), 1);
    ASSERT_EQ(reg.OpenKeyDirectory(HKEY_CURRENT_USER, "Software\\Two", &second), 1);
    EXPECT_NE(first, second);
    std::vector<uint8_t> data;
    int value = 3;
    // Goes to the store directly with the old handle, since the object itself now uses the second
    // one.
    EXPECT_FALSE(bh::SettingsSetValue(first, "X", REG_DWORD, &value, 4));  // closed
    EXPECT_EQ(reg.SetKeyValue("X", &value), 1);
    // Finding the value through the second handle shows which key the object wrote to.
    EXPECT_TRUE(bh::SettingsGetValue(second, "x", data, nullptr));
}

TEST_F(RegistryClassTest, DeletesKeysWithOrWithoutTheirSubkeys)
{
    RegistryClass reg;
    HKEY sub = 0;
    // This handle goes to the caller, who closes it; it does not become the object's open key. The
    // call creates the subkey that makes the plain delete below fail.
    ASSERT_EQ(reg.pOpenKey(HKEY_CURRENT_USER, "Software\\Tallowin\\Brackenhold\\Sub", &sub), 1);
    bh::SettingsCloseKey(sub);
    ASSERT_EQ(reg.OpenKeyDirectory(HKEY_CURRENT_USER, KEY), 1);
    EXPECT_EQ(reg.DeleteKey(HKEY_CURRENT_USER, KEY), 0);  // it has a subkey
    EXPECT_EQ(reg.DeleteKeyTree(HKEY_CURRENT_USER, KEY), 1);
    int value = 1;
    // The object still holds its handle, but a write through it must fail and not bring the
    // deleted key back.
    EXPECT_EQ(reg.SetKeyValue("A", &value), 0);  // the open key is gone
    EXPECT_EQ(reg.DeleteKey(HKEY_CURRENT_USER, KEY), 0);
    // Only the heading comment is left: no section remains, not even for the parents of the
    // deleted key.
    EXPECT_EQ(ReadBytes(SettingsFile()), "; Brackenhold settings\n");
}
