// The prefab page over a game folder: both libraries listed and sorted with their thumbnails and
// descriptions, the tree's choices and what the controller reads from them, Refresh, Make Directory and
// Save Prefab through the scripted dialog host, and typed names that would leave the prefab folder.

#include "windows/PrefabDlg.h"

#include "objects/Brush.h"
#include "platform/CaseCompare.h"
#include "platform/DialogHost.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "support/ChunkList.h"
#include "support/GlobalState.h"
#include "support/MaterialLibraryFake.h"
#include "support/TempDir.h"
#include "windows/SceneBoxes.h"
#include "windows/TextureDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using bh_test::Chunk;
using bh_test::Text;
using bh_test::WriteBytes;

// An uncompressed TGA, top row first, with the given pixel bytes (blue, green, red[, alpha]).
std::string Tga(int width, int height, int bits, const std::vector<uint8_t>& pixels)
{
    // The 18 header bytes start at zero, so the fields not set below, such as the id length, the
    // colour map and the origin, read as absent or 0.
    std::string b(18, '\0');
    b[2] = char(bits == 8 ? 3 : 2);
    // Writes just the low byte of each size, so width and height must stay below 256; the tests
    // use 1x1 and 4x1.
    b[12] = char(width), b[14] = char(height), b[16] = char(bits);
    // Bit 0x20 marks the top row as first and the low four bits count the alpha bits, so a 24-bit
    // image gets 0x20 and a 32-bit one 0x28.
    b[17] = char(0x20 | (bits == 32 ? 8 : 0));
    // The caller must pass width * height * bits / 8 bytes, as nothing here checks it: the 4x1
    // image at 32 bits needs 16.
    b.append(pixels.begin(), pixels.end());
    return b;
}

// Writes a prefab that holds a format mark and a description but no objects. That is enough to be
// listed and described; the test that places a prefab saves a real one through the page instead.
void WritePrefab(const std::string& path, const bh_test::Bytes& description)
{
    // Makes the folder first, so a caller can name one that does not exist yet, as SetUp does with
    // rooms.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    bh_test::WriteChunks(
        path, {Chunk{"FormatID", 0, {Text("Brackenhold2000 Prefab v2.0")}}, Chunk{"Description", 7, {description}}});
}

// Builds the game folder on disk, lets the page read it once, and leaves each test to drive the
// page's handlers directly. The tests then look at the page's public fields, at the files on disk
// and at what the scripted host was asked.
class PrefabDlgTest : public bh_test::GlobalStateTest {
protected:
    // Everything must be on disk before OnInitDialog at the end, because the tests expect the
    // lists to be filled by that call. Files are written out of order on purpose for the checks:
    // zeta before rock and stone before Arch, so a list in order of creation would fail.
    void SetUp() override
    {
        // Brushes: "rock" and "Rock" differ only in case and have their own thumbnails; "zeta" has none.
        WriteBytes("Brackenhold/Brushes/stone/zeta.msh", "m");
        WriteBytes("Brackenhold/Brushes/stone/rock.msh", "m");
        WriteBytes("Brackenhold/Brushes/stone/Rock.msh", "m");
        WriteBytes("Brackenhold/Brushes/stone/rock_th.tga", Tga(1, 1, 24, {10, 20, 30}));
        WriteBytes("Brackenhold/Brushes/stone/Rock_th.tga", Tga(1, 1, 24, {200, 150, 100}));
        WriteBytes("Brackenhold/Brushes/Arch/pillar.msh", "m");
        WriteBytes("Brackenhold/Brushes/loose.msh", "m");  // directly in the root: not listed
        WritePrefab("Brackenhold/Prefabs/rooms/store.bhk", Text("a store room"));
        // Longer than the 255 characters the description field takes, to show the cut.
        WritePrefab("Brackenhold/Prefabs/rooms/Attic.bhk", Text(std::string(400, 'x')));
        // Given as raw bytes with no NUL after the last letter, so a reader that looks for the end
        // of the string must stop at the end of the data.
        WritePrefab("Brackenhold/Prefabs/rooms/bare.bhk", bh_test::Bytes{'n', 'o', 'n', 'u', 'l'});
        // A folder without files must still be listed, with an empty file list.
        std::filesystem::create_directories("Brackenhold/Prefabs/empty");
        WriteBytes("Brackenhold/Prefabs/rooms/notes.txt", "not a prefab");
        globals.Controller().texture_dlg = &textures;
        page.OnInitDialog();
    }
    // Gives the index of a folder in the page's list, compared with case. The -1 for an unknown
    // name is also what SelectTreeItem takes for the library's root, so a misspelt name would
    // quietly choose the root, and it must not be used as an index.
    int BrushDirectory(const char* name)
    {
        for (size_t d = 0; d < page.brush_directory.size(); d++)
            if (page.brush_directory[d] == name) return int(d);
        return -1;
    }
    // Searches afresh on each call because an index moves when folders are added: rooms is 1 after
    // SetUp and becomes 2 once houses exists.
    int PrefabDirectory(const char* name)
    {
        for (size_t d = 0; d < page.prefab_directory.size(); d++)
            if (page.prefab_directory[d] == name) return int(d);
        return -1;
    }
    // A selected box brush for the scene to save.
    void SelectABox()
    {
        windows_test::AddBox(0.0f);
        // The new box is taken to be the last brush, hence count - 1.
        windows_test::SelectBrush(world->GetBrushCount() - 1);
    }

