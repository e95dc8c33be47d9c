/*
 * Translates Qt's key, mouse and cursor values into the numbers the Qt-free code works with.
 * TrackKey sends each event that is not an auto-repeat through VirtualKey and records the result
 * in the shared key state, while the other functions are lookups that keep nothing.
 */
#include "platform/qt/QtKeys.h"

#include <QKeyEvent>

#include "platform/KeyState.h"

namespace bh::qt {

int VirtualKey(const QKeyEvent& event)
{
    const int key = event.key();
    // Must come before the plain digit test, because Qt uses the same key codes for both rows:
    // keypad 5 gives 0x65 here, and would otherwise give '5' (0x35).
    if ((event.modifiers() & Qt::KeypadModifier) && key >= Qt::Key_0 && key <= Qt::Key_9)
        return 0x60 + (key - Qt::Key_0);
    switch (key) {
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
            return VK_MENU;
        case Qt::Key_Space:
            return VK_SPACE;
        default:
            break;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
    // F5, for example, gives 0x70 + 4 = 0x74.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 0x70 + (key - Qt::Key_F1);
    // The key left of 1: grave accent, with Shift a tilde (a US layout).
    if (key == Qt::Key_QuoteLeft || key == Qt::Key_AsciiTilde) return 0xC0;
    return -1;
}

uint32_t MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    uint32_t flags = 0;
    if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
}

void TrackKey(const QKeyEvent& event, bool down)
{
    // A held key sends repeated events, which would otherwise show up as extra presses and
    // releases.
    if (event.isAutoRepeat()) return;
    const int vk = VirtualKey(event);
    if (vk >= 0) SetKeyDown(vk, down);
    // X11 names the right Shift key apart (XK_Shift_R); elsewhere a Shift counts as the left one.
    constexpr quint32 XK_SHIFT_R = 0xFFE2;
    // A Shift key is recorded twice, as VK_SHIFT above and here under its side, so callers can ask
    // for either.
    if (vk == VK_SHIFT) SetKeyDown(event.nativeVirtualKey() == XK_SHIFT_R ? VK_RSHIFT : VK_LSHIFT, down);
}

QCursor CursorOf(HICON cursor)
{
    switch (cursor) {
        case CURSOR_PAN:
            return QCursor(Qt::ClosedHandCursor);
        case CURSOR_EXTRUDABLE:
            return QCursor(Qt::CrossCursor);
        case CURSOR_PICK:
            return QCursor(Qt::PointingHandCursor);
        case CURSOR_ROTATE:
            return QCursor(Qt::SizeAllCursor);
        case CURSOR_SHEAR:
            return QCursor(Qt::SizeBDiagCursor);
        case CURSOR_DECAL:
            return QCursor(Qt::CrossCursor);
        case CURSOR_TERRAIN:
            return QCursor(Qt::CrossCursor);
        case CURSOR_WAIT:
            return QCursor(Qt::WaitCursor);
        // Handle 0 hides the pointer, while an unknown handle shows the arrow.
        case 0:
            return QCursor(Qt::BlankCursor);
        default:
            return QCursor(Qt::ArrowCursor);
    }
}

}  // namespace bh::qt
