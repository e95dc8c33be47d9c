/*
 * Checks how backslash paths of any case are mapped to real names on a case-sensitive file system.
 * PathsTest builds a small tree in a temporary folder, and the tests resolve, create, list and
 * remove entries in it through differently spelled names, often confirming the result with
 * std::filesystem. Two further groups need no tree: pattern matching and the conversion of Unix
 * times to file times.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <filesystem>

using bh_test::TempDir;
using bh_test::WriteBytes;

namespace {

// Each test gets its own tree. The dir member is constructed before SetUp runs, so the relative
// names below are created inside the temporary folder.
class PathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteBytes("Maps/Level.hxm", "level");
        WriteBytes("Textures/Walls/Brick.TGA", "brick");
        // Data and data are two separate folders, so this fixture needs a file system that tells
        // case apart. They show which one wins when both match.
        std::filesystem::create_directories("Data");
        std::filesystem::create_directories("data");
        std::filesystem::create_directories("Scripts");
    }
    TempDir dir;
};

}  // namespace

TEST_F(PathsTest, ResolvesEachComponentIgnoringCaseExactMatchFirst)
{
    // The link makes the two readings of dot-dot differ: followed on disk, Walls\..\maps would
    // look for Maps inside Textures, while removing the name from the text leads to the Maps at
    // the top.
    std::filesystem::create_directory_symlink("Textures/Walls", "Walls");  // Walls/.. is Textures on disk
    struct Case {
        const char* name;
        const char* path;
        const char* expected;
    };
    // For ..\x\..\..\y the first dot-dot stays, x is added and taken away by the second, and the
    // third finds only a dot-dot before it and stays too, which gives ../../y.
    const Case CASES[] = {
        {"case differs everywhere", "maps\\level.HXM", "Maps/Level.hxm"},
        {"doubled separators collapse", "Textures\\\\walls\\\\\\brick.tga", "Textures/Walls/Brick.TGA"},
        {"slashes work as well", "textures/walls/brick.tga", "Textures/Walls/Brick.TGA"},
        {"leading backslash stays relative", "\\Maps\\Level.hxm", "Maps/Level.hxm"},
        {"dot components vanish", ".\\Maps\\.\\Level.hxm", "Maps/Level.hxm"},
        {"dot-dot takes away a missing folder", "Missing\\..\\maps\\level.hxm", "Maps/Level.hxm"},
        {"dot-dot takes away a folder link by name", "Walls\\..\\maps\\level.hxm", "Maps/Level.hxm"},
        {"dot-dot with nothing before it stays", "..\\x\\..\\..\\y", "../../y"},
        {"a new file lands in the existing folder", "MAPS\\new.hxm", "Maps/new.hxm"},
        {"missing folders stay as written", "Missing\\Sub\\x.txt", "Missing/Sub/x.txt"},
        {"exact spelling wins over another case", "data\\x", "data/x"},
        {"otherwise the first in listing order", "DATA\\x", "Data/x"},
        {"trailing separator dropped", "Scripts\\", "Scripts"},
        {"the empty path is the working directory", "", "."},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bh::ResolvePath(c.path), c.expected);
    }
}

TEST_F(PathsTest, AbsoluteLinuxPathsResolveFromTheRoot)
{
    std::string absolute = dir.Path() + "/maps/LEVEL.hxm";
    EXPECT_EQ(bh::ResolvePath(absolute), dir.Path() + "/Maps/Level.hxm");
    // The root has no parent, so a dot-dot there is dropped, whereas a relative path keeps it.
    // Here a is added and removed, and b is left.
    EXPECT_EQ(bh::NormalizePath("/../a/../../b"), "/b");
}

TEST_F(PathsTest, MakeDirectoryCreatesInsideAnExistingFolderOfAnyCaseAndNeverATwin)
{
    // A plain mkdir would succeed here and leave maps beside Maps, so the name has to be resolved
    // first.
    EXPECT_FALSE(bh::MakeDirectory("maps"));  // "Maps" is there already
    // Only the last component is created; a missing parent is an error.
    EXPECT_FALSE(bh::MakeDirectory("nothere\\sub"));
    EXPECT_TRUE(bh::MakeDirectory("scripts\\Materials"));
    EXPECT_TRUE(std::filesystem::is_directory("Scripts/Materials"));
    // Capitals come before small letters in this list, so data stands last. A twin such as maps or
    // scripts would show up as an extra entry.
    std::vector<std::string> expected = {"Data", "Maps", "Scripts", "Textures", "data"};
    EXPECT_EQ(bh_test::FolderNames("."), expected);
}

TEST_F(PathsTest, ListsAFolderSortedByNameIgnoringCase)
{
    for (const char* name : {"b.txt", "A.txt", "c.TXT", "B2.txt", "a.txt"})
        WriteBytes(std::string("Scripts/") + name, "");
    std::filesystem::create_directories("Scripts/Sub");
    std::vector<bh::DirEntry> entries;
    ASSERT_TRUE(bh::ListDirectory("SCRIPTS", entries));
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name + (e.is_directory ? "/" : ""));
    // A.txt and a.txt tie when case is ignored, and the capital comes first. b.txt precedes B2.txt
    // because '.' (0x2E) is below '2' (0x32).
    std::vector<std::string> expected = {"A.txt", "a.txt", "b.txt", "B2.txt", "c.TXT", "Sub/"};
    EXPECT_EQ(names, expected);
    EXPECT_FALSE(bh::ListDirectory("Maps\\Level.hxm", entries));
    // The vector still held six entries from the listing above, so a failed call must empty it
    // rather than leave old names behind.
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(bh::ListDirectory("Nowhere", entries));
}

TEST_F(PathsTest, ReportsFilesAndFoldersIgnoringCase)
{
    EXPECT_TRUE(bh::IsDirectory("textures\\WALLS"));
    EXPECT_FALSE(bh::IsDirectory("maps\\level.hxm"));
    EXPECT_TRUE(bh::IsRegularFile("maps\\level.hxm"));
    EXPECT_FALSE(bh::IsRegularFile("maps"));
    EXPECT_TRUE(bh::RemoveFile("MAPS\\LEVEL.HXM"));
    EXPECT_FALSE(std::filesystem::exists("Maps/Level.hxm"));
    // A folder is refused even though its name is found.
    EXPECT_FALSE(bh::RemoveFile("Maps"));
}

TEST(PathsPatternTest, MatchesSearchPatternsLikeTheOriginalDirectorySearch)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // "*.*" matches a name without a dot, as in Windows searches. In "w*l*.tga" the first star
    // takes "a" and the second takes "l". The row with many stars has no b to find, so a matcher
    // that backtracks through each star would try a great many splits before failing.
    const Case CASES[] = {
        {"*.fs", "Base.FS", true},
        {"*.fs", "base.fsx", false},
        {"*.*", "noextension", true},
        {"*", "", true},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"w*l*.tga", "wall.tga", true},
        {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"", "", true},
        {"", "x", false},
        {"abc", "ABC", true},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        EXPECT_EQ(bh::MatchSearchPattern(c.pattern, c.name), c.matches);
    }
    // With false the question mark stands for itself and no longer matches b. The next check shows
    // that case is still ignored.
    EXPECT_FALSE(bh::MatchWildcard("a?c", "abc", false));
    EXPECT_TRUE(bh::MatchWildcard("a?c", "A?C", false));
}

TEST(PathsTimeTest, ConvertsUnixTimesToFileTimes)
{
    // 1970-01-01 is 11644473600 s after 1601-01-01: 116444736000000000 ticks of 100 ns.
    bh::FileTime epoch = bh::FileTimeFromUnix(0, 0);
    EXPECT_EQ(epoch.Value(), 116444736000000000ull);
    // One second is 10000000 ticks, and 250 ns make two whole ticks with the rest cut off.
    EXPECT_EQ(bh::FileTimeFromUnix(1, 250).Value(), 116444736000000000ull + 10000000ull + 2ull);
    // This is one second before 1601. The unsigned tick count cannot hold it, so the result stops
    // at 0 instead of wrapping to a huge time.
    EXPECT_EQ(bh::FileTimeFromUnix(-11644473601, 0).Value(), 0u);
}
