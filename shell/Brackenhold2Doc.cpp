/*
 * Carries out the project commands: new, open, save, save as and numbered save. Commands that
 * would discard the scene first pass SaveModified, which may itself run a save. A path chosen in
 * the dialog is cut by SplitPath and goes to SaveProject or LoadProject, and it enters the
 * recent-file list only when that succeeded. The helpers at the top copy view and box state
 * between the controller and the structure kept in the project file. Name, folder and changed mark
 * are shared through theInterface, so they are updated only after the file operation has worked.
 */
#include "shell/Brackenhold2Doc.h"

#include "compiler/ProblemSolver.h"
#include "platform/DialogHost.h"
#include "platform/FileDialog.h"
#include "platform/Paths.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "shell/Log.h"
#include "shell/MainFrame.h"
#include "shell/ProjectFile.h"
#include "shell/RecentFileList.h"
#include "shell/ViewInfo.h"
#include "shell/ViewWindow.h"
#include "windows/AIDlg.h"
#include "windows/PreferencesDlg.h"
#include "windows/TextureDlg.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

CBrackenhold2Doc the_document;
std::string current_title = "Brackenhold 2000 - Untitled";

constexpr char TITLE_PREFIX[] = "Brackenhold 2000 - ";
constexpr char PROJECT_FILTER[] = "Brackenhold Project Files(*.bhp)|*.bhp||";
constexpr char PROJECT_EXTENSION[] = "*.bhp";
constexpr char PROJECT_FOLDER[] = "Brackenhold\\Projects\\";
constexpr char WRITE_ERROR[] = "There was an error writing the file, please\ncheck if you have enough disk space.";

// What the project file keeps of the controller, from its views and boxes.
ProjectControllerState ControllerState()
{
    ProjectControllerState state;
    for (unsigned long v = 0; v < 4; v++) {
        VIEWINFO* info = CInterface::GetViewInfo(v);
        // A view without info keeps the default values of its entry in the state.
        if (!info) continue;
        // The rectangles are fetched from the live window just before they are stored. Without a
        // window, the ones last kept in the view info are saved.
        if (ViewWindow* window = CInterface::GetViewWindow(v)) {
            info->client_rect = window->GetClientRect();
            info->window_rect = window->GetWindowRect();
        }
        ProjectViewState& s = state.views[v];
        s.view_position[0] = info->view_position.x, s.view_position[1] = info->view_position.y;
        s.zoom_in = info->zoom_in, s.zoom_out = info->zoom_out;
        s.camera_position = info->camera_position, s.camera_rotation = info->camera_rotation;
        const RECT* rects[2] = {&info->client_rect, &info->window_rect};
        int32_t* stored[2] = {s.client_rect, s.window_rect};
        // Both rectangles are stored as left, top, right, bottom; r = 0 is the client rectangle
        // and r = 1 the window rectangle.
        for (int r = 0; r < 2; r++)
            stored[r][0] = rects[r]->left, stored[r][1] = rects[r]->top, stored[r][2] = rects[r]->right,
            stored[r][3] = rects[r]->bottom;
    }
    for (int k = 0; k < 8; k++) state.cordon_box[k] = theInterface->cordon_box[k];
    for (int k = 0; k < 8; k++) state.clip_box[k] = theInterface->clip_box[k];
    return state;
}

void ApplyControllerState(const ProjectControllerState& state)
{
    // A state without views leaves the current positions, zooms and cameras as they are.
    if (state.has_views)
        for (unsigned long v = 0; v < 4; v++) {
            VIEWINFO* info = CInterface::GetViewInfo(v);
            if (!info) continue;
            const ProjectViewState& s = state.views[v];
            info->view_position = CPoint(s.view_position[0], s.view_position[1]);
            info->zoom_in = s.zoom_in, info->zoom_out = s.zoom_out;
            info->camera_position = s.camera_position, info->camera_rotation = s.camera_rotation;
            // The rectangles are the window's: every user fetches them again before use.
        }
    // One flag covers both boxes: without it neither the cordon box nor the clip box changes.
    if (state.has_cordon) {
        for (int k = 0; k < 8; k++) theInterface->cordon_box[k] = state.cordon_box[k];
        for (int k = 0; k < 8; k++) theInterface->clip_box[k] = state.clip_box[k];
    }
}

