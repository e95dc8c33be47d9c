#pragma once
// Fixed-width names for the system's integer types. The original's "unsigned long", DWORD and u32 are
// 32 bits; long is 64 bits on Linux, so nothing here or above may use long for a stored or hashed value.

#include <cstdint>

using DWORD = uint32_t;
using WORD = uint16_t;
using BYTE = uint8_t;
using u32 = uint32_t;
using u16 = uint16_t;
using u8 = uint8_t;
using i32 = int32_t;

// The "none" value of object ids, texture handles and renderer switches.
constexpr uint32_t BH_NONE = 0xFFFFFFFFu;
