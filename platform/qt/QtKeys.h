#pragma once
// Qt keys and mouse state in the numbers of the Qt-free code: virtual keys for the key state, mouse flags
// for the views' handlers, and the cursor of a cursor handle.

#include <QCursor>
#include <Qt>

#include "shell/ViewWindow.h"

#include <cstdint>

class QKeyEvent;

namespace bh::qt {

// The virtual key of a key event (keypad digits as VK_NUMPAD0..9, F1..F12 as 0x70..0x7B, the grave-accent
// key as 0xC0), or -1.
int VirtualKey(const QKeyEvent& event);
// MK_* flags of the buttons held and the keyboard modifiers.
uint32_t MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
// Records presses and releases in the key state.
void TrackKey(const QKeyEvent& event, bool down);
QCursor CursorOf(HICON cursor);

}  // namespace bh::qt
