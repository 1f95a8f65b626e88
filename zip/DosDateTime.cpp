/*
 * Unpacks a 32-bit MS-DOS value into calendar fields, checks them and builds a local date-time.
 * The current time goes through the same composing step, so both kinds of value can be compared
 * directly.
 */
#include "zip/DosDateTime.h"

#include <ctime>

#include "platform/Files.h"

using namespace std::chrono;

namespace {

struct TDosFields {
    int year, month, day, hour, minute, second;
};

// Only shifts and masks, with no range check. A time word of 0x63C5 gives hour 12, minute 30 and
// second 5 * 2 = 10.
TDosFields Split(std::uint32_t v) {
    const unsigned date = v >> 16, time = v & 0xFFFF;
    return {static_cast<int>(1980 + (date >> 9)), static_cast<int>((date >> 5) & 15),
            static_cast<int>(date & 31),          static_cast<int>(time >> 11),
            static_cast<int>((time >> 5) & 63),   static_cast<int>((time & 31) * 2)};
}

TDateTime Compose(int y, int m, int d, int hh, int mm, int ss) {
    const local_days day{year{y} / month{static_cast<unsigned>(m)} / static_cast<unsigned>(d)};
    return day + hours{hh} + minutes{mm} + seconds{ss};
}

}  // namespace

bool IsValidDosDateTime(std::uint32_t dosDateTime) {
    const TDosFields f = Split(dosDateTime);
    // The bit fields are wider than the clock: seconds are stored halved in five bits, so 30 and
    // 31 would give 60 and 62.
    if (f.hour > 23 || f.minute > 59 || f.second > 59) return false;
    return year_month_day{year{f.year}, month{static_cast<unsigned>(f.month)},
                          day{static_cast<unsigned>(f.day)}}
        .ok();
}

TDateTime DosDateTimeToDateTime(std::uint32_t dosDateTime) {
    // A value of 0 ends here too, since its month and day are both 0.
    if (!IsValidDosDateTime(dosDateTime)) return Compose(1899, 12, 30, 0, 0, 0);
    const TDosFields f = Split(dosDateTime);
    return Compose(f.year, f.month, f.day, f.hour, f.minute, f.second);
}

TDateTime NowDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    files::LocalTime(now, local);
    return Compose(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                   local.tm_min, local.tm_sec);
}
