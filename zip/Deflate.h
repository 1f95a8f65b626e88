// TDeflater: compresses one archive entry at a time to raw deflate data (zlib, 32 KiB window),
// sets the entry's effort bits, text mark and method, and falls back to storing an entry of up to
// 200 KiB whose deflate data would not be smaller than the entry itself. Stretches of the entry
// that do not shrink (an archiver's volumes, say) are written as stored blocks without searching.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "zip/ZipRecords.h"

// Delivers up to `count` bytes of the entry; 0 ends it.
using TDeflateReadFn = std::function<std::size_t(void* buffer, std::size_t count)>;
// Takes `count` bytes of the entry's file data; raises on failure.
using TDeflateWriteFn = std::function<void(const void* buffer, std::size_t count)>;

class TDeflater {
public:
    static constexpr std::size_t InputPiece = 32768;
    static constexpr std::size_t OutputBuffer = 1024;
    // The entry is judged in stretches, each ended by a block boundary. A stretch compressed at
    // the level that came out no smaller than its input is followed by StoredStretch bytes in
    // stored blocks, then ProbeBytes at the level again to see whether the data compresses now.
    static constexpr std::uint64_t ProbeBytes = 16 * 1024;
    static constexpr std::uint64_t CompressedStretch = 1024 * 1024;
    static constexpr std::uint64_t StoredStretch = 1024 * 1024;

    // The working memory of one zip operation, at `level` 0 to 9 (outside that range clamped);
    // with `store` every entry is stored unchanged (method 0) and carries no effort bits.
    explicit TDeflater(int level, bool store = false);
    ~TDeflater();
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;

    int Level() const { return level_; }
    // Whether it compresses as one made with `level` and `store` does.
    bool IsFor(int level, bool store) const {
        return level_ == std::clamp(level, 0, 9) && store_ == store;
    }

    // Compresses the bytes `read` delivers, handing the file data to `write`, and returns its
    // size (the bytes given to `write`). Sets the effort bits of GeneralPurposeFlags, marks the
    // entry text or binary when InternalAttributes is 2, and sets CompressionMethod to 0 when
    // it stored the entry. Exceptions from `read` and `write` pass through unchanged.
    std::uint64_t Compress(TZipHeaderInfo& entry, const TDeflateReadFn& read,
                           const TDeflateWriteFn& write);

private:
    void Reset();
    // Runs zlib over the pending input; output goes to `write`, or to finalOutput_ while
    // the entry is held.
    void Deflate(int flush, const TDeflateWriteFn& write, std::uint64_t& written);
    void Emit(std::size_t count, const TDeflateWriteFn& write, std::uint64_t& written);
    // Hands the collected output to `write` and empties it.
    void WriteCollected(const TDeflateWriteFn& write, std::uint64_t& written);
    // Ends the stretch just fed with a block boundary and starts the next one.
    void EndStretch(const TDeflateWriteFn& write, std::uint64_t& written);
    // Switches zlib between stored blocks and the level (with level 0's tuning).
    void UseStoredBlocks(bool store);
    // The bits zlib has produced for the entry so far, buffered ones included.
    std::uint64_t OutputBits();

    int level_;
    bool store_;
    z_stream stream_{};
    unsigned char input_[InputPiece];
    unsigned char output_[OutputBuffer];
    // While the entry is short enough to be stored, its input is kept and so is all the output
    // zlib makes for it. Both buffers keep their capacity from entry to entry.
    bool holding_ = false;
    std::string heldInput_;
    std::string finalOutput_;
    // The stretch being fed: stored blocks or the level, its length and how much of it is
    // still to come, and OutputBits() at its start. emitted_ counts every byte zlib produced.
    bool storing_ = false;
    std::uint64_t stretchLength_ = 0;
    std::uint64_t stretchLeft_ = 0;
    std::uint64_t stretchStartBits_ = 0;
    std::uint64_t emitted_ = 0;
};
