// The animation clock of movie playback.

#include "shell/Interface.h"

#include "renderer/gx.h"

void CInterface::ProcessAnimation()
{
    if (!playing) return;
    const uint32_t now = gxvTickCount();
    anim_time += float(uint32_t(now - last_tick)) * 0.001f;
    last_tick = now;
}
