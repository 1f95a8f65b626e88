/*
 * Pads only 0 to 9; negative numbers keep their plain text.
 */
#include "release/DiskNumber.h"

std::string formatDiskNumber(int number) {
    return (number >= 0 && number < 10 ? "0" : "") + std::to_string(number);
}
