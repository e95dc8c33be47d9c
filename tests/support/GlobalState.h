#pragma once
// Every global of the system, set up fresh for one test and put back when it ends, so tests run alone, in
// any order and never touch the user's files:
//   world         a new, empty scene (World)
//   theInterface  a new controller (CInterface) without windows
//   ws            a new, empty compile state (WorldSubdivide)
//   problem_solver  a new, empty problem solver (in both modes: it is never null)
//   progress_dlg  none; a compile window left open is destroyed at the end
//   hosts         no progress or problems host is installed (tests install their own)
//   darkmap       no texture (0xFFFFFFFF): the fixture's scene is made before any renderer runs; a test
//                 with a running renderer calls CreateDarkmap() to have it as the editor has it
//   settings      XDG_CONFIG_HOME points at a fresh folder, so the settings store starts empty
//   files         no library file (".fs") is mounted (FileObject::ResetFileLibrary)
//   definitions   the stored definition files are forgotten (def_file_storage)
//   machine       the software graphics device's machine is the default one (SwSystem::Reset)
//   object ids    numbering starts again at 1
//   LOG           every line goes to LogLines() (echoed), whether or not a trace log is written
//   textures      fakes put into the renderer's table through PlantTexture are taken out again
// The objects it made are deleted at the end, with everything they own (entities of the scene, portals of
// the compile state), and the globals get back the values they had. A renderer still running at the end is
// released. GlobalState(EMPTY) clears the three object globals instead of filling them, for tests of code
// that must cope without a scene or controller.
//
// When the real scene or editor shell needs more set up for tests, that goes here, once.

#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class World;
class CInterface;
class WorldSubdivide;
class ProblemSolver;
class CProgressDlg;
class ProgressHost;
class ProblemsHost;
struct GXTexture;

namespace bh_test {

class GlobalState {
public:
    enum Objects { FRESH, EMPTY };

    explicit GlobalState(Objects objects = FRESH);
    ~GlobalState();
    GlobalState(const GlobalState&) = delete;
    GlobalState& operator=(const GlobalState&) = delete;

    World& Scene();
    CInterface& Controller();
    WorldSubdivide& Subdivide();

    // The folder XDG_CONFIG_HOME points at.
    const std::string& ConfigHome() const { return config_.Path(); }
    // The LOG lines of this test so far, in order, without their leading newline.
    const std::vector<std::string>& LogLines() const { return log_lines_; }
    void ClearLog() { log_lines_.clear(); }
    // The black darkmap that every scene made while the renderer runs shares (the editor makes its scenes
    // after the renderer): made by a scene made and deleted again, so the fixture's scene keeps it.
    void CreateDarkmap();
    // Puts `texture` (owned by the test) into the renderer's table at `handle`; it is taken out at the end.
    void PlantTexture(uint32_t handle, GXTexture* texture);

private:
    World* saved_world_;
    CInterface* saved_interface_;
    WorldSubdivide* saved_ws_;
    ProblemSolver* saved_problem_solver_;
    CProgressDlg* saved_progress_dlg_;
    ProgressHost* saved_progress_host_;
    ProblemsHost* saved_problems_host_;
    uint32_t saved_darkmap_;
    uint32_t saved_last_object_id_;
    std::optional<std::string> saved_config_;
    TempDir config_{false};
    std::vector<std::string> log_lines_;
    std::vector<std::string>* saved_capture_;
    bool saved_echo_;
    std::vector<uint32_t> planted_;
};

// A test with the globals of GlobalState; `globals` reaches them.
class GlobalStateTest : public ::testing::Test {
protected:
    GlobalState globals;
};

}  // namespace bh_test
