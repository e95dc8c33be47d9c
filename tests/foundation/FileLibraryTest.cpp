/*
 * Mounts archives, finds files in them by path, reads their bytes through handles and lists their
 * names by wildcard. AddFileLibrary merges the index of an archive into one set of names shared by
 * all mounts; FileOpen turns a path into a handle, and FileSeek, FileRead and FileSize work on
 * that handle until FileClose. These report failure as FL_INVALID_HANDLE, even where a count or
 * position is expected, so callers must compare before they use the number. The archives come from
 * ArchiveBuilder, from bytes put together by hand, or from damaged fixtures.
 */
#include "foundation/FileLibrary.h"

#include <gtest/gtest.h>

#include "foundation/support/ArchiveBuilder.h"
#include "support/TempDir.h"

#include <random>
#include <string>

using bh_test::ArchiveBuilder;
using bh_test::TempDir;
using bh_test::U16;
using bh_test::U32;
using bh_test::WriteBytes;

namespace {

// Mixes runs of 3 to 22 equal letters with single random bytes, so the data has parts that
// compress well and parts that do not.
std::string RandomText(size_t size, unsigned seed)
{
    // The bytes depend on the seed alone within one build; the two draws for a run are arguments
    // of one call, whose order C++ leaves open, so expect no fixed text across compilers.
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size) {
        if (random() % 3 == 0)
            text += std::string(random() % 20 + 3, char('a' + random() % 4));
        else
            text.push_back(char(random() % 256));
    }
    // The last run may overshoot: at 998 of 1000 bytes a run of 22 reaches 1020.
    text.resize(size);
    return text;
}

std::string ReadAt(FileLibrary& library, uint32_t handle, int32_t position, uint32_t count)
{
    // Failures come back as marker text, so a comparison in a test shows which step went wrong.
    // Origin 0 counts from the start, 1 from the current position and 2 from the end.
    if (library.FileSeek(handle, position, 0) != uint32_t(position)) return "<seek>";
    std::string bytes(count, '\0');
    uint32_t got = library.FileRead(handle, bytes.data(), count);
    // Must come before the resize, because FL_INVALID_HANDLE is not a byte count.
    if (got == FL_INVALID_HANDLE) return "<failed>";
    bytes.resize(got);
    return bytes;
}

std::string ReadWhole(FileLibrary& library, const char* path)
{
    uint32_t handle = library.FileOpen(path, 0);
    if (handle == FL_INVALID_HANDLE) return "<missing>";
    std::string bytes = ReadAt(library, handle, 0, library.FileSize(handle));
    library.FileClose(handle);
    return bytes;
}

class FileLibraryTest : public ::testing::Test {
protected:
    // Declared before library, so library is destroyed first, while the directory still exists.
    TempDir dir;
    // 16 is the number of archive files kept open at once, not a limit on mounts.
    FileLibrary library{16};
};

}  // namespace

TEST_F(FileLibraryTest, RefusesAnArchiveOfAnotherVersionAndAddsNoFiles)
{
    ArchiveBuilder builder;
    builder.Add("Textures", "a.tga", "x");
    builder.version = 8191;
    builder.WriteTo("old.fs");
    EXPECT_EQ(library.AddFileLibrary("old.fs", 0), FL_BAD_VERSION);
    EXPECT_FALSE(library.FileExists("Textures\\a.tga"));
    EXPECT_EQ(library.GetLibraryCount(), 1);  // registered anyway, without files
    // A file that cannot be read is not even registered, unlike the one of another version.
    EXPECT_EQ(library.AddFileLibrary("missing.fs", 0), FL_CANNOT_READ);
    EXPECT_EQ(library.GetLibraryCount(), 1);
}

TEST_F(FileLibraryTest, TheArchiveMountedLastWinsUnlessMountedWithFlagOne)
{
    ArchiveBuilder().Add("Textures", "a.tga", "first").Add("Textures", "only1.tga", "1").WriteTo("one.fs");
    ArchiveBuilder().Add("Textures", "A.TGA", "second").WriteTo("two.fs");
    ASSERT_EQ(library.AddFileLibrary("one.fs", 0), FL_OK);
    ASSERT_EQ(library.AddFileLibrary("two.fs", 0), FL_OK);
    EXPECT_EQ(ReadWhole(library, "Textures\\a.tga"), "second");
    // Replacement goes file by file: what the second archive does not contain stays visible from
    // the first.
    EXPECT_EQ(ReadWhole(library, "Textures\\only1.tga"), "1");

    FileLibrary keeping(16);
    ASSERT_EQ(keeping.AddFileLibrary("one.fs", 0), FL_OK);
    ASSERT_EQ(keeping.AddFileLibrary("two.fs", 1), FL_OK);
    EXPECT_EQ(ReadWhole(keeping, "Textures\\a.tga"), "first");
}

