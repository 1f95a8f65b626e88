/*
 * Finds a tag's bracketed field in template lines and overwrites it byte for byte, so text to its
 * right keeps its column. Both fill functions locate the field with FindTagField and shape the
 * value with FilledField. fillTag keeps the number of lines, while fillTagLines swaps a matching
 * line for a run of copies.
 */
#include "release/TagFields.h"

#include "platform/AsciiCase.h"

namespace {

std::string FilledField(const std::string& value, std::size_t width, char fill) {
    std::string text = value.substr(0, width);
    text.resize(width, fill);
    return text;
}

}  // namespace

std::optional<TTagField> FindTagField(const std::string& line, const std::string& name) {
    // Only the name is lowered, not the line, so a field typed with capitals in a template is not
    // found.
    std::size_t start = line.find("[" + LowerAscii(name));
    if (start == std::string::npos) return std::nullopt;
    std::size_t end = line.find(']', start);
    if (end == std::string::npos) return std::nullopt;
    // In "ab[os  ]" the brackets stand at 2 and 7, which gives start 2 and width 6.
    return TTagField{start, end - start + 1};
}

void fillTag(const std::string& name, const std::string& value, std::vector<std::string>& lines,
             char fill) {
    for (std::string& line : lines)
        if (auto field = FindTagField(line, name))
            line.replace(field->start, field->width, FilledField(value, field->width, fill));
}

bool fillTagLines(const std::string& name, const std::vector<std::string>& block,
                  std::vector<std::string>& lines, char fill) {
    bool warn = false;
    const std::size_t count = lines.size();
    // The list only grows while it is scanned (an empty block ends the scan at its one removal),
    // so every index below the original count stays valid.
    for (std::size_t i = 0; i < count; ++i) {
        auto field = FindTagField(lines[i], name);
        if (!field) continue;
        std::string pattern = std::move(lines[i]);
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        if (block.empty()) return false;
        std::vector<std::string> copies;
        copies.reserve(block.size());
        for (const std::string& text : block) {
            if (text.size() >= field->width) warn = true;
            std::string copy = pattern;
            copy.replace(field->start, field->width, FilledField(text, field->width, fill));
            copies.push_back(std::move(copy));
        }
        // Index i now holds the first copy, so the scan goes on with the second.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i), copies.begin(), copies.end());
    }
    return warn;
}
