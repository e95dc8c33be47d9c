#pragma once
// A file time as the system stores and compares it: 100-nanosecond intervals since 1601-01-01 UTC, in two
// 32-bit words. Caches key entries by it, so it must be the same value on every read of an unchanged file.

#include <cstdint>

namespace bh {

struct FileTime {
    uint32_t low = 0;
    uint32_t high = 0;

    uint64_t Value() const { return (uint64_t(high) << 32) | low; }
    friend bool operator==(const FileTime& a, const FileTime& b) { return a.low == b.low && a.high == b.high; }
};

// Seconds and nanoseconds since 1970 (as stat reports them) as a file time; times before 1601 give 0.
FileTime FileTimeFromUnix(int64_t seconds, int64_t nanoseconds);

}  // namespace bh
