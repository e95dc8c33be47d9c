#include "app/Batch.h"

#include "platform/sw/SwSystem.h"
#include "renderer/gx.h"
#include "shell/Brackenhold2App.h"
#include "shell/Interface.h"
#include "shell/Log.h"
#include "shell/MainFrame.h"

#include <clocale>

int RunBatch(const char* project)
{
    std::setlocale(LC_NUMERIC, "C");
    bh::LogSetEcho(true);  // every trace line of a batch run also reaches standard error
    // The compiler draws cells into the back buffer: the device runs without a screen to show them on.
    bh::sw::SwSystem::Get().SetPresentHost(nullptr);
    CMainFrame frame;  // creates the controller, which reads its settings
    // A batch run ends like a start that failed: the settings are not written back.
    theInterface->write_settings_back = 0;
    CBrackenhold2App::MountArchives();
    CBrackenhold2App::CreateFolders();
    const bh::sw::SwConfiguration& config = bh::sw::SwSystem::Get().Configuration();
    const int renderer = CBrackenhold2App::InitRenderer(1, config.desktop_width, config.desktop_height);
    if (renderer != RENDERER_STARTED) {
        CBrackenhold2App::BatchMessage(renderer == RENDERER_NO_DEVICE ? "no rendering device was found"
                                                                      : "Could not initialize renderer");
        return BATCH_NO_RENDERER;
    }
    theInterface->Init();
    CBrackenhold2App::ReadStartupFlags();
    const int result = CBrackenhold2App::BatchCompile(project);
    gxRelease();
    return result;
}
