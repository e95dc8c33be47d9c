/*
 * Moves Unix time to the 1601 epoch before scaling, so second 1 becomes 11644473601 * 10000000
 * ticks.
 */
#include "platform/FileTime.h"

namespace bh {

FileTime FileTimeFromUnix(int64_t seconds, int64_t nanoseconds)
{
    constexpr int64_t SECONDS_1601_TO_1970 = 11644473600;
    constexpr int64_t TICKS_PER_SECOND = 10000000;
    // Past this check the sum cannot be negative, so the unsigned cast keeps its value.
    if (seconds < -SECONDS_1601_TO_1970) return FileTime{};
    uint64_t ticks = uint64_t(seconds + SECONDS_1601_TO_1970) * TICKS_PER_SECOND + uint64_t(nanoseconds / 100);
    return FileTime{uint32_t(ticks), uint32_t(ticks >> 32)};
}

}  // namespace bh
