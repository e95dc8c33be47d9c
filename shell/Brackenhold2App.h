#pragma once
// CBrackenhold2App: the start-up of the editor and of the batch compile, as steps the program's main calls
// in order (the window parts are the main window widget's): the archives of "Data" and "Addons", the
// working folders, the renderer, the start-up flags, and the batch compile of a project named on the
// command line. Qt-free.

#include "platform/sw/SwTypes.h"

#include <cstdint>

class CInterface;
#include <string>
#include <vector>

// Results of InitRenderer.
enum RendererStart : int {
    RENDERER_STARTED = 0,
    RENDERER_NO_DEVICE = 1,  // no device of either name: the editor ends without a message
    RENDERER_FAILED = 2,     // neither 32 nor 16 bits: "Could not initialize renderer" was shown
};

// Exit codes of the batch compile, one per way it can end; each failure also says why on standard error.
enum BatchResult : int {
    BATCH_COMPILED = 0,            // the map was written
    BATCH_NOT_COMPILED = 1,        // no compile could start (no scene or compiler state)
    BATCH_NO_RENDERER = 2,         // no rendering device, or the renderer did not start
    BATCH_PROJECT_UNREADABLE = 3,  // the project could not be opened or read: nothing compiled, no map touched
    BATCH_COMPILE_PROBLEMS = 4,    // the compiler found problems (listed on standard error); no map written
    BATCH_MAP_NOT_WRITTEN = 6,     // the map could not be written; the previous map is as it was
    BATCH_STOPPED = 7,             // stopped by a signal (SIGINT, SIGTERM); no map written
};

class CBrackenhold2App {
public:
    // Mounts "Data\*.fs" in listing order, then "Addons\*.fs" sorted ignoring case: later mounts win.
    // Returns the archive paths in mount order.
    static std::vector<std::string> MountArchives();
    // "Maps", "Textures", "Scripts" and "Scripts\Materials" in the working folder; errors are ignored.
    static void CreateFolders();
    // Finds "Direct3D T&L HAL" (else "Direct3D HAL"), chooses it and opens a width x height back buffer
    // at 32 bits with a 32-bit z-buffer, else at 16 and 16.
    static int InitRenderer(bh::sw::SwWindowId window, uint32_t width, uint32_t height);
    // "AutoLoadProject", "ProjectBackup" and "MultiEntSel" into their flags; absent values keep defaults.
    static void ReadStartupFlags();
    // The batch compile of `project` without any window: a fresh scene, the project loaded, the full
    // compile. The progress text, the problems and errors go to standard error, through the hosts the
    // caller installed. Returns a BatchResult.
    static int BatchCompile(const char* project);
    // The full compile of the project just loaded as the scene; a BatchResult.
    static int CompileLoadedProject(CInterface& controller, const char* project);
    // The idle handler: advances movie playback and, while a movie plays, redraws the four views.
    static void OnIdle();
    // Standard error output of the batch run ("brackenhold2: " + text + "\n").
    static void BatchMessage(const std::string& text);
};
