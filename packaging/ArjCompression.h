// TArjCompression: the driver of the ARJ archiver ("arj.exe").
#pragma once

#include "packaging/Compression.h"

class TArjCompression final : public TCompression {
public:
    using TCompression::TCompression;
    static const TArchiverTable& Table();

    void createArchive(const std::string& folder, const std::string& name,
                       const std::string& sourceFolder, const std::string& otherOptions,
                       int volumeIndex, int compressionIndex, bool recurse) override;
    std::string volumeFileName(int index) override;
    void fillChoices(ui::IChoiceList& volumeSizeList, ui::IChoiceList& compressionList,
                     ui::ITextBox& optionsEdit) override;
    void saveChoices(const std::string& otherOptions, int volumeIndex,
                     int compressionIndex) override;
};
