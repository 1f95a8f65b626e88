// Line lists of 8-bit text, as the templates and editors hold them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Splits text at line breaks (CR LF, LF or CR). A break at the very end adds no empty line, and
// empty text has no lines.
std::vector<std::string> SplitLines(const std::string& text);

// The most a template or notes file may hold: far more than any NFO, and little enough that a
// file given by mistake (an image, a disk image) is refused, not held in memory.
inline constexpr std::uint64_t MaxTextFileBytes = 1 << 20;

// The lines of a file read as bytes, without any character-set conversion. A backslash in the
// path reads as a separator too. Throws EFOpenError when the file cannot be opened or is not a
// regular file, EInOutError when it holds more than MaxTextFileBytes.
std::vector<std::string> LoadLines(const std::string& path);
