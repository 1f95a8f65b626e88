// The NFO text: the template with every tag's field filled and the notes expanded line by line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "release/ReleaseDocument.h"

// Fills `document.nfo`, which holds the template: each tag row from the top fills the fields of
// its name, then the release notes and the installation notes replace their fields with one line
// per notes line. Tag names and values are taken in code page 437; a value too wide for its field
// is cut without notice. Returns the number of notes passes (0 to 2) in which a line did not
// fit, for the caller to show NotesDidNotFitWarning (release/TagFields.h) once for each.
[[nodiscard]] int GenerateNfo(TReleaseDocument& document);

// The column at which the release notes wrap so that every line fits the template's narrowest
// release-notes field: one less than its width. Nothing when the template has no such field.
std::optional<std::size_t> NotesWrapColumn(const std::vector<std::string>& nfoTemplate);
