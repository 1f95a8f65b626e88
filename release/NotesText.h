// Notes that come as a text file (the command line's --release-notes and --install-notes) turned
// into the lines the editors would hold: code page 437 lines, and the same lines as typed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// A place in a text: a line and a character of it, both counted from 1; column 0 stands for the
// whole line.
struct TTextPlace {
    std::size_t line = 0;
    std::size_t column = 0;

    bool operator==(const TTextPlace&) const = default;
};

struct TNotesLines {
    std::vector<std::string> cp437;  // each character the code page lacks is "?"
    std::vector<std::string> typed;  // the libraries' own text, line for line as `cp437`
    // Where each line begins in the text: a wrapped line's later pieces begin inside its line.
    std::vector<TTextPlace> starts;
};

// The lines of `text` (the libraries' own encoding: UTF-8 on Linux, ANSI on Windows; a UTF-8
// byte order mark at the start is skipped on both), converted as the editors convert typed text.
// With `wrapColumn` a line wider than it wraps at word boundaries as the release notes editor wraps
// it: the blanks at a wrap stay with the line before, as far as the column; a word wider than the
// column is cut at the column.
TNotesLines NotesFromText(const std::string& text, std::optional<std::size_t> wrapColumn);

// The place in the text of `place` in the lines of `notes`, which count the wrapped pieces as
// lines of their own. A place outside the lines is given back as it is.
TTextPlace PlaceInText(const TNotesLines& notes, TTextPlace place);
