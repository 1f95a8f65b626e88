/*
 * Turns stored settings into a release's starting values, reading the given storage afresh on each
 * call.
 */
#include "packaging/StoredRelease.h"

#include "settings/CommaList.h"
#include "settings/SettingNames.h"

TStoredTags ReadStoredTags(TRegStorage& storage) {
    return {ParseCommaList(storage.ReadStr(setting::TagFields)),
            ParseCommaList(storage.ReadStr(setting::TagValues))};
}

std::vector<TTagRow> StoredTagRows(TRegStorage& storage) {
    const auto [names, values] = ReadStoredTags(storage);
    // The maximum keeps one row when the name list is empty. Three names with two values leave the
    // third value empty; surplus values are dropped.
    std::vector<TTagRow> rows(std::max<std::size_t>(1, names.size()));
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (row < names.size()) rows[row].name = names[row];
        if (row < values.size()) rows[row].value = values[row];
    }
    return rows;
}

TCheckLimits StoredCheckLimits(TRegStorage& storage) {
    auto read = [&storage](const TIntSetting& limit) {
        int value = storage.ReadInt(limit.name, limit.byDefault);
        // Tested before the cast, since a negative number would become a huge unsigned limit.
        return static_cast<std::size_t>(value > 0 ? value : limit.byDefault);
    };
    return {read(setting::CheckFileIdDizWidth), read(setting::CheckFileIdDizLines),
            read(setting::CheckNfoWidth)};
}