    // Declared before the pages, so it is destroyed after them. The tests' relative paths are
    // meant to resolve inside it.
    bh_test::TempDir dir;
    TextureDlg textures;
    PrefabDlg page;
    // Answers the page's dialogs from a queue in the order they were queued, and records dialogs
    // and plain messages alike in asked, where is_dialog tells them apart.
    ScriptedDialogHost host;
};

TEST_F(PrefabDlgTest, BothLibrariesAreListedSortedWithoutCaseAndWithoutFilesOfTheRoots)
{
    EXPECT_EQ(page.brush_directory, (std::vector<std::string>{"Arch", "stone"}));
    EXPECT_EQ(page.prefab_directory, (std::vector<std::string>{"empty", "rooms"}));
    const int stone = BrushDirectory("stone"), rooms = PrefabDirectory("rooms");
    // Three files, not five: the two _th.tga pictures in the same folder are not entries of their
    // own.
    ASSERT_EQ(page.brush_file[stone].size(), 3u);
    // rock and Rock are equal without case, so either may come first; the test fixes their places
    // but not their order.
    EXPECT_TRUE(bh::EqualsIgnoreCase(page.brush_file[stone][0], "rock"));
    EXPECT_TRUE(bh::EqualsIgnoreCase(page.brush_file[stone][1], "rock"));
    EXPECT_EQ(page.brush_file[stone][2], "zeta");
    // The whole list is compared, so notes.txt in the same folder would fail it.
    EXPECT_EQ(page.prefab_file[rooms], (std::vector<std::string>{"Attic", "bare", "store"}));
    EXPECT_TRUE(page.prefab_file[PrefabDirectory("empty")].empty());
    EXPECT_EQ(page.brush_root_label, "Brushes");
    EXPECT_EQ(page.prefab_root_label, "Prefabs");
    // With nothing chosen yet the page already counts as being on the brush library, which is why
    // both buttons are off.
    EXPECT_TRUE(page.IsBrushSelected());
    EXPECT_FALSE(page.IsAnythingSelected());
    EXPECT_FALSE(page.save_enabled);
    EXPECT_FALSE(page.makedir_enabled);
}

TEST_F(PrefabDlgTest, EachThumbnailStaysWithItsOwnNameWhenNamesDifferOnlyInCase)
{
    const int stone = BrushDirectory("stone");
    // Two pictures for three files: the image list holds just the thumbnails that were found, so a
    // file's place in the list is not its picture's place. brush_image_index makes the link, with
    // -1 for none.
    ASSERT_EQ(page.brush_image_list[stone].size(), 2u);
    for (size_t f = 0; f < page.brush_file[stone].size(); f++) {
        const std::string& name = page.brush_file[stone][f];
        const int image = page.brush_image_index[stone][f];
        if (name == "zeta") {
            EXPECT_EQ(image, -1) << "no thumbnail file, no picture";
            continue;
        }
        ASSERT_GE(image, 0) << name;
        // Pixels are packed as alpha, red, green, blue from the high byte down, so r 30, g 20, b
        // 10 gives 0xFF1E140A. Swapped pictures would show up here as the other file's colour.
        const uint32_t pixel = page.brush_image_list[stone][image].pixels[0];
        // rock_th.tga is (r 30, g 20, b 10), Rock_th.tga (r 100, g 150, b 200).
        EXPECT_EQ(pixel, name == "rock" ? 0xFF1E140Au : 0xFF6496C8u) << name;
    }
}

