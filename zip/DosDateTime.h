// MS-DOS date and time values (date in the high 16 bits, time in the low 16) as date-times.
#pragma once

#include <chrono>
#include <cstdint>

// A local wall-clock time at one-second resolution.
using TDateTime = std::chrono::local_seconds;

// Month 1-12, a day that exists in that month, hour < 24, minute < 60, seconds/2 < 30.
bool IsValidDosDateTime(std::uint32_t dosDateTime);
// The date-time of a valid value; an invalid one gives the epoch of the MS-DOS calendar's
// predecessor (1899-12-30), so it sorts before every valid one.
TDateTime DosDateTimeToDateTime(std::uint32_t dosDateTime);
// The current local time.
TDateTime NowDateTime();
