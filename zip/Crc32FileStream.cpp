#include "zip/Crc32FileStream.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "zip/Crc32.h"

namespace {

// A raw CRC (no pre- and post-conditioning) carried on through `count` zero bytes. zlib takes
// the count as z_off_t, which is 32 bits on Windows, hence the pieces.
std::uint32_t CarriedThroughZeros(std::uint32_t raw, std::uint64_t count) {
    while (count > 0) {
        const auto piece = std::min<std::uint64_t>(count, 1u << 30);
        raw = static_cast<std::uint32_t>(crc32_combine(raw, 0, static_cast<z_off_t>(piece)));
        count -= piece;
    }
    return raw;
}

}  // namespace

TCrc32FileStream::TCrc32FileStream(const std::string& path, TFileOpenMode mode, std::uint32_t& crc)
    : TBufferedFileStream(path, mode), crc_(crc) {
    crc_ = 0;
}

TCrc32FileStream::~TCrc32FileStream() {
    Flush();  // the base destructor's Flush would no longer reach RawWrite here
}

std::size_t TCrc32FileStream::RawWrite(std::uint64_t offset, const void* buffer,
                                       std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    // The bytes about to be replaced, while the file still holds them.
    const std::size_t replaced =
        offset >= length_
            ? 0
            : static_cast<std::size_t>(std::min<std::uint64_t>(count, length_ - offset));
    std::vector<unsigned char> before(replaced);
    if (replaced > 0 && RawRead(offset, before.data(), replaced) != replaced) return 0;

    const std::size_t written = TBufferedFileStream::RawWrite(offset, buffer, count);
    const std::size_t kept = std::min(written, replaced);
    if (kept > 0) {
        // CRC-32 is affine in the message: the CRCs of two messages of one length differ by the
        // raw CRC of their difference. For the replaced run that is crc32(before) ^
        // crc32(after); the bytes after the run carry it on as zeros would.
        const std::uint32_t change =
            Crc32Update(0, before.data(), kept) ^ Crc32Update(0, bytes, kept);
        crc_ ^= CarriedThroughZeros(change, length_ - offset - kept);
    }
    if (written > replaced) Append(offset + replaced, bytes + replaced, written - replaced);
    return written;
}

void TCrc32FileStream::Append(std::uint64_t offset, const unsigned char* bytes, std::size_t count) {
    static const unsigned char zeros[4096] = {};
    while (length_ < offset) {
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(offset - length_, sizeof zeros));
        crc_ = Crc32Update(crc_, zeros, n);
        length_ += n;
    }
    crc_ = Crc32Update(crc_, bytes, count);
    length_ += count;
}

std::uint32_t Crc32OfFile(const std::string& path) {
    TBufferedFileStream file(path, fmOpenReadShared);
    std::vector<unsigned char> block(256 * 1024);
    std::uint32_t crc = 0;
    while (const std::size_t n = file.Read(block.data(), block.size()))
        crc = Crc32Update(crc, block.data(), n);
    return crc;
}