// The strict comparison leaves room for the terminating zero: a field of 64 bytes accepts at most
// 63 characters. SaveProject and LoadProject check with it beforehand, because snprintf in
// SetProjectName would cut a longer text without an error.
bool FitsNameField(const std::string& text)
{
    return text.size() < sizeof theInterface->project_file_name;
}

void SetProjectName(bool has_name, const std::string& folder, const std::string& name)
{
    theInterface->project_file_has_name = has_name ? 1 : 0;
    std::snprintf(theInterface->project_file_path, sizeof theInterface->project_file_path, "%s", folder.c_str());
    std::snprintf(theInterface->project_file_name, sizeof theInterface->project_file_name, "%s", name.c_str());
}

// The project dialog; false on Cancel. The working directory is put back whatever the host did.
bool RunProjectDialog(bool open, std::string& chosen)
{
    FileDialogModel dialog;
    dialog.is_open = open;
    dialog.overwrite_prompt = !open;
    dialog.title = open ? "Open" : "Save As";
    dialog.filter = PROJECT_FILTER;
    dialog.default_extension = PROJECT_EXTENSION;
    dialog.initial_folder = PROJECT_FOLDER;
    // Save As starts from the current name; Open and an unnamed project start with an empty path.
    if (!open && theInterface->project_file_has_name) dialog.path = theInterface->project_file_name;
    std::error_code code;
    const std::filesystem::path directory = std::filesystem::current_path(code);
    const int answer = DoModal(dialog);
    // Folders such as "Maps" and "Brackenhold\Projects" are relative, so they would resolve
    // elsewhere if the dialog left the working directory changed. If the directory could not be
    // read before, there is nothing to go back to and this is skipped.
    if (!code) std::filesystem::current_path(directory, code);
    if (answer != IDOK || dialog.path.empty()) return false;
    chosen = dialog.path;
    return true;
}

// The AI page lists the scene's AI groups and the preferences page its map names and games: both show the
// scene that is open now.
void RefreshScenePages()
{
    theInterface->RefreshAIDlg();
    // The relation lines belong to the scene that was open.
    if (AIDlg* ai = theInterface->GetAIWindow()) {
        ai->UpdateGroupsDialog();
        ai->UpdateData(false);
    }
    if (PreferencesDlg* preferences = theInterface->GetPreferencesWindow()) preferences->InitData();
}

void RefreshAfterLoad()
{
    theInterface->RedrawAllViews();
    theInterface->SetCountText();
}

}  // namespace

CBrackenhold2Doc* theDocument = &the_document;

void CBrackenhold2Doc::SetTitle(const std::string& title)
{
    current_title = title;
    if (theMainFrame) theMainFrame->SetTitle(title);
}

const std::string& CBrackenhold2Doc::GetTitle()
{
    return current_title;
}

void CBrackenhold2Doc::MarkFileAsDirty(bool is_dirty)
{
    if (!theInterface || !theInterface->project_file_has_name) return;
    SetTitle(std::string(TITLE_PREFIX) + theInterface->project_file_name + " " + (is_dirty ? "*" : ""));
}

bool CBrackenhold2Doc::SaveProject(const char* filepath, const char* filename, bool update_project_name)
{
    if (!theInterface || !world || !filepath || !filename) return false;
    // Copied before anything else, because OnFileSave passes the controller's own name buffers and
    // SetProjectName later prints into those same buffers.
    const std::string folder = filepath, name = filename;
    bool ok = FitsNameField(folder) && FitsNameField(name) && !name.empty();
    if (ok) {
        // Must come before the write, so that the file no longer contains the unused materials.
        // They are gone from the scene even if the write then fails.
        world->FlushUnusedMaterials();
        // Folder "C:\Work" and name "a.bhp" give "C:\Work\a.bhp"; an empty folder gives the bare
        // name.
        const std::string path = folder.empty() ? name : folder + "\\" + name;
        ok = WriteProjectFile(path.c_str(), *world, ControllerState(), create_prj_backup != 0);
        if (!ok) LOG("Project: %s could not be written", path.c_str());
    }
    if (!ok) {
        // The previous file, the project's name, its mark and the title all stay: nothing was saved.
        ShowMessageBox(WRITE_ERROR, "Error", MB_OK | MB_ICONERROR);
        return false;
    }
    if (update_project_name) {
        // The name must be set before MarkFileAsDirty, which builds the title from it and does
        // nothing while the project has no name.
        SetProjectName(true, folder, name);
        theInterface->project_file_need_save = 0;
        MarkFileAsDirty(false);
    }
    return true;
}

