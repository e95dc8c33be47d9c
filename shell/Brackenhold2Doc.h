#pragma once
// CBrackenhold2Doc: the file commands of the editor (New, Open, Save, Save As, incremental save, the open
// hook of the recent-file list) and the project's title and modified marker. It keeps no state of its own:
// the project's name, folder and modified mark live in the controller (`theInterface`), the level in the
// scene (`world`); the operations others call (SaveProject, LoadProject, MarkFileAsDirty) are static.
// Qt-free: file dialogs and questions go through the dialog host, the title through `theMainFrame`.
//
// A save that fails or is cancelled counts as Cancel wherever a question goes on after a save: the mark,
// the name and the title stay as they were, and the previous file is never destroyed (the project writer
// writes a temporary file and renames it into place).

#include <string>

class World;

class CBrackenhold2Doc {
public:
    // Writes the scene to filepath + "\" + filename (unused materials dropped from the scene's table first).
    // With update_project_name (every save under the project's name) a complete write makes that the
    // project's name and folder, clears the mark and shows the title without the marker. A failed write shows
    // "There was an error writing the file, ..." and changes nothing of the project. True when written.
    static bool SaveProject(const char* filepath, const char* filename, bool update_project_name);
    // Reads filepath + "\" + filename (filename alone when filepath is null) into a fresh scene that
    // replaces the open one only when the whole file is sound; then the project is named after it and the
    // views, cordon and clip boxes take the stored states. A refused file leaves the scene, the project and
    // the mark as they were and says why in a message box. True when loaded.
    static bool LoadProject(const char* filepath, const char* filename);
    // With a named project, the title "Brackenhold 2000 - <name> *" (is_dirty) or "... <name> " (not);
    // nothing without a name. The mark itself is the caller's (`project_file_need_save`).
    static void MarkFileAsDirty(bool is_dirty);
    // The main window's title (kept here too, so it is known without a main frame).
    static void SetTitle(const std::string& title);
    static const std::string& GetTitle();

    // The save question of New, Open and the open hook: true when the command may go on (No, or Yes with
    // a save that happened), false on Cancel and on a save that failed or was cancelled.
    static bool SaveModified();

    void OnFileNew();
    // False when the dialog was cancelled or the file refused.
    bool OnFileOpen();
    // True when the project was written.
    bool OnFileSave();
    bool OnFileSaveAs();
    // Saves under the next numbered name (level.bhp -> level_0000.bhp, level_0009.bhp -> level_0010.bhp);
    // true when written.
    bool OnSaveplus();
    // Opens `path` as the recent-file list and start-up reopen do; always true (MFC's contract), the load's
    // outcome is in the project state.
    bool OnOpenDocument(const char* path);
    void OnFileImport() {}

    // --- decal merge and export (Brackenhold2Doc_Export.cpp)
    // Replaces the scene's decals by those of the project file `filename` (nothing else of it is read), marks
    // the project changed and says how many came. A file that cannot be opened as a chunk file changes
    // nothing and says nothing; a damaged decal list changes nothing and says so. The count added, or -1.
    static int MergeDecals(const char* filename);
    // The export command: the save dialog, then ExportVRML.
    void OnFileExport();
    // Writes the VRML 2.0 text of the scene's textured brush surfaces to `path` (through a temporary file, so
    // a failed write keeps the file that was there; it says so). True when written.
    static bool ExportVRML(const char* path);
    // The VRML 2.0 text: the header, then one block per flat or curved surface with a material of each
    // brush that is not a portal or occluder; z negated and triangles listed backwards.
    static std::string BuildVRML(World& scene);

    // The next incremental name of `name` with ".bhp": the trailing number counted up without adding a
    // digit, or "_0000" appended when the name ends in no digit. False (out untouched) when the count would
    // need one more digit or the name is empty.
    static bool IncrementalName(const std::string& name, std::string& out);
    // Splits a chosen path at its last separator (backslash or slash) into folder and file name; a name
    // without a folder is in "." (the working directory).
    static void SplitPath(const std::string& path, std::string& folder, std::string& name);
};

// The editor's one document.
extern CBrackenhold2Doc* theDocument;
