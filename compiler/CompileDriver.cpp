/*
 * Drives a full or entity-only compile of the global `world` and `ws` through stage calls that can
 * be swapped as a set, and keeps the outcome for later queries. Both paths refuse early, set
 * `compilation_active`, take the settings, build the octal tree, do their own stages and leave
 * through EndCompile, which clears the flag again. The full path also records its progress text in
 * the compile log and can back up the project first. The stages share state through `world` and
 * `ws`, so their order matters.
 */
#include "compiler/CompileDriver.h"

#include "compiler/ProblemSolver.h"
#include "compiler/ProgressDlg.h"
#include "compiler/WorldSubdivide.h"
#include "entities/Entity.h"
#include "platform/CaseCompare.h"
#include "platform/DialogHost.h"
#include "platform/NumberText.h"
#include "platform/Paths.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/Brackenhold2Doc.h"
#include "shell/Interface.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

void CompileStages::BuildOctalTree()
{
    ws->BuildOctalTree();
}

void CompileStages::CalculatePhysicsData(unsigned char compute)
{
    world->CalculatePhysicsData(compute);
}

bool CompileStages::SubdivideWorld(float bs)
{
    return ws->SubdivideWorld(bs);
}

void CompileStages::ComputeLightRange(int voxel_size)
{
    world->ComputeLightRange(voxel_size);
}

bool CompileStages::CalculateLightmaps(int detail, unsigned char smooth, int method)
{
    return world->CalculateLightmaps(detail, smooth, method) != 0;
}

void CompileStages::ResetLightmaps()
{
    world->ResetLightmaps();
}

bool CompileStages::SaveMap()
{
    return ws->SaveMap();
}

bool CompileStages::SubdivideEntities()
{
    return ws->SubdivideEntities();
}

bool CompileStages::SaveFinalMapEntitiesUpdate(CProgressDlg* dlg, unsigned char update_ent_visibility)
{
    return ws->SaveFinalMapEntitiesUpdate(dlg, update_ent_visibility);
}

namespace {

CompileResult last_result = COMPILE_REFUSED;
CompileStages default_stages;
CompileStages* installed_stages = nullptr;

CompileStages& Stages()
{
    // Looked up at each call, so nothing has to be registered before the first compile: with no
    // stages installed, the default ones answer.
    return installed_stages ? *installed_stages : default_stages;
}

constexpr const char* LOG_RULE = "######################################################################\r\n";
constexpr size_t LOG_COPY_BLOCK = 32768;

// Stage times come from the renderer's tick clock, which tests can replace.
uint32_t Now()
{
    return gxvTickCount();
}

// `format` must take exactly three ints, in the order hours, minutes, seconds. With "%02dh %02dm
// %02ds", 3725000 ms gives "01h 02m 05s".
std::string TimeText(const char* format, uint32_t elapsed_ms)
{
    int hours = 0, minutes = 0, seconds = 0;
    CInterface::ConvertTime(elapsed_ms, hours, minutes, seconds);
    return bh::Format(format, hours, minutes, seconds);
}

std::tm LocalTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    return local;
}

// One compile's record of the compile log: the header at the start, the progress text at the end, then the
// older records. Written into the ".new" file and renamed over the log only when all of it was written.
class CompileLog {
public:
    CompileLog() = default;
    // After Close `file_` is null and this does nothing; on any other way out of the compile it
    // drops the half-written file.
    ~CompileLog() { Abandon(); }
    // A copy would hold the same FILE pointer, and both destructors would close it.
    CompileLog(const CompileLog&) = delete;
    CompileLog& operator=(const CompileLog&) = delete;

    // Without a new log the compile runs without writing one, and the old log stays as it was.
    void Open(const CInterface& controller, const World& scene)
    {
        new_path_ = bh::ResolvePath(COMPILE_LOG_NEW_PATH);
        // Binary mode keeps the CR LF ends as written, and "w" empties a file left by an earlier
        // run.
        file_ = std::fopen(new_path_.c_str(), "wb");
        if (!file_) return;
        const std::tm t = LocalTime();
        std::string header = LOG_RULE;
        if (controller.project_file_has_name) header += bh::Format("##  Project: %s\r\n", controller.project_file_name);
        header += bh::Format("##   Target: %s\r\n", scene.GetMapFile());
        // `tm_mon` counts from 0 and `tm_year` from 1900: month 2 of year 100 prints as "03 2000".
        header += bh::Format("##  [%02d.%02d %d - %02d:%02d]\r\n", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour,
                             t.tm_min);
        header += LOG_RULE;
        header += "\r\n";
        Write(header.data(), header.size());
    }