bool CBrackenhold2Doc::LoadProject(const char* filepath, const char* filename)
{
    if (!theInterface || !filename) return false;
    // The logs of the previous project are removed at the start, so they are gone even when the
    // load is refused.
    bh::RemoveFile("Brackenhold\\trace.log");
    bh::RemoveFile("Brackenhold\\texture.log");
    const std::string path = filepath ? std::string(filepath) + "\\" + filename : std::string(filename);
    // Without a folder the path is the file name as given, but the projects folder is recorded as
    // the project's folder.
    const std::string folder = filepath ? filepath : "Brackenhold\\Projects";
    std::string error;
    bool ok = FitsNameField(folder) && FitsNameField(filename);
    if (!ok) error = "its name is too long";
    // Both values are taken before the load: the mark is put back if the file is refused, and the
    // old scene pointer is needed by WorldReplaced once `world` points to the new scene.
    const unsigned char was_marked = theInterface->project_file_need_save;
    World* before = world;
    ProjectLoadContext context;
    context.materials = theInterface->texture_dlg;
    context.entities = theInterface->entity_parser;
    ProjectControllerState state;
    if (ok) ok = LoadProjectFile(path.c_str(), context, state, error);
    if (!ok) {
        theInterface->project_file_need_save = was_marked;
        const std::string text = "The project \"" + path + "\" could not be loaded:\n" + error + ".";
        ShowMessageBox(text.c_str(), "Error", MB_OK | MB_ICONERROR);
        return false;
    }
    // Everything from here on runs only after a complete load, so a refused file never reaches the
    // views, the name or the title.
    theInterface->WorldReplaced(before);
    // The problems of an earlier compile named objects of the level that was open.
    if (problem_solver) problem_solver->Reset();
    ApplyControllerState(state);
    // With a null filepath the project has no name of its own: the next save goes to Save As, and
    // MarkFileAsDirty leaves the title alone.
    SetProjectName(filepath != nullptr, folder, filename);
    SetTitle(std::string(TITLE_PREFIX) + filename);
    RefreshScenePages();
    // Rebuilding the terrain seams counts as a change, as it always has; the title shows no marker yet.
    theInterface->project_file_need_save = 1;
    return true;
}

