// The file picker over a game folder whose files lie on disk, in a mounted library or in both: one folder
// tree, each file once with its mark, the initial folder chosen, OK only with a file, and a folder link that
// points back up the tree entered once.

#include "windows/SmallDialogs.h"

#include "foundation/FileObject.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"
#include "tools/fsbuild/FsArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using bh_test::WriteBytes;

// Each test starts from the same tree under Models, with Items both on disk and in the library and
// Vehicles only in the library. The fixture's members are built before gtest calls SetUp, so the
// temporary folder exists before the first file is written.
class FilePickerTest : public bh_test::GlobalStateTest {
protected:
    void SetUp() override
    {
        WriteBytes("Models/Items/medkit.msh", "disk");
        WriteBytes("Models/Items/both.msh", "disk");
        // Does not match *.msh, so its absence from a listing shows that the pattern is applied.
        WriteBytes("Models/Items/notes.txt", "disk");
        WriteBytes("Models/Items/MP_Bag/bag.msh", "disk");
        WriteBytes("Models/root.msh", "disk");  // in the root itself: never listed
        WriteBytes("Models/weapons/Rifle/rifle.msh", "disk");
        // The archive has to be on disk before it is mounted below. If writing fails, the
        // assertion leaves SetUp and gtest skips the test body.
        ASSERT_TRUE(bh_tools::ArchiveBuilder()
                        .Add("Models\\Items", "both.msh", "library")
                        .Add("Models\\Items", "armour.msh", "library")
                        .Add("Models\\Vehicles", "jeep.msh", "library")
                        .WriteTo("Data/base.fs"));
        FileObject::AddFileLibrary("Data\\base.fs", 0);
    }
    // Keeps the dialog's own order, so comparing the result checks the sorting as well as the set
    // of folders.
    std::vector<std::string> Paths(const MyFileDialog& d)
    {
        std::vector<std::string> paths;
        for (const auto& f : d.dirs) paths.push_back(f.path);
        return paths;
    }
    // Gives the index in dirs, the same number that parent, chosen_folder and SelectFolder use.
    // The comparison is exact, case included, and -1 means no such folder.
    int Folder(const MyFileDialog& d, const std::string& path)
    {
        for (size_t k = 0; k < d.dirs.size(); k++)
            if (d.dirs[k].path == path) return int(k);
        return -1;
    }

    bh_test::TempDir dir;
};

TEST_F(FilePickerTest, DiskAndLibraryFoldersMakeOneSortedTree)
{
    MyFileDialog d("Models", "Models\\Items\\MP_Bag", "*.msh");
    d.OnInitDialog();
    // The root is not an entry itself, and each folder is followed directly by its subfolders.
    // Vehicles comes from the library alone, yet takes its sorted place among the disk folders.
    EXPECT_EQ(Paths(d), (std::vector<std::string>{"Models\\Items", "Models\\Items\\MP_Bag", "Models\\Vehicles",
                                                  "Models\\weapons", "Models\\weapons\\Rifle"}));
    EXPECT_EQ(d.dirs[Folder(d, "Models\\Items\\MP_Bag")].parent, Folder(d, "Models\\Items"));
    // Depth counts from 0 for a folder directly under the root, so Models\weapons\Rifle, two
    // levels down, has 1.
    EXPECT_EQ(d.dirs[Folder(d, "Models\\weapons\\Rifle")].depth, 1);
    EXPECT_EQ(d.default_dir_index, Folder(d, "Models\\Items\\MP_Bag"));
    EXPECT_EQ(d.chosen_folder, d.default_dir_index) << "the initial folder is chosen and listed";
    ASSERT_EQ(d.files.size(), 1u);
    EXPECT_EQ(d.files[0].name, "bag.msh");
    EXPECT_FALSE(d.ok_enabled);
}

