#include "zip/Deflate.h"

#include <algorithm>

#include "platform/Exception.h"

namespace {

constexpr int WindowBits = -15;  // raw deflate, 32 KiB window
constexpr int MemLevel = 9;      // zlib then ends a block after 32,767 symbols
// Effort bits of the flag word.
constexpr std::uint16_t gpFastest = 0x0004;
constexpr std::uint16_t gpMaximum = 0x0002;
// An entry up to this size is held in memory, with its deflate data, until its end, and stored
// when they come out no smaller. Beyond it the data go out as they are made. (A single block
// holds at most 32,767 symbols of at most 48 bits each plus its code tables, well under this
// bound, so a longer entry never is one block as large as its input.)
constexpr std::size_t StoreBound = 200 * 1024;
// The text mark looks at this much of the entry's beginning.
constexpr std::size_t MarkBytes = 32768;

[[noreturn]] void Fail(const z_stream& stream, int code) {
    throw EAssertionFailed(std::string("Deflate failed: ") +
                           (stream.msg ? stream.msg : "zlib error " + std::to_string(code)));
}

// zlib's level for the entry's level: level 0 runs on level 1 with other tuning.
int ZlibLevel(int level) { return level == 0 ? 1 : level; }

}  // namespace

TDeflater::TDeflater(int level, bool store) : level_(std::clamp(level, 0, 9)), store_(store) {
    // Level 0 is level 1's greedy matcher with every tuning value 0 (see UseStoredBlocks).
    const int code = deflateInit2(&stream_, ZlibLevel(level_), Z_DEFLATED, WindowBits, MemLevel,
                                  Z_DEFAULT_STRATEGY);
    if (code != Z_OK) Fail(stream_, code);
}

TDeflater::~TDeflater() { deflateEnd(&stream_); }

void TDeflater::Reset() {
    const int code = deflateReset(&stream_);
    if (code != Z_OK) Fail(stream_, code);
    // deflateReset keeps zlib's level and restores that level's own tuning row, so the entry
    // starts at the chosen level and level 0's tuning is set again every time.
    UseStoredBlocks(false);
    stream_.next_out = output_;
    stream_.avail_out = OutputBuffer;
    emitted_ = 0;
    stretchLength_ = stretchLeft_ = ProbeBytes;
    stretchStartBits_ = 0;
}

void TDeflater::UseStoredBlocks(bool store) {
    // Called at a block boundary (a reset or a Z_BLOCK flush): deflateParams has nothing to flush.
    int code = deflateParams(&stream_, store ? 0 : ZlibLevel(level_), Z_DEFAULT_STRATEGY);
    if (code == Z_OK && !store && level_ == 0) code = deflateTune(&stream_, 0, 0, 0, 0);
    if (code != Z_OK) Fail(stream_, code);
    storing_ = store;
}

std::uint64_t TDeflater::OutputBits() {
    unsigned pending = 0;
    int bits = 0;
    const int code = deflatePending(&stream_, &pending, &bits);
    if (code != Z_OK) Fail(stream_, code);
    return (emitted_ + (OutputBuffer - stream_.avail_out) + pending) * 8 + bits;
}

void TDeflater::EndStretch(const TDeflateWriteFn& write, std::uint64_t& written) {
    Deflate(Z_BLOCK, write, written);
    if (storing_) {
        UseStoredBlocks(false);
        stretchLength_ = ProbeBytes;
    } else {
        const bool shrank = OutputBits() - stretchStartBits_ < stretchLength_ * 8;
        if (!shrank) UseStoredBlocks(true);
        stretchLength_ = shrank ? CompressedStretch : StoredStretch;
    }
    stretchLeft_ = stretchLength_;
    stretchStartBits_ = OutputBits();
}

void TDeflater::Emit(std::size_t count, const TDeflateWriteFn& write, std::uint64_t& written) {
    emitted_ += count;
    if (count != 0) {
        if (holding_) {
            finalOutput_.append(reinterpret_cast<const char*>(output_), count);
        } else {
            write(output_, count);
            written += count;
        }
    }
    stream_.next_out = output_;
    stream_.avail_out = OutputBuffer;
}

