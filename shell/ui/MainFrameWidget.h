#pragma once
// MainFrameWidget: the editor's main window. It shows CMainFrame: the two toolbars, the 13-pane status bar,
// the 2 x 2 splitter with the four view widgets, the title; it forwards the frame's commands and keys
// (full views, orbit, compile, run game, background colours, close) and runs the 10 ms keypad timer.

#include <QMainWindow>

#include <QString>

#include "shell/MainFrame.h"

#include <cstdint>
#include <map>
#include <vector>

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QTimer;
class COrthoView;
class CPerspectiveView;

namespace bh::qt {
class QtPresentHost;
}

namespace bh::ui {

class SplitterWidget;
class ViewWidget;

class MainFrameWidget : public QMainWindow, public MainFrameHost {
public:
    MainFrameWidget(CMainFrame* frame, qt::QtPresentHost* present_host);
    ~MainFrameWidget() override;

    // Creates the four view widgets for the views (top, front, left, perspective) in their panes.
    void CreateViews(COrthoView* top, COrthoView* front, COrthoView* left, CPerspectiveView* perspective);
    ViewWidget* View(unsigned long view) const { return views[view]; }
    SplitterWidget* Splitter() const { return splitter; }
    QLabel* Pane(int pane) const { return panes[pane]; }
    // Redraws every view once the event loop is free (many geometry changes give one redraw).
    void ScheduleRedraw();

    // MainFrameHost
    void PaneTextChanged(int pane) override;
    void TitleChanged() override;
    RECT GetFrameClientRect() const override;
    void ApplySplitterLayout() override;
    void SetActivePane(int row, int column) override;
    void ShowMinimized() override;
    void ShowMaximized() override;
    bool ChooseColor(uint32_t& gdi_color, uint32_t* custom_colors) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateToolbars();
    void CreateStatusBar();
    void CreateCommands();
    // Sends `command` to the frame (the window's own commands, exit, about and the bars, are run here).
    void RunCommand(uint32_t command);
    // The accelerator table: the enabled command the key sends, 0 for none.
    uint32_t AcceleratorCommand(const QKeyEvent& event) const;
    void UpdateMenu(QMenu* menu);
    void UpdateRecentFiles(QMenu* menu);
    void UpdateToolbars();
    void ApplyState(QAction* action, uint32_t command);
    void RedrawNow();

    CMainFrame* frame;
    qt::QtPresentHost* present;
    SplitterWidget* splitter = nullptr;
    ViewWidget* views[4] = {};
    QLabel* panes[STATUS_PANE_COUNT] = {};
    QTimer* keypad_timer = nullptr;
    bool redraw_scheduled = false;
    std::vector<QAction*> toolbar_actions;
    std::map<QAction*, QString> menu_texts;  // each item's own text, put back when an update set another
    QAction* recent_anchor = nullptr;        // "Recent File", shown while the list is empty
    std::vector<QAction*> recent_actions;
};

}  // namespace bh::ui