TEST_F(FileLibraryTest, PathsIgnoreSlashesCaseDotsAndALeadingSeparator)
{
    ArchiveBuilder().Add("Textures", "a.tga", "A").Add("", "root.txt", "R").WriteTo("base.fs");
    ASSERT_EQ(library.AddFileLibrary("base.fs", 0), FL_OK);
    struct Case {
        const char* path;
        bool found;
    };
    const Case CASES[] = {
        {"textures/A.TGA", true},
        {"\\Textures\\a.tga", true},
        {"/textures/a.tga", true},
        {"Textures\\.\\a.tga", true},
        {"Maps\\..\\Textures\\a.tga", true},
        {"root.txt", true},
        {"Textures\\", false},
        {"Textures", false},
        {"Other\\a.tga", false},
        {"", false},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(library.FileExists(c.path), c.found);
        uint32_t handle = library.FileOpen(c.path, 0);
        EXPECT_EQ(handle != FL_INVALID_HANDLE, c.found);
        // Runs for paths that were not found as well, so FileClose has to accept
        // FL_INVALID_HANDLE.
        library.FileClose(handle);
    }
}

TEST_F(FileLibraryTest, ADirectoryExistsOnlyUnderExactlyItsName)
{
    ArchiveBuilder().Add("Textures\\Walls", "w.tga", "W").Add("", "root.txt", "R").WriteTo("base.fs");
    ASSERT_EQ(library.AddFileLibrary("base.fs", 0), FL_OK);
    struct Case {
        const char* path;
        bool exists;
    };
    const Case CASES[] = {
        {"Textures\\Walls", true},
        {"TEXTURES\\walls", true},
        {"", true},
        // A separator more or less, another separator or a dot component is another name.
        {"Textures\\Walls\\", false},
        {"\\Textures\\Walls", false},
        {"Textures/Walls", false},
        {"Textures\\.\\Walls", false},
        {"\\", false},
        {"Textures", false},
        {"Textures\\Walls\\w.tga", false},
    };
    // File lookup normalises its path, but this check compares the name as given, apart from case.
    // "Textures" fails because no file lies directly in it.
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(library.DirectoryExists(c.path), c.exists);
    }
}

TEST_F(FileLibraryTest, TheRootDirectoryExistsOnlyOnceAFileIsInIt)
{
    ArchiveBuilder().Add("Textures", "a.tga", "A").WriteTo("deep.fs");
    ASSERT_EQ(library.AddFileLibrary("deep.fs", 0), FL_OK);
    EXPECT_FALSE(library.DirectoryExists(""));
    std::unique_ptr<FindFileStruct> files;
    // Searching a directory that does not exist fails at once, even with a pattern that matches
    // everything.
    EXPECT_FALSE(library.FindNext_File("", "*", files));
    ArchiveBuilder().Add("", "root.txt", "R").WriteTo("root.fs");
    ASSERT_EQ(library.AddFileLibrary("root.fs", 0), FL_OK);
    EXPECT_TRUE(library.DirectoryExists(""));
}

TEST_F(FileLibraryTest, ReportsThePreferenceBitOfAnEntry)
{
    ArchiveBuilder().Add("", "a", "").Add("", "b", "", FLF_PREFER_LIBRARY).WriteTo("base.fs");
    ASSERT_EQ(library.AddFileLibrary("base.fs", 0), FL_OK);
    // -1 is neither answer, so a 0 proves that the call stored it.
    int preference = -1;
    EXPECT_TRUE(library.FileExists("a", &preference));
    EXPECT_EQ(preference, 0);
    EXPECT_TRUE(library.FileExists("b", &preference));
    EXPECT_EQ(preference, 1);
}

