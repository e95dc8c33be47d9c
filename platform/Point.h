#pragma once
// CPoint: a point in a view's client pixels (x right, y down), as mouse messages carry it. Two signed 32-bit
// values like Win32's POINT; the shell fills it from its widgets' mouse events.

#include <cstdint>

struct CPoint {
    int32_t x = 0;
    int32_t y = 0;

    CPoint() = default;
    constexpr CPoint(int32_t px, int32_t py) : x(px), y(py) {}
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
};
