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
constexpr const char* Compressions[] = {
    "store (no compression)",     "low compression",   "better compression",
    "good compression (default)", "great compression", "extreme compression",
};
constexpr TArchiverTable Rar{
    .archiverName = "rar",
    .program = "rar.exe",
    .runningText = "Running rar.exe to create inner files...",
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

const TArchiverTable& TRarCompression::Table() { return Rar; }

void TRarCompression::createArchive(const std::string& folder, const std::string& name,
                                    const std::string& sourceFolder,
                                    const std::string& otherOptions, int volumeIndex,
                                    int compressionIndex, bool recurse) {
    runArchiver(Rar, folder, name, sourceFolder, otherOptions, volumeIndex, compressionIndex,
                recurse);
    TCompression::createArchive(folder, name, sourceFolder, otherOptions, volumeIndex,
                                compressionIndex, recurse);
}

std::string TRarCompression::volumeFileName(int index) { return findVolume(Rar, index); }

void TRarCompression::fillChoices(ui::IChoiceList& volumeSizeList, ui::IChoiceList& compressionList,
                                  ui::ITextBox& optionsEdit) {
    fillChoicesFrom(Rar, volumeSizeList, compressionList, optionsEdit);
}

void TRarCompression::saveChoices(const std::string& otherOptions, int volumeIndex,
                                  int compressionIndex) {
    writeArchiverSettings(Rar.archiverName, otherOptions, volumeIndex, compressionIndex);
}
