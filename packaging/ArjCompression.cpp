/*
 * Describes the ARJ archiver as a constant table and hands it to TTableCompression, which does the
 * driving.
 */
#include "packaging/ArjCompression.h"

namespace {

// ARJ: one volume size, always 1440 KB; later volumes numbered from 01.
constexpr TVolumeSize VolumeSizes[] = {
    {"1440kb", "1440"},
};
// The position in this list is the index that defaultCompressionIndex refers to: 1 is "good
// compression (default)".
constexpr const char* Compressions[] = {
    "store (no compression)", "good compression (default)", "less memory and compression",
    "FAST! less compression", "FASTEST! least compression",
};
// An offset of 0 lets volume 1 carry number 1, where ACE's offset of 1 starts at 0.
constexpr TArchiverTable Arj{
    .archiverName = "arj",
    .program = "arj.exe",
    .defaultVolumeIndex = 0,
    .defaultCompressionIndex = 1,
    .volumeSizes = VolumeSizes,
    .otherVolumeSwitch = "1440",
    .compressions = Compressions,
    .firstExtension = ".arj",
    .laterExtension = ".a",
    .laterNumberOffset = 0,
    .archivePath = TArchivePathForm::FullForm,
};
static_assert(IsCompleteTable(Arj));

}  // namespace

TArjCompression::TArjCompression(ui::IStatusText& statusBar, std::string settingsKey)
    : TTableCompression(Arj, statusBar, std::move(settingsKey)) {}

const TArchiverTable& TArjCompression::Table() { return Arj; }
