/*
 * Keeps the window id that a clipper is bound to; a refused or failed SetHWnd leaves the earlier
 * binding in place.
 */
#include "platform/sw/SwClipper.h"

#include "platform/sw/SwSystem.h"

namespace bh::sw {

int SwClipper::SetHWnd(uint32_t flags, SwWindowId new_window)
{
    if (flags != 0) return SW_E_INVALID;
    if (SwSystem::Get().ShouldFail(SwStep::CLIPPER_SET_WINDOW)) return SW_E_FAIL;
    window = new_window;
    return SW_OK;
}

int SwClipper::GetHWnd(SwWindowId* out) const
{
    if (!out) return SW_E_INVALID;
    *out = window;
    return SW_OK;
}

}  // namespace bh::sw
