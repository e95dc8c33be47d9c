/*
 * Keeps one flag per virtual key in a process-wide table shared by the setters and the query.
 */
#include "platform/KeyState.h"

#include <array>
#include <cstddef>

namespace {
std::array<bool, 256> keys_down{};
}

namespace bh {

void SetKeyDown(int vk, bool down)
{
    if (vk >= 0 && vk < 256) keys_down[size_t(vk)] = down;
}

void ReleaseAllKeys()
{
    keys_down.fill(false);
}

}  // namespace bh

int16_t GetAsyncKeyState(int vk)
{
    if (vk < 0 || vk >= 256) return 0;
    // Only the top bit is set, so a held key reads as a negative number.
    return keys_down[size_t(vk)] ? int16_t(0x8000) : int16_t(0);
}