TEST_F(PrefabDlgTest, ThirtyTwoBitThumbnailsAreBlendedOverGrey64)
{
    // Four pixels: alpha 0, alpha 255, alpha 128 over a colour below and above the grey.
    WriteBytes("t.tga", Tga(4, 1, 32, {0, 200, 255, 0, 30, 60, 90, 255, 0, 100, 255, 128, 255, 255, 255, 1}));
    PrefabDlg::Thumbnail t;
    ASSERT_TRUE(PrefabDlg::LoadThumbnail("t.tga", t));
    // The cell is 64x64 whatever the image's size, and the image is not stretched: its four pixels
    // are cells 0 to 3 and cell 4 lies just right of it.
    ASSERT_EQ(t.pixels.size(), 64u * 64u);
    // The multiplication comes before the integer division; dividing first would give 0 for nearly
    // any alpha. For 255 at alpha 128 it is 64 + 24448 / 255 = 64 + 95 = 159.
    auto blend = [](int c, int a) { return 64 + (c - 64) * a / 255; };  // truncated toward zero
    auto rgb = [](int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); };
    // At alpha 0 the stored green 200 and red 255 must leave no trace.
    EXPECT_EQ(t.pixels[0], rgb(64, 64, 64));
    EXPECT_EQ(t.pixels[1], rgb(90, 60, 30));
    EXPECT_EQ(t.pixels[2], rgb(blend(255, 128), blend(100, 128), blend(0, 128)));
    EXPECT_EQ(blend(0, 128), 32) << "(0 - 64) * 128 / 255 is -32.1, truncated to -32";
    // White at alpha 1 adds 191 / 255, which truncates to 0, so the result is still the plain grey
    // 64.
    EXPECT_EQ(t.pixels[3], rgb(blend(255, 1), blend(255, 1), blend(255, 1)));
    EXPECT_EQ(t.pixels[4], 0xFF000000u) << "outside the image the cell stays black";
}

TEST_F(PrefabDlgTest, ChoosingInTheTreeSetsTheLibraryTheButtonsAndTheFirstFile)
{
    // The first argument chooses the library, true for brushes, and -1 stands for its root. The
    // prefab root enables both buttons though no folder is chosen, so the save handler has to
    // check for a folder itself.
    page.SelectTreeItem(false, -1);
    EXPECT_FALSE(page.IsBrushSelected());
    EXPECT_TRUE(page.save_enabled);
    EXPECT_TRUE(page.makedir_enabled);
    EXPECT_FALSE(page.IsAnythingSelected());

    page.SelectTreeItem(false, PrefabDirectory("rooms"));
    ASSERT_TRUE(page.IsAnythingSelected()) << "a prefab folder makes its first prefab current at once";
    // Paths from the page use backslashes, while the tests reach the same files on disk with
    // forward slashes.
    EXPECT_EQ(page.GetSelectedPath(), "Brackenhold\\Prefabs\\rooms\\Attic.bhk");
    EXPECT_EQ(page.ListedFiles().size(), 3u);

    // Coming from rooms, where a file was current, the empty folder must reset the file to -1 and
    // not keep the old index.
    page.SelectTreeItem(false, PrefabDirectory("empty"));
    EXPECT_FALSE(page.IsAnythingSelected());
    EXPECT_EQ(page.selected_file, -1);

    page.SelectTreeItem(true, BrushDirectory("Arch"));
    EXPECT_TRUE(page.IsBrushSelected());
    EXPECT_FALSE(page.save_enabled);
    EXPECT_EQ(page.GetSelectedPath(), "Brackenhold\\Brushes\\Arch\\pillar.msh");
    EXPECT_STREQ(page.GetSelectedDirectory(), "Arch");
    EXPECT_STREQ(page.GetSelectedFile(), "pillar");

    page.SelectTreeItem(true, -1);
    EXPECT_FALSE(page.IsAnythingSelected());
    EXPECT_FALSE(page.makedir_enabled);
}

