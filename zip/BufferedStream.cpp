/*
 * Keeps one window of the file in memory: buffer_[0] stands at file offset base_, len_ bytes are
 * valid, and the caller's position is base_ + pos_, with pos_ never above len_. Read, Write and
 * Seek work inside that window and move it only when no bytes are pending, calling Flush first if
 * there are some. The file class below supplies the raw calls, which take absolute offsets and
 * repeat partial transfers.
 */
#include "zip/BufferedStream.h"

#include <algorithm>
#include <cstring>

#include "platform/Exception.h"
#include "platform/Files.h"
#include "zip/FileHandle.h"

TBufferStream::TBufferStream() : buffer_(new unsigned char[BufferSize]) {}

TBufferStream::~TBufferStream() = default;

bool TBufferStream::Flush() {
    if (!dirty_) return true;
    // A dirty buffer holds only written bytes, because Write starts with an empty one, so all of
    // it goes out. After a short write dirty_ stays set, and the next Flush sends the whole buffer
    // again from base_.
    const std::size_t written = RawWrite(base_, buffer_.get(), len_);
    if (written != len_) return false;
    // The buffer keeps its bytes; they now mirror the file.
    dirty_ = false;
    return true;
}

std::size_t TBufferStream::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        if (pos_ < len_) {
            const std::size_t n = std::min(count - done, len_ - pos_);
            std::memcpy(out + done, buffer_.get() + pos_, n);
            pos_ += n;
            done += n;
            continue;
        }
        // RawRead sees only the file, so pending bytes must get there before the window moves.
        if (!Flush()) break;
        base_ += pos_;
        pos_ = len_ = 0;
        // With 10 KiB left in the buffer, a 300 KiB read copies those and fetches the other 290
        // KiB straight into the caller's memory. pos_ and len_ stay 0, so base_ alone carries the
        // new position.
        if (count - done >= BufferSize) {  // large reads bypass the buffer
            const std::size_t n = RawRead(base_, out + done, count - done);
            base_ += n;
            done += n;
            break;
        }
        len_ = RawRead(base_, buffer_.get(), BufferSize);
        if (len_ == 0) break;
    }
    return done;
}

std::size_t TBufferStream::Write(const void* buffer, std::size_t count) {
    const auto* in = static_cast<const unsigned char*>(buffer);
    // Bytes read ahead are dropped, or Flush would write them back. If 4096 bytes were read at
    // offset 0 and 100 consumed, collecting starts at base_ 100.
    if (!dirty_) {  // start collecting at the current position
        base_ += pos_;
        pos_ = len_ = 0;
    }
    std::size_t done = 0;
    while (done < count) {
        if (pos_ == BufferSize) {
            if (!Flush()) break;
            base_ += pos_;
            pos_ = len_ = 0;
        }
        const std::size_t n = std::min(count - done, BufferSize - pos_);
        std::memcpy(buffer_.get() + pos_, in + done, n);
        pos_ += n;
        // After a seek back, len_ must not shrink: rewriting 30 bytes at the start of 1000 pending
        // ones leaves pos_ 30 and len_ 1000.
        len_ = std::max(len_, pos_);
        dirty_ = true;
        done += n;
    }
    return done;
}

std::uint64_t TBufferStream::Size() {
    const std::uint64_t raw = RawSize();
    // Pending bytes may lie inside the file or run past its end: 300 bytes at base_ 900 make a
    // 1000-byte file count as 1200.
    return dirty_ ? std::max(raw, base_ + len_) : raw;
}

std::uint64_t TBufferStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    const std::uint64_t current = base_ + pos_;
    std::int64_t target;
    switch (origin) {
        case soBeginning:
            target = offset;
            break;
        case soCurrent:
            target = static_cast<std::int64_t>(current) + offset;
            break;
        case soEnd:
            target = static_cast<std::int64_t>(Size()) + offset;
            break;
        default:
            throw EStreamError("Invalid seek origin (" + std::to_string(static_cast<int>(origin)) +
                               ")");
    }
    if (target < 0) throw EStreamError("Seek error");
    const auto to = static_cast<std::uint64_t>(target);
    if (to == current) return current;
    // Within the buffer's bytes (read, or still to be written) it stays valid: moving there saves
    // a re-read, and a header rewritten there reaches the file with the rest in one write.
    if (to >= base_ && to <= base_ + len_) {
        // The offset just past the last valid byte is accepted too: a write there appends, a read
        // there refills.
        pos_ = static_cast<std::size_t>(to - base_);
        return to;
    }
    // Pending bytes belong at the old base_, so they go out before it changes; if that fails, the
    // position is unchanged.
    if (!Flush()) throw EStreamError("Seek error");
    base_ = to;
    pos_ = len_ = 0;
    return to;
}

TBufferedFileStream::TBufferedFileStream(const std::string& path, TFileOpenMode mode)
    : path_(path) {
    bool regular = true;
    handle_ = filehandle::Open(path, mode, regular);
    if (!regular) throw EFOpenError("Cannot open file \"" + path + "\". It is not a regular file");
    // Throwing from the constructor skips this class's destructor, so Close never receives the -1.
    if (handle_ == -1) {
        if (mode == fmCreate || mode == fmWriteNew)
            throw EFCreateError("Cannot create file \"" + path + "\". " + files::LastErrorText());
        throw EFOpenError("Cannot open file \"" + path + "\". " + files::LastErrorText());
    }
}

TBufferedFileStream::~TBufferedFileStream() {
    // Has to come before Close, and here rather than in the base destructor, from which RawWrite
    // can no longer be reached.
    Flush();  // a destructor cannot report; callers that care call Flush themselves
    filehandle::Close(handle_);
}

std::size_t TBufferedFileStream::RawRead(std::uint64_t offset, void* buffer, std::size_t count) {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::int64_t n = filehandle::ReadAt(handle_, offset + done, out + done, count - done);
        // A failing read is an error, not the end of the file, so no entry is cut short by it.
        if (n < 0)
            throw EInOutError("Cannot read file \"" + path_ + "\". " + files::LastErrorText());
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t TBufferedFileStream::RawWrite(std::uint64_t offset, const void* buffer,
                                          std::size_t count) {
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::int64_t n = filehandle::WriteAt(handle_, offset + done, in + done, count - done);
        // Zero ends the loop as well, since repeating it might never finish. The bytes already
        // taken are still counted, which lets Flush notice the shortfall.
        if (n <= 0) {
            SetWriteError(n < 0 ? files::LastErrorText() : "the file took no more bytes");
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::uint64_t TBufferedFileStream::RawSize() { return filehandle::Size(handle_); }

std::uint32_t TBufferedFileStream::LastWriteDosDateTime() const {
    return filehandle::LastWriteDosDateTime(handle_);
}

std::uint32_t TBufferedFileStream::UnixMode() const { return filehandle::UnixMode(handle_); }

TFileStamp TBufferedFileStream::Stamp() const {
    TFileStamp stamp;
    if (!filehandle::Stamp(handle_, stamp))
        throw EInOutError("Cannot read the attributes of file \"" + path_ + "\". " +
                          files::LastErrorText());
    return stamp;
}
