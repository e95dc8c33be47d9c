/*
 * Checks a cache of material properties, grouped by directory, through its whole life: adding
 * records, saving them, loading them back and looking them up against the scripts on disk. The
 * expected files are assembled byte by byte by small helpers, so the saved layout is compared with
 * something other than the class's own writer. The same helpers build the damaged files, which
 * must load as an empty cache and disappear from disk. Files are reached by relative path, so a
 * test that touches the disk creates its TempDir first.
 */
#include "windows/MaterialCache.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using bh_test::ReadBytes;
using bh_test::TempDir;
using bh_test::WriteBytes;

// Lowest byte first, whatever the machine's own order: 0x00112233 becomes 33 22 11 00.
std::string U32(uint32_t v)
{
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// One record typed out field by field.
std::string Record(const std::string& name, uint32_t time_low)
{
    // A record is 132 bytes, and what is not set below stays zero, including the NUL after each
    // name. Each replacement is as long as what it replaces, so later offsets do not shift.
    std::string r(132, '\0');
    r.replace(0, name.size(), name);
    // The texture name is stored before its class, the reverse of their order in AddFileData.
    r.replace(32, 3, "tex");
    r.replace(64, 3, "cls");
    r[96] = 1;                           // transparent
    // Fields are packed without padding: this float starts at the odd offset 97, right after a
    // one-byte flag.
    r.replace(97, 4, U32(0x3F000000));   // ambient 0.5
    r[101] = 1;                          // light illumination
    r[103] = 1;                          // double sided
    r.replace(104, 4, U32(0x00112233));  // packed colour
    r.replace(108, 4, U32(0x3F800000));  // r = 1
    // The time takes the last eight bytes, 124 to 131; the upper four stay zero.
    r.replace(124, 4, U32(time_low));
    return r;
}

// The directory count is passed apart from the names so that a test can make the two disagree.
std::string Header(uint32_t dirs, const std::string& names)
{
    return U32(0xFFFFFFFF) + U32(3) + U32(dirs) + U32(uint32_t(names.size())) + names;
}

TEST(MaterialCacheTest, SavedFileHasTheLayoutAndReadsBack)
{
    TempDir dir;
    WriteBytes("Brackenhold/Cache/.keep", "");
    MaterialCache cache;
    const COLOR self = {0x00112233, 1.0f, 0.0f, 0.0f, 0.0f};
    ASSERT_TRUE(cache.AddFileData("walls", "brick", true, "cls", "tex", 0.5f, true, self, false, true));
    ASSERT_TRUE(cache.AddFileData("walls", "BRICK", true, "cls", "tex", 0.5f, true, self, false, true)) << "replaces";
    ASSERT_TRUE(cache.AddFileData("empty", "x", false, "", "", 1.0f, false, self, false, false));
    // Leaves a directory without records, which must still be saved with its name and a count of
    // 0. Entries of file_list belong to dir_list by index.
    cache.file_list[1].clear();
    ASSERT_TRUE(cache.Save("Brackenhold\\Cache\\Materials.cache"));

    // The length 12 is given because the text holds NULs and would otherwise end after "walls".
    // The record's time is 0, as no script exists for it.
    const std::string want = Header(2, std::string("walls\0empty\0", 12)) + U32(1) + Record("BRICK", 0) + U32(0);
    EXPECT_EQ(ReadBytes("Brackenhold/Cache/Materials.cache"), want);

    MaterialCache loaded("Brackenhold\\Cache\\Materials.cache");
    ASSERT_EQ(loaded.dir_list, (std::vector<std::string>{"walls", "empty"}));
    ASSERT_EQ(loaded.file_list[0].size(), 1u);
    const MaterialCacheItem& item = loaded.file_list[0][0];
    EXPECT_EQ(item.name, "BRICK");
    EXPECT_EQ(item.tex_class, "cls");
    EXPECT_FLOAT_EQ(item.ambient_intensity, 0.5f);
    EXPECT_EQ(item.self_illumuniation.dw_color, 0x00112233u);
    EXPECT_EQ(loaded.ToBytes(), cache.ToBytes());
}

TEST(MaterialCacheTest, RecordIsValidOnlyWhileTheScriptKeepsItsTime)
{
    TempDir dir;
    // Written before AddFileData, which notes the script's time when the record is added.
    WriteBytes("Scripts/Materials/walls/brick.mtl", "x");
    MaterialCache cache;
    const COLOR self = {};
    cache.AddFileData("walls", "brick", false, "c", "t", 1.0f, false, self, false, false);
    cache.AddFileData("walls", "gone", false, "c", "t", 1.0f, false, self, false, false);
    EXPECT_NE(cache.GetFileData("WALLS", "Brick"), nullptr);
    EXPECT_EQ(cache.GetFileData("walls", "gone"), nullptr) << "no script on disk";
    EXPECT_EQ(cache.GetFileData("other", "brick"), nullptr);
    // The time is moved explicitly, since a quick rewrite could leave the same timestamp on a
    // coarse file system clock.
    std::filesystem::last_write_time(
        "Scripts/Materials/walls/brick.mtl",
        std::filesystem::last_write_time("Scripts/Materials/walls/brick.mtl") + std::chrono::seconds(1));
    EXPECT_EQ(cache.GetFileData("walls", "brick"), nullptr);
}

TEST(MaterialCacheTest, NamesThatDoNotFitARecordAreNotCached)
{
    MaterialCache cache;
    const COLOR self = {};
    // A name field has 32 bytes including its NUL, so 31 characters fit and 32 do not.
    const std::string long_name(32, 'n');
    EXPECT_FALSE(cache.AddFileData("walls", long_name.c_str(), false, "c", "t", 1.0f, false, self, false, false));
    EXPECT_FALSE(cache.AddFileData("walls", "m", false, "c", long_name.c_str(), 1.0f, false, self, false, false));
    EXPECT_TRUE(
        cache.AddFileData("walls", std::string(31, 'n').c_str(), false, "c", "t", 1.0f, false, self, false, false));
}

TEST(MaterialCacheTest, DamagedCachesAreDeletedAndGiveAnEmptyCache)
{
    const std::string names = std::string("walls\0", 6);
    const std::string good = Header(1, names) + U32(1) + Record("brick", 0);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The name field starts at 26: 16 bytes of header, 6 of names and 4 of record count.
    std::string unterminated = good;
    unterminated.replace(16 + 6 + 4, 32, std::string(32, 'x'));  // a name field without a NUL is cut at 31
    // Each case breaks one rule of the layout. The count 0x7FFFFFFF times 132 bytes does not fit
    // in 32 bits, so a size check done in that width would wrap.
    const Case cases[] = {
        {"empty file", ""},
        {"wrong marker", U32(0xFFFFFFFE) + good.substr(4)},
        {"version 2", U32(0xFFFFFFFF) + U32(2) + good.substr(8)},
        {"header cut", good.substr(0, 10)},
        {"name block past the end", U32(0xFFFFFFFF) + U32(3) + U32(1) + U32(1000) + names},
        {"more names than the block holds", Header(2, names) + U32(0) + U32(0)},
        {"name block not filled by its names", Header(1, std::string("walls\0x\0", 8)) + U32(0)},
        {"name without its NUL", Header(1, "walls") + U32(0)},
        {"record count past the end", Header(1, names) + U32(0x7FFFFFFF) + Record("brick", 0)},
        {"record cut", good.substr(0, good.size() - 1)},
        {"directory counts missing", Header(3, std::string("a\0b\0c\0", 6)) + U32(0)},
        {"bytes after the last directory", good + "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteBytes("Materials.cache", c.bytes);
        MaterialCache cache("Materials.cache");
        EXPECT_TRUE(cache.dir_list.empty());
        EXPECT_TRUE(cache.file_list.empty());
        EXPECT_FALSE(std::filesystem::exists("Materials.cache")) << "deleted, to be rebuilt";
    }
    TempDir dir;
    WriteBytes("Materials.cache", unterminated);
    // Unlike the cases above, this file keeps a sound structure, so it loads with the name
    // shortened.
    MaterialCache cache("Materials.cache");
    ASSERT_EQ(cache.file_list.size(), 1u);
    EXPECT_EQ(cache.file_list[0][0].name, std::string(31, 'x'));
}

}  // namespace
