#include "release/NotesText.h"

#include "platform/CodePage.h"
#include "release/TextLines.h"

namespace {

using Characters = std::vector<codepage::TextCharacter>;

// The pieces of one line as the editor shows them with its words wrapped at `column`.
std::vector<Characters> WrapLine(const Characters& line, std::size_t column) {
    std::vector<Characters> pieces;
    std::size_t start = 0;
    while (line.size() - start > column) {
        // The last blank inside the column ends the piece; the blanks after it hang past the
        // column and belong to the piece as far as the column.
        std::size_t end = start + column;
        std::size_t blank = end;
        while (blank > start && line[blank].code != ' ') --blank;
        if (line[blank].code != ' ') {
            pieces.emplace_back(line.begin() + long(start), line.begin() + long(end));
            start = end;
            continue;
        }
        std::size_t next = blank;
        while (next < line.size() && line[next].code == ' ') ++next;
        if (next == line.size()) break;  // only blanks follow: they stay on this line
        std::size_t kept = std::min(next, end);
        pieces.emplace_back(line.begin() + long(start), line.begin() + long(kept));
        start = next;
    }
    Characters rest(line.begin() + long(start), line.end());
    if (rest.size() > column) {
        std::size_t text = rest.size();
        while (text > 0 && rest[text - 1].code == ' ') --text;
        rest.resize(std::max(column, text));
    }
    pieces.push_back(std::move(rest));
    return pieces;
}

}  // namespace

NotesLines NotesFromText(const std::string& text, std::optional<std::size_t> wrapColumn) {
    // Editors on Windows mark UTF-8 files so; the bytes make no sense as ANSI text either.
    const std::string bom = "\xEF\xBB\xBF";
    std::string body = text;
    if (body.compare(0, bom.size(), bom) == 0) body.erase(0, bom.size());
    NotesLines notes;
    for (const std::string& line : SplitLines(body)) {
        Characters characters = codepage::SplitCharacters(line);
        std::vector<Characters> pieces;
        if (wrapColumn && *wrapColumn > 0)
            pieces = WrapLine(characters, *wrapColumn);
        else
            pieces.push_back(std::move(characters));
        for (const Characters& piece : pieces) {
            std::string typed, cp437;
            for (const codepage::TextCharacter& ch : piece) {
                typed += ch.bytes;
                int byte = codepage::UnicodeToCp437(ch.code, true);
                cp437 += byte < 0 ? '?' : static_cast<char>(byte);
            }
            notes.typed.push_back(std::move(typed));
            notes.cp437.push_back(std::move(cp437));
        }
    }
    return notes;
}
