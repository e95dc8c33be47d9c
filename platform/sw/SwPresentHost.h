#pragma once
// Where finished pixels go. A blit or flip to the primary surface copies the pixels into the primary
// surface's memory (the "screen") and then tells the installed host which rectangle of which window
// changed. In the editor the host is the Qt view widget layer; headless and in tests it is a
// SwRecordingHost (or none: the pixels then only land in the primary surface).

#include "platform/sw/SwTypes.h"

#include <cstdint>

namespace bh::sw {

class SwPresentHost {
public:
    virtual ~SwPresentHost() = default;

    // The window's rectangle in screen (primary-surface) pixels; false when the host does not know the
    // window, in which case a clipped blit is confined to the primary surface alone.
    virtual bool WindowRect(SwWindowId window, SwRect& rect) = 0;

    // `rect` of the screen changed for `window` (0 when no clipper names a window, e.g. a flip). `pixels`
    // points at the rectangle's top-left pixel in X8R8G8B8 (0xXXRRGGBB little-endian 32-bit), `pitch` bytes
    // from row to row; valid only during the call.
    virtual void Present(SwWindowId window, const SwRect& rect, const uint8_t* pixels, int32_t pitch) = 0;
};

}  // namespace bh::sw
