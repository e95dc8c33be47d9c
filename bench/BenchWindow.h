#pragma once
// A view window of the benches: a fixed place on the screen and no input, so the controller draws into it as
// into a view of the main window.

#include "shell/ViewWindow.h"

class BenchWindow : public ViewWindow {
public:
    BenchWindow(bh::sw::SwWindowId window_id, RECT r) : id(window_id), screen(r) {}
    bh::sw::SwWindowId GetWindowId() const override { return id; }
    RECT GetClientRect() const override { return RECT{0, 0, screen.Width(), screen.Height()}; }
    RECT GetWindowRect() const override { return screen; }
    void SetCapture() override {}
    void ReleaseCapture() override {}
    void SetCursor(HICON) override {}
    void SetFocus() override {}
    bh::sw::SwWindowId id;
    RECT screen;
};
