// The zip library's one CRC-32 (the zip polynomial, as zlib's crc32 computes it). The build
// picks the fastest implementation it finds: libdeflate's when it is there, zlib's otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 of `size` more bytes after those whose CRC is `crc` (0 before the first byte).
std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size);