void TDeflater::Deflate(int flush, const TDeflateWriteFn& write, std::uint64_t& written) {
    for (;;) {
        const int code = deflate(&stream_, flush);
        if (code != Z_OK && code != Z_BUF_ERROR && code != Z_STREAM_END) Fail(stream_, code);
        if (stream_.avail_out == 0) {
            Emit(OutputBuffer, write, written);
            continue;  // zlib may hold more
        }
        if (flush == Z_FINISH ? code == Z_STREAM_END : stream_.avail_in == 0) return;
    }
}

void TDeflater::WriteCollected(const TDeflateWriteFn& write, std::uint64_t& written) {
    for (std::size_t at = 0; at < finalOutput_.size(); at += OutputBuffer) {
        const std::size_t n = std::min(OutputBuffer, finalOutput_.size() - at);
        write(finalOutput_.data() + at, n);
        written += n;
    }
    finalOutput_.clear();
}

std::uint64_t TDeflater::Compress(TZipHeaderInfo& entry, const TDeflateReadFn& read,
                                  const TDeflateWriteFn& write) {
    const bool mark = entry.InternalAttributes == 2;
    std::size_t marked = 0, plain = 0, binary = 0;
    const auto count = [&](std::size_t got) {
        if (!mark) return;
        // Counted without a branch on each byte, which random bytes would mispredict half the
        // time.
        const std::size_t n = std::min(got, MarkBytes - marked);
        std::size_t high = 0;
        for (std::size_t i = 0; i < n; ++i) high += input_[i] <= 6 || input_[i] >= 128;
        binary += high;
        plain += n - high;
        marked += n;
    };
    std::uint64_t written = 0;
    if (store_) {
        for (std::size_t got; (got = read(input_, InputPiece)) != 0; written += got) {
            count(got);
            write(input_, got);
        }
        if (mark) entry.InternalAttributes = binary > plain / 4 ? 0 : 1;
        entry.CompressionMethod = 0;
        return written;
    }

    Reset();
    if (level_ <= 2) entry.GeneralPurposeFlags |= gpFastest;
    if (level_ >= 8) entry.GeneralPurposeFlags |= gpMaximum;
    holding_ = true;
    heldInput_.clear();
    finalOutput_.clear();

    // zlib is given whole pieces however `read` delivers the bytes: its stored blocks follow
    // the pieces it is fed, and the output must follow the entry alone.
    bool ended = false;
    for (;;) {
        std::size_t got = 0;
        while (!ended && got < InputPiece) {
            const std::size_t n = read(input_ + got, InputPiece - got);
            ended = n == 0;
            got += n;
        }
        if (got == 0) break;
        count(got);
        if (holding_) {
            if (heldInput_.size() + got > StoreBound) {
                // Too long to be stored: what zlib made so far goes out, and the rest as it comes.
                holding_ = false;
                heldInput_.clear();
                WriteCollected(write, written);
            } else {
                heldInput_.append(reinterpret_cast<const char*>(input_), got);
            }
        }
        // A stretch is judged once more input follows it, so that an entry ending with its
        // stretch is not given a needless block boundary.
        for (std::size_t at = 0; at < got;) {
            if (stretchLeft_ == 0) EndStretch(write, written);
            const auto n =
                static_cast<std::size_t>(std::min<std::uint64_t>(got - at, stretchLeft_));
            stream_.next_in = input_ + at;
            stream_.avail_in = static_cast<uInt>(n);
            Deflate(Z_NO_FLUSH, write, written);
            at += n;
            stretchLeft_ -= n;
        }
    }
    if (mark) entry.InternalAttributes = binary > plain / 4 ? 0 : 1;

    Deflate(Z_FINISH, write, written);
    Emit(OutputBuffer - stream_.avail_out, write, written);
    if (!holding_) return written;
    holding_ = false;

    // The entry was held whole: it is stored when its deflate data are no smaller.
    if (heldInput_.size() <= finalOutput_.size()) {
        entry.CompressionMethod = 0;
        if (!heldInput_.empty()) write(heldInput_.data(), heldInput_.size());
        return heldInput_.size();
    }
    WriteCollected(write, written);
    return written;
}