TEST_F(FilePickerTest, EachFileIsListedOnceWithItsMark)
{
    MyFileDialog d("Models", "models\\items", "*.msh");
    d.OnInitDialog();
    ASSERT_EQ(d.chosen_folder, Folder(d, "Models\\Items")) << "the initial folder matches ignoring case";
    std::vector<std::pair<std::string, int>> listed;
    for (const auto& f : d.files) listed.push_back({f.name, f.mark});
    // Sorted here so that the test does not depend on the order in which the dialog lists files.
    std::sort(listed.begin(), listed.end());
    // Of the five files stored under this folder on disk and in the library, notes.txt fails the
    // pattern and both.msh is one row instead of two. MP_Bag\bag.msh is left out because
    // subfolders are not searched.
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, int>>{{"armour.msh", MyFileDialog::MARK_LIBRARY_ONLY},
                                                                {"both.msh", MyFileDialog::MARK_DISK_AND_LIBRARY},
                                                                {"medkit.msh", MyFileDialog::MARK_DISK_ONLY}}));
}

TEST_F(FilePickerTest, OkNeedsAFileAndGivesTheFoldersPathAndItsName)
{
    MyFileDialog d("Models", nullptr, nullptr);
    d.OnInitDialog();
    EXPECT_EQ(d.pattern, "*");
    EXPECT_EQ(d.chosen_folder, -1);
    EXPECT_FALSE(d.OnOK());
    d.SelectFolder(Folder(d, "Models\\Vehicles"));
    ASSERT_EQ(d.files.size(), 1u);
    EXPECT_FALSE(d.OnOK()) << "a folder without a chosen file";
    d.SelectFile(0);
    EXPECT_TRUE(d.ok_enabled);
    ASSERT_TRUE(d.OnOK());
    EXPECT_EQ(d.GetSelectedFile(), "Models\\Vehicles\\jeep.msh");
    d.SelectFile(-1);
    EXPECT_FALSE(d.ok_enabled);
    d.SelectFolder(Folder(d, "Models\\Items"));
    EXPECT_EQ(d.chosen_file, -1) << "a new folder chooses no file";
    EXPECT_FALSE(d.ok_enabled);
}

TEST_F(FilePickerTest, ARootWithoutFoldersGivesAnEmptyTreeAndNoFile)
{
    std::filesystem::create_directories("Empty");
    // The only file lies in the root, which is not a tree entry, so it cannot be reached even
    // though the initial folder names the root.
    WriteBytes("Empty/lonely.msh", "x");
    MyFileDialog d("Empty", "Empty", "*");
    d.OnInitDialog();
    EXPECT_TRUE(d.dirs.empty());
    EXPECT_TRUE(d.files.empty());
    EXPECT_FALSE(d.OnOK());
    MyFileDialog none(nullptr, nullptr, nullptr);
    none.OnInitDialog();
    EXPECT_TRUE(none.dirs.empty());
}

TEST_F(FilePickerTest, AFolderLinkBackUpTheTreeIsEnteredOnce)
{
    // A relative link target is resolved from the folder that holds the link: from Models/Items,
    // ".." is Models.
    std::filesystem::create_directory_symlink("..", "Models/Items/up");  // back to Models
    std::filesystem::create_directory_symlink("../../Models", "Models/weapons/loop");
    MyFileDialog d("Models", nullptr, "*");
    d.OnInitDialog();
    // The same five folders as without links: neither up nor loop appears, since both lead to the
    // root that is already being walked.
    EXPECT_EQ(Paths(d), (std::vector<std::string>{"Models\\Items", "Models\\Items\\MP_Bag", "Models\\Vehicles",
                                                  "Models\\weapons", "Models\\weapons\\Rifle"}));
}

TEST_F(FilePickerTest, ALinkToAFolderOutsideTheTreeIsListedOnce)
{
    WriteBytes("Elsewhere/Deep/x.msh", "x");
    // SetUp puts Vehicles only in the library, so a disk folder is needed to hold the second link.
    std::filesystem::create_directories("Models/Vehicles");
    std::filesystem::create_directory_symlink("../../Elsewhere", "Models/weapons/ext");
    std::filesystem::create_directory_symlink("../../Elsewhere", "Models/Vehicles/ext2");
    MyFileDialog d("Models", nullptr, "*");
    d.OnInitDialog();
    // Both links lead to one folder: the first met is listed with its contents, the second is not entered.
    int entered = 0;
    // Counted by name, not path, so the check holds whichever of the two links is met first.
    for (const auto& f : d.dirs) entered += f.name == "Deep";
    EXPECT_EQ(entered, 1);
    // Five ordinary folders, one link and its Deep make seven. The bound leaves room for an entry
    // for the second link but not for runaway nesting.
    EXPECT_LT(d.dirs.size(), 10u);
}

}  // namespace
