// Notes that come as a text file (the command line's --release-notes and --install-notes) turned
// into the lines the editors would hold: code page 437 lines, and the same lines as typed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct NotesLines {
    std::vector<std::string> cp437;  // each character the code page lacks is "?"
    std::vector<std::string> typed;  // the libraries' own text, line for line as `cp437`
};

// The lines of `text` (the libraries' own encoding: UTF-8 on Linux, ANSI on Windows; a UTF-8
// byte order mark at the start is skipped on both), converted as the editors convert typed text.
// With `wrapColumn` a line wider than it wraps at word boundaries as the release notes editor wraps
// it: the blanks at a wrap stay with the line before, as far as the column; a word wider than the
// column is cut at the column.
NotesLines NotesFromText(const std::string& text, std::optional<std::size_t> wrapColumn);
