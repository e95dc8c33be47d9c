#pragma once
// A present host for headless runs and tests: knows the window rectangles it is told and keeps a copy of
// every presented rectangle.

#include "platform/sw/SwPresentHost.h"

#include <cstdint>
#include <map>
#include <vector>

namespace bh::sw {

class SwRecordingHost : public SwPresentHost {
public:
    struct Presented {
        SwWindowId window;
        SwRect rect;
        std::vector<uint32_t> pixels;  // rect's pixels, rows top-down, no padding (0xXXRRGGBB)
    };

    void SetWindowRect(SwWindowId window, const SwRect& rect) { windows[window] = rect; }
    bool WindowRect(SwWindowId window, SwRect& rect) override;
    void Present(SwWindowId window, const SwRect& rect, const uint8_t* pixels, int32_t pitch) override;

    const std::vector<Presented>& Presents() const { return presents; }
    void Clear() { presents.clear(); }

private:
    std::map<SwWindowId, SwRect> windows;
    std::vector<Presented> presents;
};

}  // namespace bh::sw
