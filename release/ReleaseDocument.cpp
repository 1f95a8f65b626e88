/*
 * Looks up and changes tag values by name; both methods go through FindTagRow, so that reading and
 * changing reach the same row when names repeat.
 */
#include "release/ReleaseDocument.h"

#include <algorithm>

#include "platform/AsciiCase.h"

int FindTagRow(const std::vector<TTagRow>& rows, const std::string& name) {
    auto row = std::find_if(rows.begin(), rows.end(),
                            [&](const TTagRow& r) { return SameTextAscii(r.name, name); });
    return row == rows.end() ? -1 : static_cast<int>(row - rows.begin());
}

std::string TReleaseDocument::getTag(const std::string& name,
                                     const std::string& defaultValue) const {
    int row = FindTagRow(tags, name);
    return row < 0 ? defaultValue : tags[static_cast<std::size_t>(row)].value;
}

bool TReleaseDocument::changeTag(const std::string& name, const std::string& value) {
    int row = FindTagRow(tags, name);
    // The -1 of no match must be caught before the cast to size_t, which would make it a huge
    // index.
    if (row < 0) return false;
    tags[static_cast<std::size_t>(row)].value = value;
    return true;
}
