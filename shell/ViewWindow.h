#pragma once
// The window a view shows itself in, as the Qt-free shell sees it: its id (the clipper and the present host
// know windows by it), its rectangles in device pixels, mouse capture, cursor and focus. The view widgets
// implement it; tests use a fake with fixed rectangles.

#include "platform/Rect.h"
#include "platform/sw/SwTypes.h"

#include <cstdint>

// Cursor handles: the cursor resource numbers of the editor's cursors (the system wait cursor is
// CURSOR_WAIT). 0 is no cursor.
using HICON = uint32_t;
constexpr HICON CURSOR_PAN = 131;
constexpr HICON CURSOR_ARROW = 132;
constexpr HICON CURSOR_EXTRUDABLE = 163;
constexpr HICON CURSOR_PICK = 178;
constexpr HICON CURSOR_ROTATE = 181;
constexpr HICON CURSOR_SHEAR = 183;
constexpr HICON CURSOR_DECAL = 230;
constexpr HICON CURSOR_TERRAIN = 246;
constexpr HICON CURSOR_WAIT = 32514;

class ViewWindow {
public:
    virtual ~ViewWindow() = default;
    virtual bh::sw::SwWindowId GetWindowId() const = 0;
    // (0, 0, width, height) of the client area.
    virtual RECT GetClientRect() const = 0;
    // The client area's rectangle in screen coordinates: the main window's client area, device pixels.
    virtual RECT GetWindowRect() const = 0;
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    virtual void SetCursor(HICON cursor) = 0;
    virtual void SetFocus() = 0;
};
