#pragma once
// CBrackenhold2App: the start-up of the editor and of the batch compile, as steps the program's main calls
// in order (the window parts are the main window widget's): the archives of "Data" and "Addons", the
// working folders, the renderer, the start-up flags, and the batch compile of a project named on the
// command line. Qt-free.

#include "platform/sw/SwTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// Results of InitRenderer.
enum RendererStart : int {
    RENDERER_STARTED = 0,
    RENDERER_NO_DEVICE = 1,  // no device of either name: the editor ends without a message
    RENDERER_FAILED = 2,     // neither 32 nor 16 bits: "Could not initialize renderer" was shown
};

// Exit codes of the batch compile.
enum BatchResult : int {
    BATCH_COMPILED = 0,
    BATCH_NO_RENDERER = 2,
    BATCH_PROJECT_UNREADABLE = 3,
    BATCH_NO_COMPILER = 4,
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
    // The batch compile of `project` without any window: progress and errors go to standard error.
    // Returns a BatchResult.
    static int BatchCompile(const char* project);
    // Standard error output of the batch run ("brackenhold2: " + text + "\n").
    static void BatchMessage(const std::string& text);
};
