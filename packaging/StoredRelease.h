// What a release starts from in the settings, as the main window loads it and the command line
// reads it: the tag rows with their stored default values, and the limits of the release checks.
#pragma once

#include <string>
#include <vector>

#include "release/ReleaseChecks.h"
#include "release/ReleaseDocument.h"
#include "settings/RegStorage.h"

// The tag names and their default values as the settings list them; there may be fewer values
// than names.
struct TStoredTags {
    std::vector<std::string> names;
    std::vector<std::string> values;
};
TStoredTags ReadStoredTags(TRegStorage& storage);

// One row per stored tag name (at least one row, as the grid keeps), each with the stored value
// at its place; rows past the last value are empty.
std::vector<TTagRow> StoredTagRows(TRegStorage& storage);

// The limits of the release checks; one that is not a positive number reads as its default.
TCheckLimits StoredCheckLimits(TRegStorage& storage);
