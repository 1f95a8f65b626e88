// TPreferences: the settings the preferences dialog edits, as one record, and how the dialog
// reads and writes them: through a store of its own on the Settings key for the one operation,
// not through the window's store, which may be a session's copy in memory.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "settings/RegStorage.h"

struct TPreferences {
    std::string groupName;
    std::string shortName;
    std::string cleanFileIdDiz;
    std::string cleanNFO;
    std::string otherFile;
    std::string packagedFolder;
    std::vector<std::string> tagFields;  // tag names, top row first
    std::vector<std::string> tagValues;  // their default values in the same order; may be
                                         // shorter or longer than the names
    bool writeSfv = false;               // the outer build's extras (flags, not texts)
    bool diskNumbers = false;
    int zipJobs = setting::ZipJobs.byDefault;  // stored as a number, not as text
    bool operator==(const TPreferences&) const = default;
};

// Opens the key without creating it. A missing or empty text reads as the dialog's default, so a
// missing key gives the defaults throughout; a text of another type is a registry error that
// reaches the caller. The flags read as off when missing or not numbers, as the window reads
// them; the number of zips at a time reads as its default unless it is a number of 0 or more.
TPreferences ReadPreferences(const std::string& key = SettingsKey);

// The texts that WritePreferences stores, by setting name, in the order it stores them; the
// flags and the number of zips at a time, stored after them as numbers, are not among them.
std::vector<std::pair<std::string, std::string>> PreferenceTexts(const TPreferences& preferences);

// Opens the key, creating it and its missing parents, and stores every text field as it is, then
// the flags and the number of zips at a time.
// When the key cannot be opened the first write fails with the registry error and nothing is
// stored.
void WritePreferences(const TPreferences& preferences, const std::string& key = SettingsKey);