TEST_F(PrefabDlgTest, ChoosingAPrefabShowsItsDescriptionCutTo255Characters)
{
    page.SelectTreeItem(false, PrefabDirectory("rooms"));
    // Indices follow the sorted list: 0 is Attic, 1 is bare, 2 is store.
    page.OnItemchangedList(2);
    EXPECT_EQ(page.m_desc, "a store room");
    EXPECT_EQ(page.GetSelectedPath(), "Brackenhold\\Prefabs\\rooms\\store.bhk");
    page.OnItemchangedList(0);
    EXPECT_EQ(page.m_desc, std::string(255, 'x')) << "a 400-character description is held to the field";
    page.OnItemchangedList(1);
    EXPECT_EQ(page.m_desc, "nonul") << "a description without its NUL ends with its array";

    // A file that no longer opens leaves the field as it was.
    std::filesystem::remove("Brackenhold/Prefabs/rooms/store.bhk");
    page.OnItemchangedList(2);
    EXPECT_EQ(page.m_desc, "nonul");
    // The index is still 2 from the call before: the file that could not be opened became the
    // current one even though its description was not read.
    page.OnItemchangedList(7);
    EXPECT_EQ(page.selected_file, 2) << "an index past the list changes nothing";

    page.SelectTreeItem(true, BrushDirectory("stone"));
    page.OnItemchangedList(1);
    EXPECT_EQ(page.m_desc, "") << "a brush has no description";
}

TEST_F(PrefabDlgTest, TheRootsOpenFlagsFollowTheirExpansion)
{
    EXPECT_EQ(page.RootImage(true), PrefabDlg::IMAGE_CLOSED_FOLDER);
    page.OnItemexpandedTree(true);
    EXPECT_EQ(page.RootImage(true), PrefabDlg::IMAGE_OPEN_FOLDER);
    EXPECT_EQ(page.RootImage(false), PrefabDlg::IMAGE_CLOSED_FOLDER);
    // The handler is told which root but not whether it opened or closed, so each call flips that
    // root's flag; this second call stands for closing it.
    page.OnItemexpandedTree(true);
    EXPECT_EQ(page.RootImage(true), PrefabDlg::IMAGE_CLOSED_FOLDER);
}

TEST_F(PrefabDlgTest, RefreshRenamesTheRootsAndKeepsAChoiceThatStillExists)
{
    page.SelectTreeItem(false, PrefabDirectory("rooms"));
    page.OnItemchangedList(2);
    // Sorts before Attic, so it becomes the folder's first file. It is empty, since listing goes
    // by the file's name.
    WriteBytes("Brackenhold/Prefabs/rooms/aaa.bhk", "");
    const unsigned generation = page.tree_generation;
    page.OnButton13();
    EXPECT_GT(page.tree_generation, generation);
    EXPECT_EQ(page.brush_root_label, "Brackenhold\\Brushes");
    EXPECT_EQ(page.prefab_root_label, "Brackenhold\\Prefabs");
    EXPECT_EQ(page.prefab_file[PrefabDirectory("rooms")].front(), "aaa");
    // The folder is chosen again as a click would: its first file is current.
    EXPECT_EQ(page.GetSelectedPath(), "Brackenhold\\Prefabs\\rooms\\aaa.bhk");
    EXPECT_TRUE(page.save_enabled);

    std::filesystem::remove("Brackenhold/Prefabs/rooms/aaa.bhk");
    page.OnItemchangedList(0);  // Attic
    std::filesystem::remove("Brackenhold/Prefabs/rooms/Attic.bhk");
    // Losing the chosen file also drops its folder: rooms still exists, yet the directory goes
    // back to -1 and both buttons are disabled.
    page.OnButton13();
    EXPECT_FALSE(page.IsAnythingSelected()) << "the chosen file went away";
    EXPECT_EQ(page.selected_directory, -1);
    EXPECT_FALSE(page.save_enabled);
    EXPECT_FALSE(page.makedir_enabled);
}

