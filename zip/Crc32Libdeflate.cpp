/*
 * Carries the CRC on in a single libdeflate call, whatever the size.
 */
#include <libdeflate.h>

#include "zip/Crc32.h"

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
    return libdeflate_crc32(crc, data, size);
}
