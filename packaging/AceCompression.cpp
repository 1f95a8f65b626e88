/*
 * Describes the ACE archiver as a constant table and hands it to TTableCompression, which does the
 * driving. The table has static storage, so the reference from Table() stays valid.
 */
#include "packaging/AceCompression.h"

namespace {

// ACE: sizes in KB; later volumes named .c00, .c01 and so on.
constexpr TVolumeSize VolumeSizes[] = {
    {"1440kb", "1440"},
    {"2880kb", "2880"},
    {"8000kb", "8000"},
    {"15000kb", "15000"},
};
constexpr const char* Compressions[] = {
    "store (no compression)",     "low compression",   "better compression",
    "good compression (default)", "great compression", "extreme compression",
};
// The default indexes count from 0, so 3 picks "good compression (default)"; reordering the list
// means changing the index too.
constexpr TArchiverTable Ace{
    .archiverName = "ace",
    .program = "ace.exe",
    .defaultVolumeIndex = 0,
    .defaultCompressionIndex = 3,
    .volumeSizes = VolumeSizes,
    .otherVolumeSwitch = "1440",
    .compressions = Compressions,
    .firstExtension = ".ace",
    .laterExtension = ".c",
    .laterNumberOffset = 1,
    .archivePath = TArchivePathForm::FullForm,
};
static_assert(IsCompleteTable(Ace));

}  // namespace

TAceCompression::TAceCompression(ui::IStatusText& statusBar, std::string settingsKey)
    : TTableCompression(Ace, statusBar, std::move(settingsKey)) {}

const TArchiverTable& TAceCompression::Table() { return Ace; }