TEST_F(FileLibraryTest, ReadsAcrossPackedBlocksAtAnyPosition)
{
    // Blocks hold 16384 bytes, so 40000 bytes make two full blocks and a last one of 7232.
    std::string data = RandomText(40000, 1);
    ArchiveBuilder().AddPacked("Maps", "big.bin", data).WriteTo("base.fs");
    ASSERT_EQ(library.AddFileLibrary("base.fs", 0), FL_OK);
    uint32_t handle = library.FileOpen("Maps\\big.bin", 0);
    ASSERT_NE(handle, FL_INVALID_HANDLE);
    EXPECT_EQ(library.FileSize(handle), 40000u);
    struct Case {
        const char* name;
        int32_t position;
        uint32_t count;
    };
    const Case CASES[] = {
        {"the end of block 0 and the start of block 1", 16380, 100},
        {"two whole blocks straight into the destination", 0, 32768},
        {"inside block 1 after whole blocks", 16390, 10},
        {"the short last block", 32768, 7232},
        {"past the end is cut at the end", 39990, 100},
        {"the whole file", 0, 40000},
        {"at the end nothing", 40000, 10},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // substr cuts at the end just as FileRead must: 100 bytes from 39990 leave 10, and
        // position 40000 gives an empty string.
        EXPECT_EQ(ReadAt(library, handle, c.position, c.count), data.substr(size_t(c.position), c.count));
    }
    library.FileClose(handle);
}

TEST_F(FileLibraryTest, ReadsInTwoCallsAfterASeek)
{
    std::string data = RandomText(40000, 2);
    ArchiveBuilder().AddPacked("", "big.bin", data).WriteTo("base.fs");
    ASSERT_EQ(library.AddFileLibrary("base.fs", 0), FL_OK);
    uint32_t handle = library.FileOpen("big.bin", 0);
    std::string first(32768, '\0'), second(10, '\0');
    EXPECT_EQ(library.FileRead(handle, first.data(), 32768), 32768u);
    // Goes back into block 1, 16390 - 16384 = 6 bytes from its start, after that block was read as
    // a whole.
    EXPECT_EQ(library.FileSeek(handle, 16390, 0), 16390u);
    EXPECT_EQ(library.FileRead(handle, second.data(), 10), 10u);
    EXPECT_EQ(first, data.substr(0, 32768));
    EXPECT_EQ(second, data.substr(16390, 10));
    // A move of 0 from the current position only reports it: 16390 + 10 = 16400.
    EXPECT_EQ(library.FileSeek(handle, 0, 1), 16400u);
    library.FileClose(handle);
}

TEST_F(FileLibraryTest, SeekClampsThePositionToTheFile)
{
    ArchiveBuilder().Add("", "f", "0123456789").WriteTo("base.fs");
    ASSERT_EQ(library.AddFileLibrary("base.fs", 0), FL_OK);
    uint32_t handle = library.FileOpen("f", 0);
    EXPECT_EQ(library.FileSeek(handle, -5, 0), 0u);
    EXPECT_EQ(library.FileSeek(handle, 50, 0), 10u);
    // Counted from the end this is 10 - 3 = 7, and the next call moves on from there to 7 + 2 = 9.
    EXPECT_EQ(library.FileSeek(handle, -3, 2), 7u);
    EXPECT_EQ(library.FileSeek(handle, 2, 1), 9u);
    EXPECT_EQ(library.FileSeek(handle + 1, 0, 0), FL_INVALID_HANDLE);
    // No file was opened under handle + 1, so the read must fail before it touches the null
    // buffer.
    EXPECT_EQ(library.FileRead(handle + 1, nullptr, 1), FL_INVALID_HANDLE);
    EXPECT_EQ(library.FileSize(handle + 1), FL_INVALID_HANDLE);
    library.FileClose(handle);
    EXPECT_EQ(library.FileSize(handle), FL_INVALID_HANDLE);
}

TEST_F(FileLibraryTest, BufferedUnpackedFilesReadTheSameBytes)
{
    std::string data = RandomText(1000, 3);
    ArchiveBuilder().Add("", "f", data).WriteTo("base.fs");
    ASSERT_EQ(library.AddFileLibrary("base.fs", 0), FL_OK);
    uint32_t handle = library.FileOpen("f", 64);
    // Bytes 60 to 69 lie on both sides of offset 64, the buffer size given above.
    EXPECT_EQ(ReadAt(library, handle, 60, 10), data.substr(60, 10));
    EXPECT_EQ(ReadAt(library, handle, 0, 1000), data);
    EXPECT_EQ(ReadAt(library, handle, 990, 100), data.substr(990));
    library.FileClose(handle);
}

