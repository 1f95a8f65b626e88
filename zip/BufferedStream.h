// Streams of the zip code that read and write through a 256 KiB buffer, so that reading one byte
// at a time (the local-header scan) stays cheap and a zip reaches its file, and a volume comes
// from its file, in a few large calls rather than many small ones.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "zip/Stream.h"

// The buffering over an abstract random-access file. Writes collect in the buffer and reach
// the file when it is full, before a seek outside the buffer, on Flush and on destruction.
class TBufferStream : public TStream {
public:
    static constexpr std::size_t BufferSize = 256 * 1024;

    TBufferStream();
    ~TBufferStream() override;  // derived classes call Flush in their own destructor

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    // A seek within the buffer's bytes only moves there; one outside it first writes out pending
    // bytes ("Seek error" when that fails). An unknown origin raises "Invalid seek origin (%d)".
    std::uint64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    // Counts bytes not yet written out.
    std::uint64_t Size() override;
    // Writes out pending bytes; false when the file took fewer than all of them.
    bool Flush();
    // The system's reason why the file last refused bytes ("No space left on device"), or
    // empty when it never did or the stream cannot tell.
    const std::string& WriteError() const { return writeError_; }

protected:
    // The file underneath, addressed by absolute offsets.
    virtual std::size_t RawRead(std::uint64_t offset, void* buffer, std::size_t count) = 0;
    virtual std::size_t RawWrite(std::uint64_t offset, const void* buffer, std::size_t count) = 0;
    virtual std::uint64_t RawSize() = 0;
    void SetWriteError(std::string reason) { writeError_ = std::move(reason); }

private:
    std::string writeError_;
    std::unique_ptr<unsigned char[]> buffer_;  // left uninitialised: only what was read or written
    std::uint64_t base_ = 0;                   // file offset of buffer_[0]
    std::size_t pos_ = 0;                      // position inside the buffer
    std::size_t len_ = 0;                      // valid bytes in the buffer
    bool dirty_ = false;  // the buffer holds bytes still to be written at base_
};

// How a file is opened. The share modes are those of Windows; on Linux they have no effect.
enum TFileOpenMode {
    fmOpenReadDenyWrite,  // read an archive, others may not write it meanwhile
    fmOpenReadShared,     // read a source file, others may read and write it
    fmCreate,             // create empty (replacing an existing file), read and write
    fmWriteNew,           // the empty file just made for the purpose, read and write
};

// What tells one state of a file from another: which file it is and its size and times at
// full resolution. Replacing the file (even by one of the same size and last-write time) or
// writing it changes the stamp.
struct TFileStamp {
    std::uint64_t Device = 0;  // st_dev; the volume serial number on Windows
    std::uint64_t FileId = 0;  // st_ino; the file index on Windows
    std::uint64_t Size = 0;
    std::int64_t LastWrite = 0;   // nanoseconds since 1970; FILETIME 100-ns units on Windows
    std::int64_t LastChange = 0;  // st_ctim in nanoseconds (also set by a rename); 0 on Windows

    bool operator==(const TFileStamp&) const = default;
};

class TBufferedFileStream : public TBufferStream {
public:
    // Raises EFOpenError (open modes) or EFCreateError (fmCreate, fmWriteNew) with the path and the
    // system's reason. The open modes take regular files only: a pipe or a device, which could
    // block a read for ever, is refused ("not a regular file") without waiting for it.
    TBufferedFileStream(const std::string& path, TFileOpenMode mode);
    ~TBufferedFileStream() override;
    TBufferedFileStream(const TBufferedFileStream&) = delete;
    TBufferedFileStream& operator=(const TBufferedFileStream&) = delete;

    const std::string& FileName() const { return path_; }
    // Last write of the open file, local time, MS-DOS form (date high, time low).
    std::uint32_t LastWriteDosDateTime() const;
    // The open file's stamp; EInOutError when the system cannot tell it.
    TFileStamp Stamp() const;
    // The file's Unix mode (type and permission bits); 0 on Windows and when unknown.
    std::uint32_t UnixMode() const;

protected:
    std::size_t RawRead(std::uint64_t offset, void* buffer, std::size_t count) override;
    std::size_t RawWrite(std::uint64_t offset, const void* buffer, std::size_t count) override;
    std::uint64_t RawSize() override;

private:
    std::string path_;
    std::intptr_t handle_;  // a file descriptor on Linux, a HANDLE on Windows
};
