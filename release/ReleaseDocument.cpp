#include "release/ReleaseDocument.h"

#include <algorithm>

#include "platform/AsciiCase.h"

namespace {

template <class Rows>
auto FindRow(Rows& rows, const std::string& name) {
    return std::find_if(rows.begin(), rows.end(),
                        [&](const TagRow& row) { return SameTextAscii(row.name, name); });
}

}  // namespace

std::string ReleaseDocument::getTag(const std::string& name,
                                    const std::string& defaultValue) const {
    auto row = FindRow(tags, name);
    return row == tags.end() ? defaultValue : row->value;
}

bool ReleaseDocument::changeTag(const std::string& name, const std::string& value) {
    auto row = FindRow(tags, name);
    if (row == tags.end()) return false;
    row->value = value;
    return true;
}
