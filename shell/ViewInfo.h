#pragma once
// VIEWINFO: the navigation record of one view. The orthographic views use the pan offset and zoom, the
// perspective view its camera; both rectangles are refreshed from the view's window before each use.
// Projects store it as a 72-byte record in this field order.

#include "foundation/SpecialMath.h"
#include "platform/Point.h"
#include "platform/Rect.h"

#include <cstdint>

struct VIEWINFO {
    CPoint view_position;  // pixel offset of the view's left-top corner from the world origin
    int32_t zoom_in = 1;   // one world unit is zoom_in / zoom_out pixels; one of the two is 1
    int32_t zoom_out = 1;
    _D3DVECTOR camera_position = {0.0f, 0.0f, 0.0f};
    _D3DVECTOR camera_rotation = {0.0f, 0.0f, 0.0f};  // x pitch, y yaw (radians); z unused
    RECT client_rect;                                 // (0, 0, width, height)
    RECT window_rect;  // the view's rectangle on the screen (the main window's client area), device pixels
};
