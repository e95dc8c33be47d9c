/*
 * Checks on real files that a write replaces its target as a whole or leaves it untouched. The
 * usual path is Create, Write, then Commit on an AtomicFile, while WriteFileAtomically covers the
 * same path in one call. TempDir is made before anything else in each test, since the relative
 * names that follow lie inside it. Targets are often opened with backslashes and a different case
 * but read back under their exact names. The last test turns to DiskFile and its opening, seeking
 * and reading.
 */
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include "platform/DiskFile.h"
#include "support/TempDir.h"

#include <sys/stat.h>
#include <filesystem>

using bh_test::FolderNames;
using bh_test::ReadBytes;
using bh_test::TempDir;
using bh_test::WriteBytes;

TEST(AtomicFileTest, ReplacesTheTargetOnlyWhenCommitted)
{
    TempDir dir;
    WriteBytes("Maps/Level.hxm", "old");
    bh::AtomicFile file;
    // The name differs from the file on disk in case and separator, so Create has to find
    // Level.hxm and keep that spelling for the replacement.
    ASSERT_TRUE(file.Create("maps\\LEVEL.HXM"));
    EXPECT_EQ(file.Write("new bytes", 9), 9u);
    EXPECT_EQ(ReadBytes("Maps/Level.hxm"), "old");  // still the previous file while writing
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(ReadBytes("Maps/Level.hxm"), "new bytes");
    std::vector<std::string> expected = {"Level.hxm"};  // replaced under its own name, no twin, no leftovers
    EXPECT_EQ(FolderNames("Maps"), expected);
}

TEST(AtomicFileTest, AnAbandonedWriteLeavesThePreviousFileAndNoTemporary)
{
    TempDir dir;
    WriteBytes("Maps/Level.hxm", "old");
    {
        // The inner scope destroys the file without a Commit, so the checks after it see what the
        // destructor left behind.
        bh::AtomicFile file;
        ASSERT_TRUE(file.Create("Maps\\Level.hxm"));
        file.Write("partial", 7);
    }
    EXPECT_EQ(ReadBytes("Maps/Level.hxm"), "old");
    std::vector<std::string> expected = {"Level.hxm"};
    EXPECT_EQ(FolderNames("Maps"), expected);
}

TEST(AtomicFileTest, RefusesAMissingFolderOrAFolderAsTarget)
{
    TempDir dir;
    std::filesystem::create_directories("Maps");
    bh::AtomicFile file;
    EXPECT_FALSE(file.Create("Nowhere\\x.bin"));
    EXPECT_FALSE(file.Create("maps"));
    // Both Create calls failed, so there is nothing to put in place and Commit has to report
    // failure.
    EXPECT_FALSE(file.Commit());
}

TEST(AtomicFileTest, DoesNotReplaceAReadOnlyFile)
{
    TempDir dir;
    WriteBytes("Maps/locked.hxm", "old");
    ::chmod("Maps/locked.hxm", 0444);
    bh::AtomicFile file;
    // On POSIX a rename needs write permission on the folder, not on the file it replaces, so the
    // read-only mode has to be checked on its own.
    EXPECT_FALSE(file.Create("maps\\locked.hxm"));
    EXPECT_FALSE(bh::WriteFileAtomically("Maps\\locked.hxm", "new", 3));
    EXPECT_EQ(ReadBytes("Maps/locked.hxm"), "old");
}

TEST(AtomicFileTest, KeepsThePermissionsOfAReplacedFile)
{
    TempDir dir;
    WriteBytes("settings.txt", "a");
    ::chmod("settings.txt", 0600);
    ASSERT_TRUE(bh::WriteFileAtomically("settings.txt", "bb", 2));
    struct stat st;
    ASSERT_EQ(::stat("settings.txt", &st), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also holds. A newly
    // made file would not have 0600 by itself under a common umask.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadBytes("settings.txt"), "bb");
}

TEST(AtomicFileTest, WritesThroughALinkToAFileAndKeepsTheLink)
{
    TempDir dir;
    WriteBytes("Shared/Level.hxm", "old");
    std::filesystem::create_directories("Maps");
    // A relative link target is resolved from the folder that holds the link, hence the step up
    // out of Maps.
    std::filesystem::create_symlink("../Shared/Level.hxm", "Maps/Level.hxm");
    ASSERT_TRUE(bh::WriteFileAtomically("maps\\level.hxm", "new", 3));
    // Renaming a new file onto the link's own name would replace the link and leave
    // Shared/Level.hxm old.
    EXPECT_TRUE(std::filesystem::is_symlink("Maps/Level.hxm"));
    EXPECT_EQ(ReadBytes("Shared/Level.hxm"), "new");
    std::vector<std::string> expected = {"Level.hxm"};  // no temporary left on either side
    EXPECT_EQ(FolderNames("Maps"), expected);
    EXPECT_EQ(FolderNames("Shared"), expected);
}

TEST(DiskFileTest, OpeningAFolderForReadingFails)
{
    TempDir dir;
    std::filesystem::create_directories("Maps");
    WriteBytes("Maps/a.bin", "0123456789");
    bh::DiskFile file;
    // Linux lets a folder be opened read-only, so a successful open alone does not prove that the
    // name is a file.
    EXPECT_FALSE(file.OpenRead("maps"));
    EXPECT_FALSE(file.OpenRead("maps\\missing.bin"));
    ASSERT_TRUE(file.OpenRead("MAPS\\A.BIN"));
    EXPECT_EQ(file.Size(), 10);
    // Origin 2 counts from the end: 10 - 3 = 7, which leaves three bytes to read.
    EXPECT_EQ(file.Seek(-3, 2), 7);
    // The zero fill supplies the terminator that the string comparison needs after three bytes.
    char tail[8] = {};
    EXPECT_EQ(file.Read(tail, sizeof tail), 3);
    EXPECT_STREQ(tail, "789");
    // Origin 1 counts from the current position, now 10; 10 - 20 lies before the start, so the
    // seek is refused.
    EXPECT_EQ(file.Seek(-20, 1), -1);
}
