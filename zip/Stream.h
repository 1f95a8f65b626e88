// The byte stream the zip records are read from and written to.
#pragma once

#include <cstddef>
#include <cstdint>

enum TSeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
public:
    virtual ~TStream() = default;

    // Reads up to `count` bytes; returns how many arrived (0 at the end of the stream).
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes up to `count` bytes; returns how many were taken.
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
    // Moves the position and returns the new one. A negative target raises EStreamError.
    virtual std::uint64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    virtual std::uint64_t Size() = 0;

    std::uint64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(std::uint64_t position);
    // Read/Write that raise EStreamError ("Stream read error" / "Stream write error") when
    // fewer bytes than asked for could be moved.
    void ReadBuffer(void* buffer, std::size_t count);
    void WriteBuffer(const void* buffer, std::size_t count);
};