TEST_F(PrefabDlgTest, SaveWithoutAPrefabFolderSaysSoAndWritesNothing)
{
    // With a box selected, the missing folder is what stops the save. The single entry in asked
    // shows that the message comes in place of the name dialog, not after it.
    SelectABox();
    page.SelectTreeItem(false, -1);
    page.OnButton1();
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].text, "No Prefab directory selected");
    EXPECT_EQ(host.asked[0].caption, "Brackenhold 2000");
    EXPECT_EQ(host.asked[0].type, uint32_t(MB_OK | MB_ICONWARNING));
    EXPECT_FALSE(host.asked[0].is_dialog);
}

TEST_F(PrefabDlgTest, SavePrefabWritesTheSelectionIntoTheChosenFolderAndListsIt)
{
    SelectABox();
    page.SelectTreeItem(false, PrefabDirectory("empty"));
    // The callback fills the dialog as a user would before pressing OK. Its cast is right only if
    // the next dialog opened is the save dialog, so answers must be queued in the order the
    // dialogs appear.
    host.QueueDialogAnswer(IDOK, [](DialogModel& m) {
        auto& d = static_cast<SavePrefabDlg&>(m);
        d.name = "hut";
        d.desc = "a small hut";
    });
    page.OnButton1();
    ASSERT_TRUE(std::filesystem::exists("Brackenhold/Prefabs/empty/hut.bhk"));
    EXPECT_EQ(page.prefab_file[PrefabDirectory("empty")], (std::vector<std::string>{"hut"}));
    EXPECT_FALSE(page.IsAnythingSelected()) << "the folder held no file to choose again";
    // Saving has listed the folder again and cleared the choice, so the folder must be chosen anew
    // before its new file can be current.
    page.SelectTreeItem(false, PrefabDirectory("empty"));
    EXPECT_EQ(page.GetSelectedPath(), "Brackenhold\\Prefabs\\empty\\hut.bhk");
    page.OnItemchangedList(0);
    EXPECT_EQ(page.m_desc, "a small hut");

    // Cancel and an empty name write nothing.
    host.QueueDialogAnswer(IDCANCEL);
    // Queued behind the Cancel, so the first click below gets Cancel and the second the empty
    // name.
    host.QueueDialogAnswer(IDOK, [](DialogModel& m) { static_cast<SavePrefabDlg&>(m).name = ""; });
    page.OnButton1();
    page.OnButton1();
    EXPECT_EQ(bh_test::FolderNames("Brackenhold/Prefabs/empty"), (std::vector<std::string>{"hut.bhk"}));
}

TEST_F(PrefabDlgTest, TypedNamesThatLeaveThePrefabFolderAreRefused)
{
    SelectABox();
    page.SelectTreeItem(false, PrefabDirectory("rooms"));
    // Covers both kinds of slash, a bare parent folder and a name with a subfolder. Four names
    // through two dialogs make the 8 refusals counted below.
    for (const char* name : {"..\\..\\escape", "../escape", "..", "a\\b"}) {
        host.QueueDialogAnswer(IDOK, [name](DialogModel& m) { static_cast<SavePrefabDlg&>(m).name = name; });
        page.OnButton1();
        host.QueueDialogAnswer(IDOK, [name](DialogModel& m) { static_cast<DirectoryDlg&>(m).directory_name = name; });
        page.OnButton14();
    }
    EXPECT_FALSE(std::filesystem::exists("escape.bhk"));
    // Where a save from rooms would land with two steps up; one step up from Prefabs would make
    // the folder Brackenhold/escape, checked below.
    EXPECT_FALSE(std::filesystem::exists("Brackenhold/escape.bhk"));
    EXPECT_FALSE(std::filesystem::exists("Brackenhold/Prefabs/a"));
    EXPECT_FALSE(std::filesystem::exists("Brackenhold/escape"));
    EXPECT_EQ(page.prefab_directory, (std::vector<std::string>{"empty", "rooms"}));
    int refusals = 0;
    for (const auto& q : host.asked) refusals += !q.is_dialog;
    EXPECT_EQ(refusals, 8) << "each refusal says so";
}

