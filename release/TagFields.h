// The bracketed fields of the templates and how they are filled. A template line is code page
// 437 bytes; a field of tag n is "[" followed by n in lower case, up to and including the next
// "]", and its width is the room for the value, in bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct TTagField {
    std::size_t start;  // offset of the "["
    std::size_t width;  // bytes from the "[" to the "]", both included
};

// The field of `name` in `line`: the first occurrence of "[" and the name with A to Z lowered,
// up to the first "]" at or after the "[". Anything between the name and the "]" only widens the
// field, so the key also matches fields whose names begin with `name`. Nothing when the key does
// not occur or no "]" follows it.
std::optional<TTagField> FindTagField(const std::string& line, const std::string& name);

// In every line, fills the field of `name` with `value`: its first `width` bytes, padded with
// `fill` up to the width. The line keeps its length.
void fillTag(const std::string& name, const std::string& value, std::vector<std::string>& lines,
             char fill);

// Replaces each line holding the field of `name` by one copy per line of `block`, each copy's
// field filled with that block line. The scan runs over the original line count and goes on over
// the copies just inserted, so a later line with the field that the copies push beyond that count
// is left as it is. An empty block removes the first line with the field and ends the scan.
// Returns whether a block line was as wide as the field or wider: such a line covers the brackets
// too, or is cut.
bool fillTagLines(const std::string& name, const std::vector<std::string>& block,
                  std::vector<std::string>& lines, char fill);

inline constexpr const char* NotesDidNotFitWarning =
    "Warning, some lines did not fit in the nfo. Characters might have been omitted.";
