#pragma once
// A report of what the editor shows, for the tests that drive the real window: when BH_EDITOR_REPORT names
// a file, the editor writes there (after the screen has been quiet for a moment) the main window's place on
// the screen, each view's rectangle, pan offset and zoom, the grid size, the active view, the editor state,
// the undo count, the first brushes' boxes, the selected brushes with the material of their first surface,
// and, while the tool window is shown, its place and the places of its named controls and buttons; beside it
// "<file>.bgra" with the back buffer's pixels (X8R8G8B8 rows, top first). Both are written to a temporary
// name and renamed, so a reader never sees half of them.

#include <string>

class QWidget;

class EditorReport {
public:
    EditorReport(std::string path, QWidget* main_window) : report_path(std::move(path)), window(main_window) {}
    void Write();

private:
    std::string report_path;
    QWidget* window;
    int sequence = 0;
};