TEST_F(FileLibraryTest, AStoredBlockIsReturnedAsItsBytes)
{
    // One packed file whose block record says length 0: its 16,384 bytes are stored as they are.
    std::string plain = RandomText(16384, 4);
    // The record takes 4 + 2 + 2 = 8 bytes, and the 8 in it is where the plain bytes begin.
    std::string stored = U32(8) + U16(0) + U16(0) + plain;
    // The index follows the data, and the last number tells where it begins: 8 + 16384 = 16392.
    // The explicit length 2 keeps the zero that ends the name "s".
    std::string archive = stored + U32(24) + U32(8192) + U32(0) + U32(0) + U32(2) + U32(1) + std::string("s\0", 2) +
                          U32(0) + U32(uint32_t(stored.size())) + U32(16384) + U16(0xFFFF) + U16(FLF_PACKED) +
                          U32(uint32_t(stored.size()));
    WriteBytes("stored.fs", archive);
    ASSERT_EQ(library.AddFileLibrary("stored.fs", 0), FL_OK);
    EXPECT_EQ(ReadWhole(library, "s"), plain);
}

TEST_F(FileLibraryTest, KeepsAtMostItsSlotsOfArchivesOpenClosingTheLeastRecentlyUsed)
{
    for (int i = 0; i < 17; ++i) {
        std::string name = "a" + std::to_string(i) + ".fs";
        ArchiveBuilder().Add("", "f" + std::to_string(i), "data " + std::to_string(i)).WriteTo(name);
        ASSERT_EQ(library.AddFileLibrary(name.c_str(), 0), FL_OK);
        EXPECT_FALSE(library.IsLibraryFileOpen(i));  // mounting closes the archive again
    }
    for (int i = 0; i < 17; ++i) {
        std::string name = "f" + std::to_string(i);
        EXPECT_EQ(ReadWhole(library, name.c_str()), "data " + std::to_string(i));
        EXPECT_TRUE(library.IsLibraryFileOpen(i));
        // Archives 0 to 15 fill the 16 slots, and reading archive 16 closes archive 0. Asking
        // about archive 0 each time does not count as use, or it would have stayed open.
        EXPECT_EQ(library.IsLibraryFileOpen(0), i < 16) << "after reading archive " << i;
    }
    // A closed archive keeps its entries and is opened again on demand, which closes another one.
    EXPECT_EQ(ReadWhole(library, "f0"), "data 0");
    EXPECT_TRUE(library.IsLibraryFileOpen(0));
    EXPECT_FALSE(library.IsLibraryFileOpen(1));  // now the least recently used
    library.FreeFLData();
    EXPECT_FALSE(library.FileExists("f0"));
    EXPECT_FALSE(library.IsLibraryFileOpen(0));
}

TEST_F(FileLibraryTest, ListsFilesAndDirectoriesInSortedOrder)
{
    ArchiveBuilder()
        .Add("Textures", "b.tga", "")
        .Add("Textures", "A.tga", "")
        .Add("Textures", "c.bmp", "")
        .Add("Textures\\Walls", "w.tga", "")
        .Add("Textures\\Deep\\Er\\Est", "x.tga", "")
        .WriteTo("base.fs");
    ASSERT_EQ(library.AddFileLibrary("base.fs", 0), FL_OK);
    // An empty pointer starts a search, and the object stored in it carries the position between
    // calls.
    std::unique_ptr<FindFileStruct> files;
    std::vector<std::string> found;
    while (library.FindNext_File("textures", "*.tga", files)) found.push_back(files->cutNamePtr);
    EXPECT_EQ(found, (std::vector<std::string>{"A.tga", "b.tga"}));
    std::unique_ptr<FindDirectoryStruct> dirs;
    found.clear();
    while (library.FindNext_Directory("Textures", "*", dirs)) found.push_back(dirs->cutNamePtr);
    EXPECT_EQ(found, (std::vector<std::string>{"Deep", "Walls"}));
    ASSERT_TRUE(dirs);
    // Only deeper paths name "Textures\Deep", so the search makes the directory up and keeps its
    // full name here. "Textures\Walls" holds a file and needs no such entry.
    EXPECT_EQ(dirs->hacked_dir_names, (std::vector<std::string>{"Textures\\Deep"}));
    std::unique_ptr<FindFileStruct> none;
    EXPECT_FALSE(library.FindNext_File("Nowhere", "*", none));
    std::unique_ptr<FindFileStruct> spelled;
    ASSERT_TRUE(library.FindNext_File("/textures/./", "*.bmp", spelled));  // normalised like any path
    EXPECT_EQ(spelled->cutNamePtr, "c.bmp");
    std::unique_ptr<FindDirectoryStruct> walls;
    ASSERT_TRUE(library.FindNext_Directory("Textures\\Deep\\..\\", "W*", walls));
    EXPECT_EQ(walls->cutNamePtr, "Walls");
}

