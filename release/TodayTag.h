// The "date" tag's value, as both front ends set it when a release starts.
#pragma once

#include <string>

// Today, in local time, as MM/DD/YY with `separator` (the system's short date format's) between
// the fields.
std::string TodayTagText(const std::string& separator);