bool CBrackenhold2Doc::SaveModified()
{
    if (!theInterface || !theInterface->project_file_need_save) return true;
    const int answer =
        ShowMessageBox("Do you want to save active project?", "Brackenhold 2000", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return false;
    // A save that failed or whose dialog was cancelled stops the command: going on would drop the work.
    if (answer == IDYES) return theDocument->OnFileSave();
    return true;
}

void CBrackenhold2Doc::OnFileNew()
{
    // The question comes before InitEditor because the reset discards the open scene; Cancel or a
    // failed save leaves everything as it is.
    if (!theInterface || !SaveModified()) return;
    theInterface->InitEditor();
    if (theInterface->texture_dlg) theInterface->texture_dlg->Reset();
    RefreshScenePages();
    SetTitle(std::string(TITLE_PREFIX) + "Untitled");
    theInterface->project_file_has_name = 0;
    // Cleared after the resets and page refreshes, so a mark set during those steps does not
    // remain on the empty project.
    theInterface->project_file_need_save = 0;
    theInterface->RedrawAllViews();
}

bool CBrackenhold2Doc::OnFileOpen()
{
    if (!theInterface || !SaveModified()) return false;
    std::string chosen;
    if (!RunProjectDialog(true, chosen)) return false;
    std::string folder, name;
    SplitPath(chosen, folder, name);
    // SplitPath gives "." when the path has no folder, so LoadProject receives a folder and the
    // project counts as named.
    if (!LoadProject(folder.c_str(), name.c_str())) return false;
    RefreshAfterLoad();
    recent_file_list.Add(chosen);
    return true;
}

bool CBrackenhold2Doc::OnOpenDocument(const char* path)
{
    // The hook may be called before the controller is ready; the request is then dropped without a
    // message.
    if (!theInterface || !theInterface->is_initialized || !path) return true;
    if (!SaveModified()) return true;
    std::string folder, name;
    SplitPath(path, folder, name);
    if (LoadProject(folder.c_str(), name.c_str())) {
        RefreshAfterLoad();
        recent_file_list.Add(path);
    }
    return true;
}

bool CBrackenhold2Doc::OnFileSave()
{
    if (!theInterface) return false;
    if (!theInterface->project_file_has_name) return OnFileSaveAs();
    // The movie is saved only after the project was written, so a failed project save leaves the
    // movie file untouched as well.
    if (!SaveProject(theInterface->project_file_path, theInterface->project_file_name, true)) return false;
    // While movies are edited the movie is saved with the project.
    if (movie_editing && theMainFrame) theMainFrame->SaveMovie();
    return true;
}

bool CBrackenhold2Doc::OnFileSaveAs()
{
    if (!theInterface) return false;
    std::string chosen;
    if (!RunProjectDialog(false, chosen)) return false;
    std::string folder, name;
    SplitPath(chosen, folder, name);
    if (!SaveProject(folder.c_str(), name.c_str(), true)) return false;
    if (movie_editing && theMainFrame) theMainFrame->SaveMovieAs();
    recent_file_list.Add(chosen);
    return true;
}

bool CBrackenhold2Doc::OnSaveplus()
{
    if (!theInterface) return false;
    if (!theInterface->project_file_has_name) return OnFileSaveAs();
    const std::string name = theInterface->project_file_name;
    if (name.empty()) return false;
    std::string next;
    // Refused when the number is full: "level_9999.bhp" has no successor with four digits.
    if (!IncrementalName(name, next)) {
        ShowMessageBox("Not enough digits available in project name !\n\nProject was not saved.", "Brackenhold2",
                       MB_OK | MB_ICONWARNING);
        return false;
    }
    const std::string folder = theInterface->project_file_path;
    // The new name becomes the project's only when the file was written.
    if (!SaveProject(folder.c_str(), next.c_str(), true)) return false;
    recent_file_list.Add(folder + "\\" + next);
    return true;
}

bool CBrackenhold2Doc::IncrementalName(const std::string& name, std::string& out)
{
    if (name.empty()) return false;
    std::string stem = name;
    // Only the part after the last dot is dropped, whatever it is, and the result always ends in
    // ".bhp": "level.old" becomes "level_0000.bhp".
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos) stem.erase(dot);
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    if (stem.empty() || !is_digit(stem.back())) {
        out = stem + "_0000.bhp";
        return true;
    }
    // Adds one from the right, carrying over nines: in "level_0199" both nines become 0 and the 1
    // becomes 2, giving "level_0200.bhp". In "a99" the carry reaches the letter and the result is
    // false. The decrement sits in the condition because the index is unsigned and could not go
    // below zero.
    for (size_t i = stem.size(); i-- > 0;) {
        if (!is_digit(stem[i])) return false;
        if (stem[i] != '9') {
            stem[i]++;
            out = stem + ".bhp";
            return true;
        }
        stem[i] = '0';
    }
    return false;  // the carry ran past the first character
}

// "C:\Work\a.bhp" gives "C:\Work" and "a.bhp". A path that ends in a separator gives an empty
// name, which SaveProject refuses.
void CBrackenhold2Doc::SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    const size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) {
        folder = ".";
        name = path;
        return;
    }
    folder = path.substr(0, cut);
    name = path.substr(cut + 1);
    if (folder.empty()) folder = path.substr(0, 1);  // a file in the root folder
}
