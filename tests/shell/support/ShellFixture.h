#pragma once
// The editor shell without a window system: a temporary game folder, the main frame (with it the
// controller), the four views in fake windows laid out like the 2 x 2 splitter on a small screen, and the
// renderer on the software device with a recording present host. Globals are put back at the end.

#include "objects/Brush.h"
#include "platform/DialogHost.h"
#include "platform/KeyState.h"
#include "platform/sw/SwRecordingHost.h"
#include "platform/sw/SwSystem.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/Brackenhold2App.h"
#include "shell/Interface.h"
#include "shell/MainFrame.h"
#include "shell/OrthoView.h"
#include "shell/PerspectiveView.h"
#include "shell/ProjectFile.h"
#include "shell/ViewWindow.h"
#include "support/BoxBrush.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"
#include "windows/TextureDlg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace shelltest {

// A view window with a fixed place on the screen; it reports its rectangles to the recording host too.
class FakeViewWindow : public ViewWindow {
public:
    FakeViewWindow(bh::sw::SwWindowId window_id, bh::sw::SwRecordingHost& recording) : id(window_id), host(recording) {}
    void Place(const RECT& r)
    {
        screen = r;
        host.SetWindowRect(id, bh::sw::SwRect{r.left, r.top, r.right, r.bottom});
    }
    bh::sw::SwWindowId GetWindowId() const override { return id; }
    RECT GetClientRect() const override { return RECT{0, 0, screen.Width(), screen.Height()}; }
    RECT GetWindowRect() const override { return screen; }
    void SetCapture() override { captured = true; }
    void ReleaseCapture() override { captured = false; }
    void SetCursor(HICON c) override { cursor = c; }
    void SetFocus() override {}

    bh::sw::SwWindowId id;
    bh::sw::SwRecordingHost& host;
    RECT screen;
    bool captured = false;
    HICON cursor = 0;
};

// The frame's window: records what the frame asked of it.
class FakeFrameHost : public MainFrameHost {
public:
    void PaneTextChanged(int pane) override { ++pane_changes[pane]; }
    void TitleChanged() override {}
    RECT GetFrameClientRect() const override { return client; }
    void ApplySplitterLayout() override { ++layouts; }
    void SetActivePane(int r, int c) override { row = r, column = c; }
    void ShowMinimized() override { minimized = true; }
    void ShowMaximized() override { maximized = true; }
    bool ChooseColor(uint32_t& gdi, uint32_t* custom) override
    {
        (void)custom;
        offered = gdi;
        if (chosen) gdi = *chosen;
        return chosen != nullptr;
    }

    RECT client{0, 0, 640, 480};
    int pane_changes[STATUS_PANE_COUNT] = {};
    int layouts = 0, row = -1, column = -1;
    bool minimized = false, maximized = false;
    uint32_t offered = 0;
    const uint32_t* chosen = nullptr;
};

class ShellTest : public ::testing::Test {
protected:
    static constexpr uint32_t SCREEN_W = 640, SCREEN_H = 480;
    static constexpr bh::sw::SwWindowId MAIN_WINDOW = 100;

    void SetUp() override
    {
        show_sel_wire = 0, bkp_before_compile = 1, show_links = 1;
        reload_last_project = 0, create_prj_backup = 0, multiple_entity_selection = 1;
        PrepareSettings();
        bh::sw::SwSystem::Get().Reset();
        bh::sw::SwSystem::Get().SetPresentHost(&recording);
        bh::ReleaseAllKeys();
        frame = std::make_unique<CMainFrame>();
        frame->SetHost(&frame_host);
        top = std::make_unique<CTopView>(300, 200);
        front = std::make_unique<CFrontView>(300, 200);
        left = std::make_unique<CLeftView>(300, 200);
        perspective = std::make_unique<CPerspectiveView>();
        for (int i = 0; i < 4; ++i) windows[i] = std::make_unique<FakeViewWindow>(11 + i, recording);
        top->window = windows[0].get();
        front->window = windows[1].get();
        left->window = windows[2].get();
        perspective->window = windows[3].get();
        LayOut();
    }
    void TearDown() override
    {
        frame.reset();  // deletes the controller, still seeing the views
        top.reset(), front.reset(), left.reset(), perspective.reset();
        if (world) delete world;
        world = nullptr;
        gxEnd(0);
        gxRelease();
        bh::sw::SwSystem::Get().Reset();
        bh::ReleaseAllKeys();
    }

    // Runs before the controller is constructed: a test may store settings here.
    virtual void PrepareSettings() {}

    // The splitter's places: perspective top-left, top view top-right, left view bottom-left, front view
    // bottom-right, each 316 x 236 with a 4-pixel bar, below a 4-pixel band.
    void LayOut()
    {
        windows[3]->Place(RECT{0, 4, 316, 240});
        windows[0]->Place(RECT{320, 4, 636, 240});
        windows[2]->Place(RECT{0, 244, 316, 480});
        windows[1]->Place(RECT{320, 244, 636, 480});
    }

    // The renderer as the start-up brings it up, then the controller's Init and a new scene.
    void StartEditor()
    {
        ASSERT_EQ(CBrackenhold2App::InitRenderer(MAIN_WINDOW, SCREEN_W, SCREEN_H), RENDERER_STARTED);
        theInterface->Init();
        theInterface->InitEditor();
    }

    // A copy of the demo game folder as the game folder, the editor started on it with the demo material
    // library and the demo level loaded; `stored` gets the controller state the level was saved with.
    void OpenDemoLevel(ProjectControllerState& stored)
    {
        std::filesystem::copy(std::filesystem::path(BH_SOURCE_DIR) / "demo", std::filesystem::path(game.Path()),
                              std::filesystem::copy_options::recursive);
        StartEditor();
        theInterface->InitConsole();
        theInterface->texture_dlg->ParseTextures();
        ProjectLoadContext context;
        context.materials = theInterface->texture_dlg;
        context.entities = theInterface->entity_parser;
        std::string error;
        ASSERT_TRUE(LoadProjectFile("Brackenhold\\Projects\\demo.bhp", context, stored, error)) << error;
    }

    // Pixel (x, y) of the back buffer as 0xRRGGBB.
    static uint32_t BackPixel(int x, int y)
    {
        unsigned char r, g, b;
        EXPECT_EQ(gxLockBuffer(BT_BACK), 0);
        gxGetBuffer(uint32_t(x), uint32_t(y), r, g, b);
        EXPECT_EQ(gxUnlockBuffer(), 0);
        return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    }

    // Settings store, machine, archives and LOG of this test alone; the frame makes the controller.
    bh_test::GlobalState globals{bh_test::GlobalState::EMPTY};
    bh_test::TempDir game;
    bh::sw::SwRecordingHost recording;
    FakeFrameHost frame_host;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CTopView> top;
    std::unique_ptr<CFrontView> front;
    std::unique_ptr<CLeftView> left;
    std::unique_ptr<CPerspectiveView> perspective;
    std::unique_ptr<FakeViewWindow> windows[4];
};

}  // namespace shelltest
