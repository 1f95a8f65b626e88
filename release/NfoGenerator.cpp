/*
 * Fills the NFO template in place, tags first and notes after them, and works out the wrap column
 * for the release notes.
 */
#include "release/NfoGenerator.h"

#include <algorithm>

#include "platform/CodePage.h"
#include "release/TagFields.h"

namespace {

constexpr const char* ReleaseNotesField = "release-notes";
constexpr const char* InstallNotesField = "install-notes";

}  // namespace

int GenerateNfo(TReleaseDocument& document) {
    for (const TTagRow& row : document.tags)
        fillTag(codepage::CharToOem(row.name), codepage::CharToOem(row.value), document.nfo, ' ');
    // Adding the two results, unlike joining them with ||, runs both passes every time.
    return int(fillTagLines(ReleaseNotesField, document.releaseNotes, document.nfo, ' ')) +
           int(fillTagLines(InstallNotesField, document.installNotes, document.nfo, ' '));
}

std::optional<std::size_t> NotesWrapColumn(const std::vector<std::string>& nfoTemplate) {
    // Fields 70 and 60 wide give 69, then min(69, 59) = 59.
    std::optional<std::size_t> column;
    for (const std::string& line : nfoTemplate)
        if (auto field = FindTagField(line, ReleaseNotesField))
            column = std::min(column.value_or(field->width), field->width - 1);
    return column;
}
