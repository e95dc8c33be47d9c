/*
 * Looks window rectangles up in a map and appends a tightly packed copy of each presented image,
 * independent of the caller's buffer.
 */
#include "platform/sw/SwRecordingHost.h"

#include <cstring>

namespace bh::sw {

bool SwRecordingHost::WindowRect(SwWindowId window, SwRect& rect)
{
    auto found = windows.find(window);
    if (found == windows.end()) return false;
    rect = found->second;
    return true;
}

void SwRecordingHost::Present(SwWindowId window, const SwRect& rect, const uint8_t* pixels, int32_t pitch)
{
    Presented shown{window, rect, {}};
    int32_t w = rect.right - rect.left;
    int32_t h = rect.bottom - rect.top;
    // An empty or inverted rectangle is still recorded, without pixels; a negative size would
    // become huge as size_t.
    if (w > 0 && h > 0) {
        shown.pixels.resize(size_t(w) * size_t(h));
        // pixels addresses the rectangle's own first row; pitch counts bytes and may be negative.
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(&shown.pixels[size_t(y) * size_t(w)], pixels + ptrdiff_t(y) * pitch, size_t(w) * 4);
    }
    presents.push_back(std::move(shown));
}

}  // namespace bh::sw
