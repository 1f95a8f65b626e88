#include "release/NotesText.h"

#include <algorithm>

#include "platform/CodePage.h"
#include "release/TextLines.h"

namespace {

using Characters = std::vector<codepage::TTextCharacter>;

// A piece of a line as the editor shows it: where it starts and how many characters it holds.
struct Piece {
    std::size_t start;
    std::size_t length;
};

// The pieces of one line as the editor shows them with its words wrapped at `column`.
std::vector<Piece> WrapLine(const Characters& line, std::size_t column) {
    std::vector<Piece> pieces;
    std::size_t start = 0;
    while (line.size() - start > column) {
        // The last blank inside the column ends the piece; the blanks after it hang past the
        // column and belong to the piece as far as the column.
        std::size_t end = start + column;
        std::size_t blank = end;
        while (blank > start && line[blank].code != ' ') --blank;
        if (line[blank].code != ' ') {
            pieces.push_back({start, column});
            start = end;
            continue;
        }
        std::size_t next = blank;
        while (next < line.size() && line[next].code == ' ') ++next;
        if (next == line.size()) break;  // only blanks follow: they stay on this line
        pieces.push_back({start, std::min(next, end) - start});
        start = next;
    }
    std::size_t rest = line.size() - start;
    if (rest > column) {
        std::size_t text = rest;
        while (text > 0 && line[start + text - 1].code == ' ') --text;
        rest = std::max(column, text);
    }
    pieces.push_back({start, rest});
    return pieces;
}

}  // namespace

TNotesLines NotesFromText(const std::string& text, std::optional<std::size_t> wrapColumn) {
    // Editors on Windows mark UTF-8 files so; the bytes make no sense as ANSI text either.
    const std::string bom = "\xEF\xBB\xBF";
    std::string body = text;
    if (body.compare(0, bom.size(), bom) == 0) body.erase(0, bom.size());
    TNotesLines notes;
    const std::vector<std::string> lines = SplitLines(body);
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const Characters characters = codepage::SplitCharacters(lines[line]);
        const std::vector<Piece> pieces = wrapColumn && *wrapColumn > 0
                                              ? WrapLine(characters, *wrapColumn)
                                              : std::vector<Piece>{{0, characters.size()}};
        for (const Piece& piece : pieces) {
            std::string typed, cp437;
            for (std::size_t i = piece.start; i < piece.start + piece.length; ++i) {
                typed += characters[i].bytes;
                cp437 += codepage::Cp437Text(characters[i].code, true);
            }
            notes.typed.push_back(std::move(typed));
            notes.cp437.push_back(std::move(cp437));
            notes.starts.push_back({line + 1, piece.start + 1});
        }
    }
    return notes;
}

TTextPlace PlaceInText(const TNotesLines& notes, TTextPlace place) {
    if (place.line == 0 || place.line > notes.starts.size()) return place;
    const TTextPlace start = notes.starts[place.line - 1];
    return {start.line, place.column == 0 ? 0 : start.column + place.column - 1};
}
