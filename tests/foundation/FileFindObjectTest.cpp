/*
 * Lists directories through a search object that merges mounted libraries with the disk. FindNext
 * hands out the library entries first and then those disk entries whose names no library entry has
 * already used; a flag leaves the libraries out. Where a library takes part, it is mounted before
 * the search object is created. The expected lists are compared whole and in order, so order and
 * duplicates count as much as names.
 */
#include "foundation/FileFindObject.h"

#include <gtest/gtest.h>

#include "foundation/FileObject.h"
#include "foundation/support/ArchiveBuilder.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

using bh_test::ArchiveBuilder;
using bh_test::TempDir;
using bh_test::WriteBytes;

namespace {

class FileFindObjectTest : public bh_test::GlobalStateTest {
protected:
    // Every entry found, as "name" for disk entries and "name@lib" for library entries.
    static std::vector<std::string> Find(const char* directory, const char* pattern, FFOSearchType type,
                                         bool libraries = true)
    {
        FileFindObject find(directory, pattern, type, libraries);
        std::vector<std::string> found;
        // Checked on every listing: no entry is current before the first FindNext or after the
        // last, and a finished search stays finished.
        EXPECT_EQ(find.GetName(), nullptr);
        while (FFOInfo* info = find.FindNext()) {
            EXPECT_STREQ(find.GetName(), info->name);
            found.push_back(std::string(info->name) + (find.IsInFilelibrary() ? "@lib" : ""));
        }
        EXPECT_EQ(find.GetName(), nullptr);
        EXPECT_FALSE(find.IsInFilelibrary());
        EXPECT_EQ(find.FindNext(), nullptr);
        return found;
    }

    TempDir dir;
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(FileFindObjectTest, LibraryFilesComeFirstAndHideTheirDiskCopies)
{
    WriteBytes("Textures/A.tga", "disk");
    WriteBytes("Textures/c.tga", "disk");
    ArchiveBuilder().Add("Textures", "B.tga", "lib").Add("Textures", "a.tga", "lib").WriteTo("Data/base.fs");
    FileObject::AddFileLibrary("Data\\base.fs", 0);
    // "a.tga" hides the disk's "A.tga" because names compare without case, and the sort ignores
    // case too.
    EXPECT_EQ(Find("Textures", "*", FFO_FileFind), (Names{"a.tga@lib", "B.tga@lib", "c.tga"}));
    // With the libraries left out, the disk copy appears again under its own spelling.
    EXPECT_EQ(Find("Textures", "*", FFO_FileFind, false), (Names{"A.tga", "c.tga"}));
    EXPECT_EQ(Find("textures\\", "*.TGA", FFO_FileFind), (Names{"a.tga@lib", "B.tga@lib", "c.tga"}));
}

TEST_F(FileFindObjectTest, DirectorySearchSkipsFilesDotsAndDirectoriesALibraryHas)
{
    std::filesystem::create_directories("Textures/Walls");
    std::filesystem::create_directories("Textures/Floors");
    std::filesystem::create_directories("Textures/Zed");
    WriteBytes("Textures/file.tga", "");
    // Sky and Zed have to be derived from the deeper paths, and a derived Zed still hides the one
    // on disk.
    ArchiveBuilder()
        .Add("Textures\\Walls", "w.tga", "")
        .Add("Textures\\Sky\\Night", "n.tga", "")  // "Sky" itself holds no file
        .Add("Textures\\Zed\\Deep", "d.tga", "")
        .WriteTo("base.fs");
    FileObject::AddFileLibrary("base.fs", 0);
    EXPECT_EQ(Find("Textures", "*", FFO_DirectoryFind), (Names{"Sky@lib", "Walls@lib", "Zed@lib", "Floors"}));
    EXPECT_EQ(Find("Textures", "*", FFO_DirectoryFind, false), (Names{"Floors", "Walls", "Zed"}));
    EXPECT_EQ(Find("Textures", "S*", FFO_DirectoryFind), (Names{"Sky@lib"}));
    // Spelled otherwise, the directory still names the library's one: its directories are not listed twice.
    EXPECT_EQ(Find("./textures/", "*", FFO_DirectoryFind), (Names{"Sky@lib", "Walls@lib", "Zed@lib", "Floors"}));
}

TEST_F(FileFindObjectTest, ListsTheWorkingDirectoryForTheEmptyPath)
{
    std::filesystem::create_directories("Maps");
    WriteBytes("readme.txt", "");
    ArchiveBuilder().Add("Data", "x.bin", "").WriteTo("base.fs");
    FileObject::AddFileLibrary("base.fs", 0);
    // The empty path stands for the library root and the working directory at once.
    EXPECT_EQ(Find("", "*", FFO_DirectoryFind), (Names{"Data@lib", "Maps"}));
    EXPECT_EQ(Find("", "*.txt", FFO_FileFind), (Names{"readme.txt"}));
}

TEST_F(FileFindObjectTest, FindsNothingInAMissingDirectoryOrBeyondTheLimits)
{
    EXPECT_TRUE(Find("Nowhere", "*", FFO_FileFind).empty());
    std::filesystem::create_directories("Maps");
    WriteBytes("Maps/a.hxm", "");
    // 63 characters is the longest pattern accepted; one of 64 finds nothing, where cutting it to
    // fit would have matched.
    EXPECT_TRUE(Find("Maps", std::string(64, '*').c_str(), FFO_FileFind).empty());
    EXPECT_EQ(Find("Maps", std::string(63, '*').c_str(), FFO_FileFind), (Names{"a.hxm"}));
    EXPECT_TRUE(Find(std::string(260, 'a').c_str(), "*", FFO_FileFind).empty());
}

TEST_F(FileFindObjectTest, ALibraryNameTooLongForTheRecordIsPassedOver)
{
    // Because it comes first, stopping at it instead of passing on would also lose "b.tga".
    std::string long_name(FFO_MAX_NAME + 1, 'a');  // sorts before "b.tga"
    ArchiveBuilder()
        .Add("Textures", long_name, "")
        .Add("Textures", "b.tga", "")
        .Add("Textures\\" + long_name, "x", "")
        .Add("Textures\\Walls", "w.tga", "")
        .WriteTo("base.fs");
    FileObject::AddFileLibrary("base.fs", 0);
    EXPECT_EQ(Find("Textures", "*", FFO_FileFind), (Names{"b.tga@lib"}));
    // The same limit holds for directories: the long name is skipped and Walls is still found.
    EXPECT_EQ(Find("Textures", "*", FFO_DirectoryFind), (Names{"Walls@lib"}));
}

TEST_F(FileFindObjectTest, DiskEntriesCarryTheirLastWriteTime)
{
    WriteBytes("Maps/a.hxm", "");
    auto when = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time("Maps/a.hxm", when);
    FileFindObject find("Maps", "*", FFO_FileFind, false);
    ASSERT_NE(find.FindNext(), nullptr);
    bh::FileTime expected;
    ASSERT_TRUE(bh::GetPathTimes("Maps\\a.hxm", nullptr, nullptr, &expected));
    EXPECT_EQ(find.GetFileTime(), expected);
    // Without this, two unset times would compare equal and the test would pass.
    EXPECT_NE(expected, bh::FileTime{});
}
