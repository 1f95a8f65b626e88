// The archivers the program drives, one table each. The order is that of the window's buttons,
// and an archiver's index here is the archive type the settings store (LastArchiver), so new
// archivers go at the end. The window's buttons, veldrin-cli's --archiver and its help, and the
// factory all read this array.
#pragma once

#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "packaging/TableCompression.h"

namespace archiver_lists {

// ARJ: one volume size, always 1440 KB; later volumes numbered from 01.
inline constexpr TVolumeSize ArjVolumeSizes[] = {
    {"1440kb", "1440"},
};
inline constexpr const char* ArjCompressions[] = {
    "store (no compression)", "good compression (default)", "less memory and compression",
    "FAST! less compression", "FASTEST! least compression",
};

// RAR and ACE: four sizes in KB (RAR's with a "k") and the same six methods.
inline constexpr TVolumeSize RarVolumeSizes[] = {
    {"1440kb", "1440k"},
    {"2880kb", "2880k"},
    {"8000kb", "8000k"},
    {"15000kb", "15000k"},
};
inline constexpr TVolumeSize AceVolumeSizes[] = {
    {"1440kb", "1440"},
    {"2880kb", "2880"},
    {"8000kb", "8000"},
    {"15000kb", "15000"},
};
inline constexpr const char* RarAceCompressions[] = {
    "store (no compression)",     "low compression",   "better compression",
    "good compression (default)", "great compression", "extreme compression",
};

// 7-Zip: RAR's sizes; its levels 0 to 9 of which the list offers six.
inline constexpr const char* SevenZipCompressions[] = {
    "store (no compression)",       "fastest compression", "fast compression",
    "normal compression (default)", "maximum compression", "ultra compression",
};
inline constexpr int SevenZipLevels[] = {0, 1, 3, 5, 7, 9};

}  // namespace archiver_lists

inline constexpr TArchiverTable Archivers[] = {
    // ARJ: later volumes .a01, .a02 and so on, .a99 followed by .100.
    {
        .archiverName = "arj",
        .buttonText = "ARJ  (recommended for small releases)",
        .program = "arj.exe",
        .fallbackProgram = nullptr,
        .defaultVolumeIndex = 0,
        .defaultCompressionIndex = 1,
        .volumeSizes = archiver_lists::ArjVolumeSizes,
        .otherVolumeSwitch = "1440",
        .compressions = archiver_lists::ArjCompressions,
        .compressionSwitch = "-m",
        .compressionLevels = {},
        .noRecurseSwitch = nullptr,
        .archiveExtension = ".arj",
        .firstExtension = ".arj",
        .laterExtension = ".a",
        .laterNumberOffset = 0,
        .numberDigits = 2,
        .pastLastNumber = TPastLastNumber::NumberAlone,
        .archivePath = TArchivePathForm::FullForm,
        .allFiles = SelectAllMask,
    },
    // RAR: later volumes .r00, .r01, .r99 followed by .s00; the archive path in short form where
    // there is one.
    {
        .archiverName = "rar",
        .buttonText = "RAR (recommended for large releases)",
        .program = "rar.exe",
        .fallbackProgram = nullptr,
        .defaultVolumeIndex = 0,
        .defaultCompressionIndex = 3,
        .volumeSizes = archiver_lists::RarVolumeSizes,
        .otherVolumeSwitch = "1440k",
        .compressions = archiver_lists::RarAceCompressions,
        .compressionSwitch = "-m",
        .compressionLevels = {},
        .noRecurseSwitch = nullptr,
        .archiveExtension = ".rar",
        .firstExtension = ".rar",
        .laterExtension = ".r",
        .laterNumberOffset = 1,
        .numberDigits = 2,
        .pastLastNumber = TPastLastNumber::NextLetter,
        .archivePath = TArchivePathForm::ShortForm,
        .allFiles = SelectAllMask,
    },
    // ACE: later volumes .c00, .c01, .c99 followed by .d00.
    {
        .archiverName = "ace",
        .buttonText = "ACE  (might compress better than RAR)",
        .program = "ace.exe",
        .fallbackProgram = nullptr,
        .defaultVolumeIndex = 0,
        .defaultCompressionIndex = 3,
        .volumeSizes = archiver_lists::AceVolumeSizes,
        .otherVolumeSwitch = "1440",
        .compressions = archiver_lists::RarAceCompressions,
        .compressionSwitch = "-m",
        .compressionLevels = {},
        .noRecurseSwitch = nullptr,
        .archiveExtension = ".ace",
        .firstExtension = ".ace",
        .laterExtension = ".c",
        .laterNumberOffset = 1,
        .numberDigits = 2,
        .pastLastNumber = TPastLastNumber::NextLetter,
        .archivePath = TArchivePathForm::FullForm,
        .allFiles = SelectAllMask,
    },
    // 7-Zip: asked for NAME.7z, it writes NAME.7z.001, .002 and so on, .999 followed by .1000.
    // A folder matched by "*" comes with all it holds, so without recursion folders are left
    // out ("*/" matches folders only). It reads "*.*" as names with a dot on every system.
    {
        .archiverName = "7z",
        .buttonText = "7-Zip (free, any volume size)",
#ifdef _WIN32
        .program = "7z.exe",
        .fallbackProgram = nullptr,
#else
        .program = "7zz",
        .fallbackProgram = "7z",
#endif
        .defaultVolumeIndex = 0,
        .defaultCompressionIndex = 3,
        .volumeSizes = archiver_lists::RarVolumeSizes,
        .otherVolumeSwitch = "1440k",
        .compressions = archiver_lists::SevenZipCompressions,
        .compressionSwitch = "-mx",
        .compressionLevels = archiver_lists::SevenZipLevels,
        .noRecurseSwitch = "-x!*/",
        .archiveExtension = ".7z",
        .firstExtension = ".7z.001",
        .laterExtension = ".7z.",
        .laterNumberOffset = -1,
        .numberDigits = 3,
        .pastLastNumber = TPastLastNumber::MoreDigits,
        .archivePath = TArchivePathForm::FullForm,
        .allFiles = "*",
    },
};

constexpr bool AllTablesComplete() {
    for (const TArchiverTable& table : Archivers)
        if (!IsCompleteTable(table)) return false;
    return true;
}
static_assert(AllTablesComplete());

inline constexpr int ArchiverCount = int(std::size(Archivers));

// The index of the archiver named `name` (as --archiver and the settings key name it), or -1.
constexpr int ArchiverIndex(std::string_view name) {
    for (int i = 0; i < ArchiverCount; ++i)
        if (name == Archivers[i].archiverName) return i;
    return -1;
}

// The index of `table` in Archivers, or -1 for a table from elsewhere.
int ArchiverIndexOf(const TArchiverTable& table);

// The driver of archive type `archiver`; nullptr for a number outside the array. `settingsKey` is
// the program's Settings key; tests pass one of their own.
std::unique_ptr<TTableCompression> MakeCompression(int archiver, ui::IStatusText& statusBar,
                                                   std::string settingsKey = SettingsKey);