    void Close(const std::string& text)
    {
        if (!file_) return;
        const std::string record = text + "\r\n\r\n\r\n";
        Write(record.data(), record.size());
        AppendOldLog();
        // Buffered bytes may reach the disk only here, so a failing fclose counts as a failed
        // write. The handle is gone either way, and the null below keeps Abandon from closing it
        // twice.
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        // The rename comes last in the condition, so it is tried only when every write and the
        // close went well.
        if (failed_ || !closed || std::rename(new_path_.c_str(), bh::ResolvePath(COMPILE_LOG_PATH).c_str()) != 0) {
            std::remove(new_path_.c_str());
            return;
        }
    }

private:
    void Write(const void* data, size_t size)
    {
        if (size > 0 && std::fwrite(data, 1, size, file_) != size) failed_ = true;
    }

    void AppendOldLog()
    {
        std::FILE* old = std::fopen(bh::ResolvePath(COMPILE_LOG_PATH).c_str(), "rb");
        if (!old) return;
        std::vector<char> block(LOG_COPY_BLOCK);
        for (size_t n; (n = std::fread(block.data(), 1, block.size(), old)) > 0;) Write(block.data(), n);
        // fread returns 0 both at the end of the file and on an error. Without this check a partly
        // read old log would be replaced by its shortened copy.
        if (std::ferror(old)) failed_ = true;
        std::fclose(old);
    }

    void Abandon()
    {
        if (!file_) return;
        std::fclose(file_);
        file_ = nullptr;
        std::remove(new_path_.c_str());
    }

    std::FILE* file_ = nullptr;
    // Once set it stays set: later writes may still succeed, but Close then discards the whole
    // file.
    bool failed_ = false;
    std::string new_path_;
};

// The automatic backup: the project as it stands, in the project's folder, under its own name. The project
// keeps its name, path and modified mark: it has not been saved. A failed write has said so; the compile
// goes on.
void SaveAutosave(const CInterface& controller)
{
    const char* folder = controller.project_file_path[0] ? controller.project_file_path : "Brackenhold\\Projects";
    CBrackenhold2Doc::SaveProject(folder, AUTOSAVE_FILE_NAME, false);
}

void SetCursor(const CInterface& controller, HICON cursor)
{
    // A view without a window is passed over.
    if (ViewWindow* window = CInterface::GetViewWindow(controller.active_view)) window->SetCursor(cursor);
}

// The end of every compile: the views show the scene again.
void EndCompile(CInterface& controller)
{
    // Cleared before the redraws, since views do not draw while it is 1.
    controller.compilation_active = 0;
    for (unsigned long v = 0; v < 4; v++) controller.RedrawView(v);
    SetCursor(controller, controller.arrow_cursor);
}

// Lighting and the map file, after a subdivision that may go on.
CompileResult LightAndSave(const COMPILE_SETTINGS& settings, CProgressDlg& dlg)
{
    CompileStages& stages = Stages();
    stages.ComputeLightRange(settings.voxel_size);
    if (!stages.CalculateLightmaps(settings.lightmap_detail, settings.smooth_shadows, settings.lighting_method)) {
        // Lighting that ended early leaves an incomplete set of lightmaps; they are reset and the
        // map file is not touched.
        stages.ResetLightmaps();
        return COMPILE_STOPPED;
    }
    if (!stages.SaveMap()) {
        dlg.AddText("!!!! Error !!!! The map file could not be written.\r\n");
        return COMPILE_MAP_FAILED;
    }
    return COMPILE_SUCCEEDED;
}

CompileResult RunCompile(CInterface& controller)
{
    // Checked before anything is changed, so a refused call neither deletes the running compile's
    // trace log nor clears its flag.
    if (controller.compilation_active || !world || !ws) return COMPILE_REFUSED;
    World& scene = *world;
    bh::RemoveFile(TRACE_LOG_PATH);
    controller.compilation_active = 1;
    ws->TakeSettings();
    const COMPILE_SETTINGS settings = ws->settings;
    // Comes before StartCompilation and FlushUnusedMaterials, so the backup holds the scene before
    // they work on it.
    if (bkp_before_compile) SaveAutosave(controller);

    // Taken after the backup, whose time is therefore not counted. The unsigned difference
    // survives one wrap of the tick clock: start 4294967000 and end 704 give 1000 ms.
    const uint32_t start = Now();
    CompileLog log;
    log.Open(controller, scene);
    CProgressDlg& dlg = *CProgressDlg::OpenCompileWindow();
    scene.StartCompilation();
    scene.FlushUnusedMaterials();
    dlg.AddText("Building Octal Tree...\r\n");
    Stages().BuildOctalTree();
    Stages().CalculatePhysicsData(settings.save_finalmap);

    CompileResult result = COMPILE_SUCCEEDED;
    if (!Stages().SubdivideWorld(static_cast<float>(settings.voxel_size))) {
        // A false result covers both a user's stop and found problems; only the progress window
        // can tell which.
        result = dlg.CompilationCancelled() ? COMPILE_STOPPED : COMPILE_PROBLEMS;
        dlg.AddText(TimeText("Total compilation time: %02dh %02dm %02ds", Now() - start).c_str());
    } else {
        result = LightAndSave(settings, dlg);
        dlg.AddText(
            TimeText("Map compilation finished\r\nTotal compilation time: %02dh %02dm %02ds", Now() - start).c_str());
    }
    // Must come before the window may be destroyed below, because the record is the window's text.
    log.Close(dlg.GetText());

    EndCompile(controller);
    if (result == COMPILE_SUCCEEDED)
        dlg.Finish();
    else
        CProgressDlg::DestroyCompileWindow();
    return result;
}

