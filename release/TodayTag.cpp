/*
 * Formats the current local date as three two-digit numbers.
 */
#include "release/TodayTag.h"

#include <ctime>

#include "platform/Files.h"

std::string TodayTagText(const std::string& separator) {
    std::tm local{};
    files::LocalTime(std::time(nullptr), local);
    auto two = [](int n) {
        // tm_year counts from 1900, so 124 becomes 24.
        n %= 100;
        return std::string{char('0' + n / 10), char('0' + n % 10)};
    };
    return two(local.tm_mon + 1) + separator + two(local.tm_mday) + separator + two(local.tm_year);
}
