/*
 * Describes the RAR archiver to the table-driven driver: choices, defaults and volume extensions
 * sit in one constant table, which the constructor hands to the base class and Table() returns.
 */
#include "packaging/RarCompression.h"

namespace {

// RAR: sizes in KB with a "k"; later volumes numbered from 00; the archive path in short
// form, unquoted.
constexpr TVolumeSize VolumeSizes[] = {
    {"1440kb", "1440k"},
    {"2880kb", "2880k"},
    {"8000kb", "8000k"},
    {"15000kb", "15000k"},
};
// The position in this list is the compression index that is saved and passed on, so reordering
// changes what stored settings select; index 3 is the default entry.
constexpr const char* Compressions[] = {
    "store (no compression)",     "low compression",   "better compression",
    "good compression (default)", "great compression", "extreme compression",
};
constexpr TArchiverTable Rar{
    .archiverName = "rar",
    .program = "rar.exe",
    .defaultVolumeIndex = 0,
    .defaultCompressionIndex = 3,
    .volumeSizes = VolumeSizes,
    .otherVolumeSwitch = "1440k",
    .compressions = Compressions,
    .firstExtension = ".rar",
    .laterExtension = ".r",
    .laterNumberOffset = 1,
    .archivePath = TArchivePathForm::ShortForm,
};
static_assert(IsCompleteTable(Rar));

}  // namespace

TRarCompression::TRarCompression(ui::IStatusText& statusBar, std::string settingsKey)
    : TTableCompression(Rar, statusBar, std::move(settingsKey)) {}

const TArchiverTable& TRarCompression::Table() { return Rar; }
