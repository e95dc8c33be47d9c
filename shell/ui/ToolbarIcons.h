#pragma once
// The toolbar button images, drawn at run time as line art in the editor's own style (no outside art).

#include <QIcon>

#include <cstdint>

namespace bh::ui {

// The image of command `command` at `size` x `size` logical pixels for a device pixel ratio.
QIcon ToolbarIcon(uint32_t command, int size, qreal device_pixel_ratio);

}  // namespace bh::ui
