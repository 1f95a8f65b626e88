// The two-digit number of a disk, as zip names, the "disks" tag and the file_id.diz carry it.
#pragma once

#include <string>

// The decimal text with a leading "0" below 10 and no upper limit: 1 gives "01", 100 "100".
std::string formatDiskNumber(int number);