TEST_F(FileLibraryTest, ASynthesisedDirectoryIsNotHiddenByALongerNameBeforeIt)
{
    // "a b" sorts before "a\..." (a space is below a backslash); comparing only over the shorter name would
    // take "a" for the "a b" reported last and drop it.
    ArchiveBuilder().Add("P\\a b\\x", "1", "").Add("P\\a\\y", "2", "").WriteTo("base.fs");
    ASSERT_EQ(library.AddFileLibrary("base.fs", 0), FL_OK);
    std::unique_ptr<FindDirectoryStruct> dirs;
    std::vector<std::string> found;
    while (library.FindNext_Directory("P", "*", dirs)) found.push_back(dirs->cutNamePtr);
    EXPECT_EQ(found, (std::vector<std::string>{"a b", "a"}));
}

TEST(FileLibraryWildcardTest, OnlyTheStarIsSpecial)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // A star may stand for nothing, and the pattern must cover the whole name. In "w*l*.tga" the
    // stars take "a" and "l".
    const Case CASES[] = {
        {"*.TGA", "wall.tga", true},
        {"w*l*.tga", "wall.tga", true},
        {"a?c", "abc", false},
        {"a?c", "a?C", true},
        {"", "", true},
        {"", "a", false},
        {"*", "", true},
        {"**", "x", true},
        {"*.tga", "wall.tg", false},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        EXPECT_EQ(FileLibrary::WildcardMatchedName(c.pattern, c.name), c.matches);
    }
}

TEST(FileLibraryDamagedTest, RefusesDamagedArchivesOrFailsTheirReads)
{
    struct Case {
        const char* file;
        int mount_result;
        const char* path;  // read after mounting when the mount succeeds; the read must fail
    };
    // Damage to the index is refused at the mount; damage inside a packed block is found only when
    // the block is read.
    const Case CASES[] = {
        {"version_8191.fs", FL_BAD_VERSION, nullptr},
        {"shorter_than_trailer.fs", FL_CANNOT_READ, nullptr},
        {"trailer_past_end.fs", FL_CANNOT_READ, nullptr},
        {"header_cut_off.fs", FL_CANNOT_READ, nullptr},
        {"file_count_huge.fs", FL_CANNOT_READ, nullptr},
        {"file_count_negative.fs", FL_CANNOT_READ, nullptr},
        {"dir_names_length_past_end.fs", FL_CANNOT_READ, nullptr},
        {"fewer_dir_names_than_count.fs", FL_CANNOT_READ, nullptr},
        {"entry_data_past_end.fs", FL_CANNOT_READ, nullptr},
        {"entry_directory_out_of_range.fs", FL_CANNOT_READ, nullptr},
        {"block_table_past_file.fs", FL_CANNOT_READ, nullptr},
        {"dir_name_climbs_out.fs", FL_CANNOT_READ, nullptr},
        {"dir_name_empty_component.fs", FL_CANNOT_READ, nullptr},
        {"dir_name_dot.fs", FL_CANNOT_READ, nullptr},
        {"file_name_climbs_out.fs", FL_CANNOT_READ, nullptr},
        {"file_name_dot_dot.fs", FL_CANNOT_READ, nullptr},
        {"block_unpacks_too_much.fs", FL_OK, "p"},
        {"block_unpacks_too_little.fs", FL_OK, "p"},
        {"block_offset_past_file.fs", FL_OK, "p"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.file);
        // A new library for each row keeps one archive from affecting the next.
        FileLibrary library(4);
        std::string path = std::string(BH_FIXTURE_DIR) + "/foundation/FileLibrary/" + c.file;
        ASSERT_EQ(library.AddFileLibrary(path.c_str(), 0), c.mount_result);
        if (!c.path) {
            EXPECT_FALSE(library.FileExists("Textures\\a.tga"));
            continue;
        }
        uint32_t handle = library.FileOpen(c.path, 0);
        ASSERT_NE(handle, FL_INVALID_HANDLE);
        // The buffer has just the size the entry declares, so a block that unpacks to more must
        // not be written out in full.
        std::vector<uint8_t> bytes(library.FileSize(handle));
        EXPECT_EQ(library.FileRead(handle, bytes.data(), uint32_t(bytes.size())), FL_INVALID_HANDLE);
        EXPECT_EQ(library.FileSeek(handle, 0, 1), 0u);  // a failed read does not move
    }
}
