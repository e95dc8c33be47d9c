#pragma once
// A clipper bound to a window: a blit to a primary surface that carries it is confined to the window's
// rectangle (as the present host reports it) and the present host is told which window changed.

#include "platform/sw/SwObject.h"
#include "platform/sw/SwTypes.h"

#include <cstdint>

namespace bh::sw {

class SwClipper : public SwObject {
public:
    // Binds the clipper to `window` (0 unbinds). `flags` must be 0. SW_E_INVALID for other flags;
    // SW_E_FAIL when the step is made to fail.
    int SetHWnd(uint32_t flags, SwWindowId window);
    int GetHWnd(SwWindowId* window) const;
    SwWindowId Window() const { return window; }

private:
    friend class SwDirectDraw;
    SwClipper() = default;

    SwWindowId window = 0;
};

}  // namespace bh::sw