bool IsCorona(const Entity& e)
{
    // An entity without type text is not a corona, so it stays subject to the cell check.
    return e.GetTypeStr() && bh::StrICmp(e.GetTypeStr(), "CORONA") == 0;
}

// After the cells took their entities again: every traced entity that no cell took is a problem.
bool HasEntityProblems(World& scene)
{
    for (int i = 0; i < scene.GetEntityCount(); i++) {
        const Entity* e = scene.GetEntity(i);
        // Cell -1 means no cell. TraceEntity is asked last, only for entities still in question.
        if (!IsCorona(*e) && e->GetCell() == -1 && e->TraceEntity())
            problem_solver->AddWrongEntity(static_cast<int>(e->GetObjectID()));
    }
    return problem_solver->ShowProblems() != 0;
}

// Writes no compile log and no backup. Without `update_ent_visibility` the cell assignment and its
// problem check are skipped and the entities go straight to saving; found problems skip the
// saving.
CompileResult RunEntityCompile(CInterface& controller, unsigned char update_ent_visibility)
{
    if (controller.compilation_active || !world || !ws) return COMPILE_REFUSED;
    World& scene = *world;
    bh::RemoveFile(TRACE_LOG_PATH);
    controller.compilation_active = 1;
    ws->TakeSettings();
    const uint32_t start = Now();
    CProgressDlg& dlg = *CProgressDlg::OpenCompileWindow();
    SetCursor(controller, controller.wait_cursor);
    // Emptied before HasEntityProblems adds to it, as that function judges by what the solver then
    // shows.
    problem_solver->Reset();
    dlg.AddText("Building Octal Tree...\r\n");
    Stages().BuildOctalTree();
    dlg.AddText("Copying old data and updateing entity data...\r\n");

    CompileResult result = COMPILE_SUCCEEDED;
    if (update_ent_visibility) {
        Stages().SubdivideEntities();
        if (HasEntityProblems(scene)) {
            dlg.AddText("\r\n!!!! Compilation problems found !!!!\r\n\r\n");
            result = COMPILE_PROBLEMS;
        }
    }
    if (result == COMPILE_SUCCEEDED) {
        if (!Stages().SaveFinalMapEntitiesUpdate(&dlg, update_ent_visibility ? 1 : 0)) result = COMPILE_MAP_FAILED;
        dlg.AddText(TimeText("\r\nTotal compilation time: %02d:%02d:%02d", Now() - start).c_str());
    }
    EndCompile(controller);
    // Called for every outcome here, whereas a full compile that fails destroys its window.
    dlg.Finish();
    return result;
}

}  // namespace

// The object must outlive its use here, until another call replaces it. Passing the returned
// pointer back restores the earlier state.
CompileStages* InstallCompileStages(CompileStages* stages)
{
    CompileStages* previous = installed_stages;
    installed_stages = stages;
    return previous;
}

CompileResult GetLastCompileResult()
{
    return last_result;
}

void CInterface::Compile()
{
    // A refused compile leaves the result of the one that runs (or ran) as it is.
    const CompileResult result = RunCompile(*this);
    // A refusal while the flag is 0 means `world` or `ws` is null, and that is recorded.
    if (result != COMPILE_REFUSED || !compilation_active) last_result = result;
}

void CInterface::CompileEntities(unsigned char update_ent_visibility)
{
    const CompileResult result = RunEntityCompile(*this, update_ent_visibility);
    if (result != COMPILE_REFUSED || !compilation_active) last_result = result;
}

void CInterface::ConvertTime(uint32_t tickcount, int& hours, int& minutes, int& seconds)
{
    // Part seconds are dropped: 3725999 ms gives 3725, so 1 hour, 2 minutes, 5 seconds. Hours are
    // not wrapped into days; the largest tick count gives 1193, and the total always fits an int.
    const int total = static_cast<int>(tickcount / 1000);
    hours = total / 3600;
    minutes = (total - hours * 3600) / 60;
    seconds = total - hours * 3600 - minutes * 60;
}
