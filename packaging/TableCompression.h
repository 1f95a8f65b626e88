// TTableCompression: the archiver driver, described entirely by a TArchiverTable. It runs that
// archiver, finds its volumes, fills and stores its choices. MakeCompression (packaging/
// Archivers.h) makes one for an archive type.
#pragma once

#include "packaging/Compression.h"

class TTableCompression final : public TCompression {
public:
    // `table` outlives the driver (one of Archivers, or a test's own).
    TTableCompression(const TArchiverTable& table, ui::IStatusText& statusBar,
                      std::string settingsKey = SettingsKey);

    void createArchive(const std::string& folder, const std::string& name,
                       const std::string& sourceFolder, const std::string& otherOptions,
                       int volumeIndex, int compressionIndex, bool recurse) override;
    std::string volumeFileName(int index) override;
    std::string VolumeName(const std::string& name, int index) const override;
    void fillChoices(ui::IChoiceList& volumeSizeList, ui::IChoiceList& compressionList,
                     ui::ITextBox& optionsEdit) override;
    void saveChoices(const std::string& otherOptions, int volumeIndex,
                     int compressionIndex) override;

    const TArchiverTable& Table() const { return table_; }
    // The table's program, or its fallback when only that one is found.
    static std::string programToRun(const TArchiverTable& table);

private:
    const TArchiverTable& table_;
};
