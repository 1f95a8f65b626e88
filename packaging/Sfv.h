// SFV files: a release's file names, each with the CRC-32 of the file, which sites and
// downloaders check a release against.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct TSfvLine {
    std::string name;
    std::uint32_t crc = 0;
    bool operator==(const TSfvLine&) const = default;
};

// The text of an SFV file: a comment header naming the program and the time `written` (local
// time), then one "name CRC" line per file in the given order, the CRC in 8 upper-case
// hexadecimal digits. Every line ends in CR LF, as the established readers expect.
std::string ComposeSfv(const std::vector<TSfvLine>& lines, const std::tm& written);

// Writes ComposeSfv's text to `path` atomically (files::WriteFileAtomically), so a failure leaves
// no half-written SFV and an existing one as it was.
void WriteSfv(const std::string& path, const std::vector<TSfvLine>& lines, const std::tm& written);

// What an SFV file lists. Lines may end in CR LF or LF alone; blank lines and comments (";" as
// the first character that is not a blank) are skipped; the CRC is the last word of a line in
// either letter case and the name everything before it. A line that is none of these is named by
// its number (from 1) in `badLines`.
struct TSfvContents {
    std::vector<TSfvLine> lines;
    std::vector<int> badLines;
};
TSfvContents ParseSfv(const std::string& text);
