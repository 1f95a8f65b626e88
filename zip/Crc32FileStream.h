// TCrc32FileStream: a file stream that keeps the CRC-32 of the file's bytes as it writes them,
// so that a caller can list a zip's CRC (in an SFV file) without reading the zip again.
#pragma once

#include <cstdint>
#include <string>

#include "zip/BufferedStream.h"

class TCrc32FileStream : public TBufferedFileStream {
public:
    // Opens the file for writing in `mode` (fmCreate or fmWriteNew). `crc` is kept equal to the
    // CRC-32 of the bytes the file
    // holds, as far as they have been written out (Flush); it must outlive the stream, so the
    // caller still has the value after the writer has closed the stream.
    TCrc32FileStream(const std::string& path, TFileOpenMode mode, std::uint32_t& crc);
    ~TCrc32FileStream() override;

protected:
    std::size_t RawWrite(std::uint64_t offset, const void* buffer, std::size_t count) override;

private:
    // Takes bytes that land beyond the CRC's end, after zeros for any gap (a gap in a file
    // reads as zeros).
    void Append(std::uint64_t offset, const unsigned char* bytes, std::size_t count);

    std::uint32_t& crc_;
    std::uint64_t length_ = 0;  // bytes the CRC covers, from the start of the file
};

// The CRC-32 of an existing file, read front to back in large blocks. Raises EFOpenError when
// the file cannot be opened and EInOutError when it cannot be read.
std::uint32_t Crc32OfFile(const std::string& path);
