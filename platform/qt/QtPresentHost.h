#pragma once
// The present host of the editor: a presented rectangle of the screen is copied into the view widget that
// owns the window id, pixel for pixel (device pixels, no scaling), and that widget repaints.

#include "platform/sw/SwPresentHost.h"

#include <map>

namespace bh::qt {

// A widget that shows its part of the screen.
class PresentTarget {
public:
    virtual ~PresentTarget() = default;
    // The widget's rectangle on the screen (the main window's client area), device pixels.
    virtual sw::SwRect ScreenRect() const = 0;
    // `rect` (screen pixels, inside ScreenRect) changed: its pixels in X8R8G8B8 rows `pitch` bytes apart.
    virtual void Show(const sw::SwRect& rect, const uint8_t* pixels, int32_t pitch) = 0;
};

class QtPresentHost : public sw::SwPresentHost {
public:
    void Register(sw::SwWindowId window, PresentTarget* target) { targets[window] = target; }
    void Unregister(sw::SwWindowId window) { targets.erase(window); }

    bool WindowRect(sw::SwWindowId window, sw::SwRect& rect) override;
    void Present(sw::SwWindowId window, const sw::SwRect& rect, const uint8_t* pixels, int32_t pitch) override;

private:
    std::map<sw::SwWindowId, PresentTarget*> targets;
};

}  // namespace bh::qt
