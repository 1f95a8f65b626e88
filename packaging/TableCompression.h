// TTableCompression: a driver whose archiver is described entirely by a TArchiverTable. It runs
// that archiver, finds its volumes, fills and stores its choices; each archiver's driver derives
// from it and only hands over its table.
#pragma once

#include "packaging/Compression.h"

class TTableCompression : public TCompression {
public:
    void createArchive(const std::string& folder, const std::string& name,
                       const std::string& sourceFolder, const std::string& otherOptions,
                       int volumeIndex, int compressionIndex, bool recurse) override;
    std::string volumeFileName(int index) override;
    void fillChoices(ui::IChoiceList& volumeSizeList, ui::IChoiceList& compressionList,
                     ui::ITextBox& optionsEdit) override;
    void saveChoices(const std::string& otherOptions, int volumeIndex,
                     int compressionIndex) override;

protected:
    // `table` is a driver's constant table and outlives the driver.
    TTableCompression(const TArchiverTable& table, ui::IStatusText& statusBar,
                      std::string settingsKey);

private:
    const TArchiverTable& table_;
};