TEST_F(PrefabDlgTest, MakeDirectoryCreatesAPrefabFolderAndListsIt)
{
    host.QueueDialogAnswer(IDOK, [](DialogModel& m) { static_cast<DirectoryDlg&>(m).directory_name = "houses"; });
    // Nothing was chosen in the tree: the handler works without a choice and puts the folder
    // directly under Prefabs.
    page.OnButton14();
    EXPECT_TRUE(std::filesystem::is_directory("Brackenhold/Prefabs/houses"));
    EXPECT_EQ(page.prefab_directory, (std::vector<std::string>{"empty", "houses", "rooms"}));
    // An existing folder is no error; Cancel makes nothing.
    host.QueueDialogAnswer(IDOK, [](DialogModel& m) { static_cast<DirectoryDlg&>(m).directory_name = "houses"; });
    page.OnButton14();
    // The name is filled in all the same, so the Cancel answer alone must keep the folder from
    // being made.
    host.QueueDialogAnswer(IDCANCEL, [](DialogModel& m) { static_cast<DirectoryDlg&>(m).directory_name = "other"; });
    page.OnButton14();
    EXPECT_EQ(page.prefab_directory, (std::vector<std::string>{"empty", "houses", "rooms"}));
    for (const auto& q : host.asked) EXPECT_TRUE(q.is_dialog) << q.text;
}

}  // namespace

namespace {

TEST_F(PrefabDlgTest, DraggingTheCustomTemplatePlacesThePrefabChosenInThePage)
{
    SelectABox();
    CInterface& c = globals.Controller();
    c.UpdateSelectionBox();  // the pivot the prefab is saved around: the box's centre
    page.SelectTreeItem(false, PrefabDirectory("empty"));
    host.QueueDialogAnswer(IDOK, [](DialogModel& m) { static_cast<SavePrefabDlg&>(m).name = "cube"; });
    page.OnButton1();
    // The controller asks this page for the chosen prefab when the custom template is dragged.
    c.prefab_dlg = &page;
    c.SetActiveBrushTemplate(BRUSH_CUSTOM);

    // Nothing chosen in the page: the drag makes nothing.
    page.SelectTreeItem(false, -1);
    windows_test::SetBox(c.selection_box, {100.0f, 0.0f, 100.0f}, {132.0f, 32.0f, 132.0f});
    c.CreateBrush();
    EXPECT_EQ(world->GetBrushCount(), 1);

    page.SelectTreeItem(false, PrefabDirectory("empty"));
    ASSERT_EQ(page.GetSelectedPath(), "Brackenhold\\Prefabs\\empty\\cube.bhk");
    // Set again so that the second drag does not depend on what the first left in the box. It
    // spans 100 to 132 in x, so its centre is 116.
    windows_test::SetBox(c.selection_box, {100.0f, 0.0f, 100.0f}, {132.0f, 32.0f, 132.0f});
    c.CreateBrush();
    ASSERT_EQ(world->GetBrushCount(), 2);
    EXPECT_STREQ(c.active_custom_brush, "Brackenhold\\Prefabs\\empty\\cube.bhk");
    ASSERT_EQ(world->GetBrushSelectionCount(), 1) << "the placed objects are the selection";
    const Brush* placed = world->GetBrush(world->GetBrushSelection()->GetItem(0));
    EXPECT_NE(placed, world->GetBrush(0));
    // The saved box was centred on its pivot, so the copy is centred on the drag box's pivot.
    float lo = 1e9f, hi = -1e9f;
    for (const _D3DVECTOR& v : placed->surface_vertices[0]) lo = std::min(lo, v.x), hi = std::max(hi, v.x);
    EXPECT_NEAR((lo + hi) * 0.5f, 116.0f, 0.01f);
    // The page is a member of this fixture and is destroyed before its base class, so the
    // controller must not keep the pointer.
    c.prefab_dlg = nullptr;
}

}  // namespace
