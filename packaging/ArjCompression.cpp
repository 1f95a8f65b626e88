#include "packaging/ArjCompression.h"

namespace {

// ARJ: one volume size, always 1440 KB; later volumes numbered from 01.
constexpr TVolumeSize VolumeSizes[] = {
    {"1440kb", "1440"},
};
constexpr const char* Compressions[] = {
    "store (no compression)", "good compression (default)", "less memory and compression",
    "FAST! less compression", "FASTEST! least compression",
};
constexpr TArchiverTable Arj{
    .archiverName = "arj",
    .program = "arj.exe",
    .runningText = "Running arj.exe to create inner files...",
    .defaultVolumeIndex = 0,
    .defaultCompressionIndex = 1,
    .volumeSizes = VolumeSizes,
    .otherVolumeSwitch = "1440",
    .compressions = Compressions,
    .firstExtension = ".arj",
    .laterExtension = ".a",
    .laterNumberOffset = 0,
    .archivePath = TArchivePathForm::Quoted,
};
static_assert(IsCompleteTable(Arj));

}  // namespace

const TArchiverTable& TArjCompression::Table() { return Arj; }

void TArjCompression::createArchive(const std::string& folder, const std::string& name,
                                    const std::string& sourceFolder,
                                    const std::string& otherOptions, int volumeIndex,
                                    int compressionIndex, bool recurse) {
    runArchiver(Arj, folder, name, sourceFolder, otherOptions, volumeIndex, compressionIndex,
                recurse);
    TCompression::createArchive(folder, name, sourceFolder, otherOptions, volumeIndex,
                                compressionIndex, recurse);
}

std::string TArjCompression::volumeFileName(int index) { return findVolume(Arj, index); }

void TArjCompression::fillChoices(ui::IChoiceList& volumeSizeList, ui::IChoiceList& compressionList,
                                  ui::ITextBox& optionsEdit) {
    fillChoicesFrom(Arj, volumeSizeList, compressionList, optionsEdit);
}

void TArjCompression::saveChoices(const std::string& otherOptions, int volumeIndex,
                                  int compressionIndex) {
    writeArchiverSettings(Arj.archiverName, otherOptions, volumeIndex, compressionIndex);
}
