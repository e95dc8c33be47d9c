#pragma once
// The compile driver: the controller's entry into the world compiler (CInterface::Compile and
// CompileEntities run the stages in their fixed order on the calling thread) and the compile log.
//
// Files it writes, relative to the game folder:
//   "Brackenhold\Brackenhold2000.log"  the compile log, CR LF line ends, newest compile first. Each compile
//                                       writes its record and then the old log into "Brackenhold2000.new",
//                                       which is renamed over the log only when every byte was written, so
//                                       a failed write keeps the old log.
//   "__autosave__.bhp"                  with "BkpBeforeCompile" set, the project as it was when the compile
//                                       started, in the project's folder ("Brackenhold\Projects" for a
//                                       project never saved); the project keeps its name and modified mark.
//   "Brackenhold\trace.log"             deleted when a compile starts, so it holds that compile's traces.
//
// While a compile runs, `compilation_active` of the controller is 1 (the views do not draw, and the
// editor's windows refuse every command but the progress window's): a second compile of either kind is
// refused, and the compile settings are taken once at its start (WorldSubdivide::TakeSettings).

#include <cstdint>

class CProgressDlg;

// How a compile ended. The batch compile's exit code tells them apart.
enum CompileResult : int {
    COMPILE_SUCCEEDED = 0,  // the map was written
    COMPILE_PROBLEMS,       // the compiler found problems (the problems window shows them); no map written
    COMPILE_STOPPED,        // the user pressed Stop; no map written
    COMPILE_MAP_FAILED,     // the map could not be written; the previous map stays as it was
    COMPILE_REFUSED,        // a compile was running already, or there is no scene or compiler state
};

// The result of the last full or entity-only compile of this run; COMPILE_REFUSED before the first.
CompileResult GetLastCompileResult();

// The stages a compile runs, in the driver's order. The default runs the compiler's (`ws`) and the scene's
// (`world`); tests install fakes to reach every way a compile can end.
class CompileStages {
public:
    virtual ~CompileStages() = default;
    virtual void BuildOctalTree();
    virtual void CalculatePhysicsData(unsigned char compute);
    virtual bool SubdivideWorld(float bs);
    virtual void ComputeLightRange(int voxel_size);
    virtual bool CalculateLightmaps(int detail, unsigned char smooth, int method);
    virtual void ResetLightmaps();
    virtual bool SaveMap();
    virtual bool SubdivideEntities();
    virtual bool SaveFinalMapEntitiesUpdate(CProgressDlg* dlg, unsigned char update_ent_visibility);
};

// The stages the next compiles run (not owned); null puts the default back. Returns the ones installed
// before (null for the default).
CompileStages* InstallCompileStages(CompileStages* stages);

// Files of the driver.
constexpr const char* COMPILE_LOG_PATH = "Brackenhold\\Brackenhold2000.log";
constexpr const char* COMPILE_LOG_NEW_PATH = "Brackenhold\\Brackenhold2000.new";
constexpr const char* TRACE_LOG_PATH = "Brackenhold\\trace.log";
constexpr const char* AUTOSAVE_FILE_NAME = "__autosave__.bhp";
