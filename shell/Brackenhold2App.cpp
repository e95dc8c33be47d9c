/*
 * Mounts archives, creates the working folders, opens a render device, reads three start-up flags
 * and runs a compile without windows. The functions are static and share their state through
 * theInterface and the flag variables instead of an object. BatchCompile resets the editor, loads
 * the project and hands over to CompileLoadedProject, which turns the last compile result into an
 * exit code. Both BatchCompile and OnIdle need theInterface to exist: without it the first returns
 * BATCH_NO_RENDERER and the second does nothing.
 */
#include "shell/Brackenhold2App.h"

#include "compiler/CompileDriver.h"
#include "foundation/FileFindObject.h"
#include "foundation/FileObject.h"
#include "foundation/RegistryClass.h"
#include "foundation/StringListClass.h"
#include "platform/DialogHost.h"
#include "platform/Paths.h"
#include "renderer/gx.h"
#include "shell/Brackenhold2Doc.h"
#include "shell/Interface.h"
#include "shell/MainFrame.h"
#include "windows/TextureDlg.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Names of the "*.fs" files in `folder` on disk (archives are not searched), in listing order.
std::vector<std::string> ArchiveNames(const char* folder)
{
    std::vector<std::string> names;
    FileFindObject find(folder, "*.fs", FFO_FileFind, false);
    while (FFOInfo* found = find.FindNext()) names.push_back(found->name);
    return names;
}

// Searches the device list of one driver after another and returns the first exact match, so case
// and spacing count. With a null root the outer loop never starts and the result is null, which
// InitRenderer treats as no device.
GX_D3DDevice* FindDevice(GX_DDDevice* root, const char* name)
{
    for (GX_DDDevice* dd = root; dd; dd = dd->next)
        for (GX_D3DDevice* d3d = dd->devices; d3d; d3d = d3d->next)
            if (std::strcmp(d3d->name, name) == 0) return d3d;
    return nullptr;
}

}  // namespace

std::vector<std::string> CBrackenhold2App::MountArchives()
{
    std::vector<std::string> mounted;
    for (const std::string& name : ArchiveNames("Data")) {
        mounted.push_back("Data\\" + name);
        FileObject::AddFileLibrary(mounted.back().c_str(), 0);
    }
    StringListClass addons(true, false);
    for (const std::string& name : ArchiveNames("Addons")) addons.AddString(("Addons\\" + name).c_str());
    // Since later mounts win, the order decides which addon supplies an entry that several
    // contain. Sorting makes that depend on the names: b.fs is mounted after a.fs and overrides
    // it, however the folder was listed.
    addons.SortList();
    for (int i = 0; i < addons.GetStringCount(); ++i) {
        mounted.push_back(addons.GetString(i));
        FileObject::AddFileLibrary(mounted.back().c_str(), 0);
    }
    return mounted;
}

void CBrackenhold2App::CreateFolders()
{
    for (const char* folder : {"Maps", "Textures", "Scripts", "Scripts\\Materials"}) bh::MakeDirectory(folder);
}

int CBrackenhold2App::InitRenderer(bh::sw::SwWindowId window, uint32_t width, uint32_t height)
{
    gxInit(window);
    GX_DDDevice* root = gxGetRootDevice();
    GX_D3DDevice* device = FindDevice(root, "Direct3D T&L HAL");
    if (!device) device = FindDevice(root, "Direct3D HAL");
    if (!device) return RENDERER_NO_DEVICE;
    gxiSetRenderer(device->top, device);
    // A negative result means failure. Because of the short circuit, 16 bits are tried only after
    // 32 bits failed, and the message appears only when both did.
    if (gxSetMode(width, height, 32, 32, 0, 0, 1) < 0 && gxSetMode(width, height, 16, 16, 0, 0, 1) < 0) {
        ShowMessageBox("Could not initialize renderer", "Brackenhold2000", MB_OK | MB_ICONWARNING);
        return RENDERER_FAILED;
    }
    return RENDERER_STARTED;
}

void CBrackenhold2App::ReadStartupFlags()
{
    if (!CInterface::HasStoredSettings()) return;
    RegistryClass registry;
    if (registry.OpenKeyDirectory(HKEY_CURRENT_USER, BH_SETTINGS_KEY) == 0) return;
    const struct {
        const char* name;
        unsigned char* flag;
    } flags[] = {{"AutoLoadProject", &reload_last_project},
                 {"ProjectBackup", &create_prj_backup},
                 {"MultiEntSel", &multiple_entity_selection}};
    for (const auto& f : flags) {
        uint32_t value = 0;
        // The flag is written only when all 4 bytes of the value were read, so a missing value or
        // one of another size keeps the default. Any non-zero number is stored as 1; a 5 becomes
        // 1.
        if (registry.GetKeyValue(f.name, &value, 4) == 4) *f.flag = value != 0 ? 1 : 0;
    }
}

void CBrackenhold2App::OnIdle()
{
    if (!theInterface) return;
    theInterface->ProcessAnimation();
    // Asked after the animation step, so a movie that ended during that step causes no redraw
    // here.
    if (theInterface->IsAnimPlaying()) theInterface->RedrawAllViews();
}

void CBrackenhold2App::BatchMessage(const std::string& text)
{
    std::fprintf(stderr, "brackenhold2: %s\n", text.c_str());
}

int CBrackenhold2App::BatchCompile(const char* project)
{
    if (!theInterface) return BATCH_NO_RENDERER;
    CInterface& controller = *theInterface;
    // The editor is reset first and the materials second, as in OnFileNew, so that nothing from an
    // earlier scene is carried into the compile.
    controller.InitEditor();
    if (TextureDlg* materials = controller.GetTextureWindow()) materials->Reset();
    // A project that cannot be read must never be compiled as the empty scene it leaves behind. Without a
    // folder the project counts as unsaved, in the projects folder, as the document's load leaves it.
    if (!CBrackenhold2Doc::LoadProject(nullptr, project)) {
        BatchMessage(std::string("cannot open the project \"") + project + "\"; nothing compiled");
        return BATCH_PROJECT_UNREADABLE;
    }
    return CompileLoadedProject(controller, project);
}

int CBrackenhold2App::CompileLoadedProject(CInterface& controller, const char* project)
{
    controller.SetCountText();
    controller.Compile();
    const std::string map = CMainFrame::CompiledMapPath();
    // Only COMPILE_SUCCEEDED leads to exit code 0. COMPILE_REFUSED breaks out to the message
    // below, and a result without a case of its own would end there too.
    switch (GetLastCompileResult()) {
        case COMPILE_SUCCEEDED:
            BatchMessage("compiled \"" + std::string(project) + "\" into " + map);
            return BATCH_COMPILED;
        case COMPILE_PROBLEMS:
            BatchMessage("the compiler found problems (listed above); " + map + " was not written");
            return BATCH_COMPILE_PROBLEMS;
        case COMPILE_STOPPED:
            BatchMessage("the compile was stopped; " + map + " was not written");
            return BATCH_STOPPED;
        case COMPILE_MAP_FAILED:
            BatchMessage("the map " + map + " could not be written; the previous one is as it was");
            return BATCH_MAP_NOT_WRITTEN;
        case COMPILE_REFUSED:
            break;
    }
    BatchMessage("the compile could not start; nothing compiled");
    return BATCH_NOT_COMPILED;
}
