// Testing one archive as a downloader does: every entry decompressed and its CRC-32 and size
// compared with the directory, each local header compared with its central record (name, method,
// CRC-32, sizes), the end record's count with the records of the directory, and the CRC-32 of
// the archive file itself taken on the way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TZipProblem {
    std::string entry;  // the entry's name; empty for a problem of the archive as a whole
    std::string message;
};

struct TZipTestResult {
    std::vector<TZipProblem> problems;  // in archive order; empty when the archive is sound
    // The CRC-32 of the whole file, when the file could be read to its end.
    std::optional<std::uint32_t> fileCrc32;
    // The decompressed bytes of the entry asked for by name, when the archive holds it.
    std::optional<std::string> keptEntry;
};

// Tests the archive at `path`. `keepEntry`, when not empty, names an entry (compared without
// regard to case) whose decompressed bytes the result keeps. Never throws for a damaged or
// unreadable archive: that is a problem of the result. Safe to call from several threads at
// once for different archives; it lets no window messages be handled.
TZipTestResult TestZipArchive(const std::string& path, const std::string& keepEntry = {});

// The CRC-32 as test reports and SFV files write it: eight upper-case hexadecimal digits.
std::string Crc32Text(std::uint32_t crc);
