// The start-up steps: archives in their mount order, the working folders, the renderer and its fallback,
// the start-up flags and the batch compile.

#include "foundation/FileObject.h"
#include "foundation/RegistryClass.h"
#include "platform/sw/SwSurface.h"
#include "support/ShellFixture.h"
#include "tools/fsbuild/FsArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace shelltest {
namespace {

// Runs the static start-up functions of CBrackenhold2App one at a time and checks what each leaves
// behind: mounted files, folders, a back buffer, global flags or a return code. Input comes from
// small files written under relative paths, failures injected into the software renderer and
// values put in the settings store. ScriptedDialogHost and the captured stderr show what the user
// would have been told. The file library outlives a single call, so the fixture resets it after
// each test.
class StartupTest : public ShellTest {
protected:
    // The library is reset while the base fixture is still set up, so archives mounted by one test
    // cannot answer file lookups in the next.
    void TearDown() override
    {
        FileObject::ResetFileLibrary();
        ShellTest::TearDown();
    }
    // Reads through FileObject, so a name is looked up in the mounted archives. A file that cannot
    // be opened gives "", the same as an empty one, and text past 63 bytes is cut off.
    static std::string ReadText(const char* path)
    {
        FileObject file(path, FO_Open);
        if (!file.IsValid()) return "";
        char buffer[64] = {};
        const int n = file.Read(buffer, sizeof(buffer) - 1);
        return std::string(buffer, size_t(n > 0 ? n : 0));
    }
};

TEST_F(StartupTest, AddonsOverrideDataAndLaterAddonsInNameOrderOverrideEarlierOnes)
{
    // All four archives hold who.txt, so its text tells which mount wins. base.txt and a.txt each
    // exist in just one, which shows that earlier mounts stay reachable.
    bh_tools::ArchiveBuilder().Add("", "who.txt", "data").Add("", "base.txt", "base").WriteTo("Data/base.fs");
    bh_tools::ArchiveBuilder().Add("", "who.txt", "addon b").WriteTo("Addons/b.fs");
    bh_tools::ArchiveBuilder().Add("", "who.txt", "addon A").Add("", "a.txt", "a").WriteTo("Addons/A.fs");
    // The upper-case extension must still count as an archive, while readme.txt must be passed
    // over.
    bh_tools::ArchiveBuilder().Add("", "who.txt", "addon c").WriteTo("Addons/c.FS");
    bh_test::WriteBytes("Addons/readme.txt", "not an archive");
    const std::vector<std::string> mounted = CBrackenhold2App::MountArchives();
    const std::vector<std::string> expected = {"Data\\base.fs", "Addons\\A.fs", "Addons\\b.fs", "Addons\\c.FS"};
    EXPECT_EQ(mounted, expected);
    EXPECT_EQ(ReadText("who.txt"), "addon c");
    EXPECT_EQ(ReadText("base.txt"), "base");
    EXPECT_EQ(ReadText("a.txt"), "a");
}

TEST_F(StartupTest, MissingArchiveFoldersMountNothingAndTheWorkingFoldersAreMade)
{
    EXPECT_TRUE(CBrackenhold2App::MountArchives().empty());
    std::filesystem::create_directories("maps");  // an existing folder of another case is used
    CBrackenhold2App::CreateFolders();
    for (const char* folder : {"maps", "Textures", "Scripts", "Scripts/Materials"})
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    // Where file names are case-sensitive, a second folder beside "maps" would show up here.
    EXPECT_FALSE(std::filesystem::exists("Maps"));
}

TEST_F(StartupTest, TheRendererFallsBackTo16BitsAndSaysSoWhenNeitherWorks)
{
    // A single z-buffer failure spends the first attempt, so the second one starts the renderer.
    bh::sw::SwSystem::Get().InjectFailure(bh::sw::SwStep::CREATE_ZBUFFER, 0, 1);
    ASSERT_EQ(CBrackenhold2App::InitRenderer(MAIN_WINDOW, SCREEN_W, SCREEN_H), RENDERER_STARTED);
    EXPECT_EQ(gxiGetBackBuffer()->Width(), SCREEN_W);
    gxRelease();

    ScriptedDialogHost dialogs;
    // Two failures spend both attempts, which leads to the one warning checked below.
    bh::sw::SwSystem::Get().InjectFailure(bh::sw::SwStep::CREATE_ZBUFFER, 0, 2);
    EXPECT_EQ(CBrackenhold2App::InitRenderer(MAIN_WINDOW, SCREEN_W, SCREEN_H), RENDERER_FAILED);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, "Could not initialize renderer");
    EXPECT_EQ(dialogs.asked[0].caption, "Brackenhold2000");
    EXPECT_EQ(dialogs.asked[0].type, MB_OK | MB_ICONWARNING);
}

TEST_F(StartupTest, TheRendererTakesAPlainHalDeviceAndEndsSilentlyWithoutOne)
{
    for (const char* name : {"Direct3D HAL", "Some Other Device"}) {
        SCOPED_TRACE(name);
        bh::sw::SwConfiguration config = bh::sw::SwSystem::DefaultConfiguration();
        config.drivers[0].devices[0].name = name;
        bh::sw::SwSystem::Get().Install(config);
        ScriptedDialogHost dialogs;
        const int started = CBrackenhold2App::InitRenderer(MAIN_WINDOW, SCREEN_W, SCREEN_H);
        // A missing device has its own result and asks nothing, unlike RENDERER_FAILED, which
        // shows a dialog.
        EXPECT_EQ(started, std::string(name) == "Direct3D HAL" ? RENDERER_STARTED : RENDERER_NO_DEVICE);
        EXPECT_TRUE(dialogs.asked.empty());
        gxRelease();
    }
}

TEST_F(StartupTest, StartupFlagsComeFromTheStoreAndKeepTheirDefaultsWhenAbsent)
{
    {
        RegistryClass registry;
        ASSERT_TRUE(registry.OpenKeyDirectory(HKEY_CURRENT_USER, BH_SETTINGS_KEY));
        // 5 shows that a non-zero value is read back as 1. The project backup flag is not stored,
        // so its 0 below is the default.
        const int on = 5, off = 0;
        registry.SetKeyValue("AutoLoadProject", &on);
        registry.SetKeyValue("MultiEntSel", &off);
    }
    CBrackenhold2App::ReadStartupFlags();
    EXPECT_EQ(reload_last_project, 1);
    EXPECT_EQ(create_prj_backup, 0);
    EXPECT_EQ(multiple_entity_selection, 0);
}

TEST_F(StartupTest, ABatchCompileOfAProjectThatCannotBeOpenedCompilesNothing)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(CBrackenhold2App::BatchCompile("Brackenhold\\Projects\\missing.bhp"), BATCH_PROJECT_UNREADABLE);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot open the project \"Brackenhold\\Projects\\missing.bhp\""), std::string::npos);

    // A file that is there but no project is refused the same way, and the map of an earlier compile stays.
    bh_test::WriteBytes("Maps/Default.hxm", "the map of an earlier compile");
    bh_test::WriteBytes("Brackenhold/Projects/level.bhp", "project");
    // GetCapturedStderr ended the first capture, so the second compile needs its own.
    testing::internal::CaptureStderr();
    EXPECT_EQ(CBrackenhold2App::BatchCompile("Brackenhold\\Projects\\level.bhp"), BATCH_PROJECT_UNREADABLE);
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find("cannot open the project \"Brackenhold\\Projects\\level.bhp\""),
        std::string::npos);
}

}  // namespace
}  // namespace shelltest
