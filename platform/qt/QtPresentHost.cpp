/*
 * Forwards the software renderer's window queries and finished pixels to the widget registered
 * under the window id; targets are not owned, so a widget must be unregistered before it dies.
 */
#include "platform/qt/QtPresentHost.h"

namespace bh::qt {

bool QtPresentHost::WindowRect(sw::SwWindowId window, sw::SwRect& rect)
{
    const auto found = targets.find(window);
    if (found == targets.end()) return false;
    rect = found->second->ScreenRect();
    return true;
}

void QtPresentHost::Present(sw::SwWindowId window, const sw::SwRect& rect, const uint8_t* pixels, int32_t pitch)
{
    const auto found = targets.find(window);
    if (found != targets.end()) found->second->Show(rect, pixels, pitch);
}

}  // namespace bh::qt
