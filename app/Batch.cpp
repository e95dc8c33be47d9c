#include "app/Batch.h"

#include "compiler/TextProblemsHost.h"
#include "compiler/TextProgressHost.h"

#include "platform/sw/SwSystem.h"
#include "renderer/gx.h"
#include "shell/Brackenhold2App.h"
#include "shell/Interface.h"
#include "shell/Log.h"
#include "shell/MainFrame.h"
#include "windows/TextureDlg.h"

#include <clocale>
#include <csignal>

namespace {

// The batch run's stop button: the compile stops at its next message drain and writes no map.
void StopCompile(int)
{
    TextProgressHost::RequestStop();
}

}  // namespace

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
    theInterface->InitConsole();
    // The material library is scanned as its page does when it first opens.
    if (TextureDlg* materials = theInterface->GetTextureWindow()) materials->OnInitDialog();
    CBrackenhold2App::ReadStartupFlags();
    TextProgressHost progress;  // the progress window's text and stages on standard error
    TextProblemsHost problems;
    std::signal(SIGINT, StopCompile);
    std::signal(SIGTERM, StopCompile);
    const int result = CBrackenhold2App::BatchCompile(project);
    CProgressDlg::DestroyCompileWindow();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    gxRelease();
    return result;
}
