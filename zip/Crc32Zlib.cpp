/*
 * Carries the CRC on through zlib in pieces of at most 1 GiB, which fit uInt; size 0 returns crc
 * unchanged.
 */
#include <zlib.h>

#include <algorithm>

#include "zip/Crc32.h"

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const Bytef*>(data);
    while (size > 0) {  // zlib counts in uInt
        const auto piece = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        crc = static_cast<std::uint32_t>(crc32(crc, bytes, piece));
        bytes += piece;
        size -= piece;
    }
    return crc;
}
