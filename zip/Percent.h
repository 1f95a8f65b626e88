// The progress figures of a zip operation: a share as a whole percentage.
#pragma once

#include <cstdint>

// done × 100 ÷ total rounded to the nearest integer, halves to the even neighbour, never
// above 100; 0 when total is 0.
inline int RoundedPercent(std::uint64_t done, std::uint64_t total) {
    if (total == 0) return 0;
    if (done >= total) return 100;
    const std::uint64_t scaled = done * 100;  // done < total, and totals stay far below 2^57
    std::uint64_t percent = scaled / total;
    const std::uint64_t twice = 2 * (scaled % total);
    if (twice > total || (twice == total && percent % 2 == 1)) ++percent;
    return static_cast<int>(percent);
}
