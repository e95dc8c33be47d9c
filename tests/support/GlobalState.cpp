#include "support/GlobalState.h"

#include "compiler/ProblemSolver.h"
#include "compiler/ProgressDlg.h"
#include "compiler/WorldSubdivide.h"
#include "foundation/DefFileStorage.h"
#include "foundation/FileObject.h"
#include "objects/BaseObject.h"
#include "platform/sw/SwSystem.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "shell/Log.h"

#include <cstdlib>

namespace bh_test {

GlobalState::GlobalState(Objects objects)
    : saved_world_(world),
      saved_interface_(theInterface),
      saved_ws_(ws),
      saved_darkmap_(darkmap),
      saved_last_object_id_(BaseObject::GetLastObjectID())
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME")) saved_config_ = config;
    ::setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
    saved_capture_ = bh::LogSetCapture(&log_lines_);
    saved_echo_ = bh::LogSetEcho(true);
    FileObject::ResetFileLibrary();
    def_file_storage.Reset();
    bh::sw::SwSystem::Get().Reset();
    BaseObject::SetLastObjectID(0);
    darkmap = 0xFFFFFFFF;
    const bool fresh = objects == FRESH;
    world = fresh ? new World : nullptr;
    theInterface = fresh ? new CInterface : nullptr;
    ws = fresh ? new WorldSubdivide : nullptr;
    saved_problem_solver_ = problem_solver;
    problem_solver = new ProblemSolver;
    saved_progress_dlg_ = progress_dlg;
    progress_dlg = nullptr;
    saved_progress_host_ = InstallProgressHost(nullptr);
    saved_problems_host_ = InstallProblemsHost(nullptr);
}

GlobalState::~GlobalState()
{
    // Fakes out of the table first: the test owns them, and a scene going gives up its textures by level.
    for (uint32_t handle : planted_) gxvTTable[handle] = nullptr;
    // A compile's window goes before the scene and the controller it reports on.
    CProgressDlg::DestroyCompileWindow();
    progress_dlg = saved_progress_dlg_;
    InstallProgressHost(saved_progress_host_);
    InstallProblemsHost(saved_problems_host_);
    delete problem_solver;
    problem_solver = saved_problem_solver_;
    // The controller first: it deletes a scene it made itself (InitEditor) and clears `world` then.
    if (saved_interface_ != theInterface) delete theInterface;
    if (saved_world_ != world) delete world;
    if (saved_ws_ != ws) delete ws;
    world = saved_world_;
    theInterface = saved_interface_;
    ws = saved_ws_;
    if (gxvDDraw) {
        ADD_FAILURE() << "the test left the renderer running";
        gxEnd(0);
        gxRelease();
    }
    bh::sw::SwSystem::Get().Reset();
    darkmap = saved_darkmap_;
    FileObject::ResetFileLibrary();
    def_file_storage.Reset();
    BaseObject::SetLastObjectID(saved_last_object_id_);
    bh::LogSetEcho(saved_echo_);
    bh::LogSetCapture(saved_capture_);
    if (saved_config_)
        ::setenv("XDG_CONFIG_HOME", saved_config_->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

World& GlobalState::Scene()
{
    EXPECT_NE(world, nullptr);
    return *world;
}

CInterface& GlobalState::Controller()
{
    EXPECT_NE(theInterface, nullptr);
    return *theInterface;
}

WorldSubdivide& GlobalState::Subdivide()
{
    EXPECT_NE(ws, nullptr);
    return *ws;
}

void GlobalState::CreateDarkmap()
{
    delete new World;
}

void GlobalState::PlantTexture(uint32_t handle, GXTexture* texture)
{
    ASSERT_LT(handle, uint32_t(GX_TEXTURE_COUNT));
    ASSERT_EQ(gxvTTable[handle], nullptr) << "handle " << handle << " is in use";
    gxvTTable[handle] = texture;
    planted_.push_back(handle);
}

}  // namespace bh_test
