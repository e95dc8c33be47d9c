#pragma once
// Key state as the asynchronous key-state query reports it: the window layer records presses and releases
// by virtual key number; tests set keys directly. Qt-free.

#include <cstdint>

constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;  // Alt
constexpr int VK_SPACE = 0x20;
constexpr int VK_LSHIFT = 0xA0;  // the left and right Shift keys on their own
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_NUMPAD2 = 0x62;
constexpr int VK_NUMPAD4 = 0x64;
constexpr int VK_NUMPAD6 = 0x66;
constexpr int VK_NUMPAD8 = 0x68;

// Mouse message flags.
constexpr uint32_t MK_LBUTTON = 0x1;
constexpr uint32_t MK_RBUTTON = 0x2;
constexpr uint32_t MK_SHIFT = 0x4;
constexpr uint32_t MK_CONTROL = 0x8;
constexpr uint32_t MK_MBUTTON = 0x10;

namespace bh {
// Records that key `vk` (0..255) went down or up; other numbers are ignored.
void SetKeyDown(int vk, bool down);
// Releases every key (a window that loses the focus no longer sees the releases).
void ReleaseAllKeys();
}  // namespace bh

// 0x8000 while key `vk` is down, else 0 (0 for numbers outside 0..255).
int16_t GetAsyncKeyState(int vk);
