/*
 * Builds exact transfers and absolute positioning on the virtual Read, Write and Seek; when a
 * transfer falls short, some bytes may already have moved.
 */
#include "zip/Stream.h"

#include "platform/Exception.h"

void TStream::SetPosition(std::uint64_t position) {
    Seek(static_cast<std::int64_t>(position), soBeginning);
}

void TStream::ReadBuffer(void* buffer, std::size_t count) {
    if (count != 0 && Read(buffer, count) != count) throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EStreamError("Stream write error");
}
