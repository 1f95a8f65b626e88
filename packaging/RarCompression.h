// TRarCompression: the driver of the RAR archiver ("rar.exe").
#pragma once

#include "packaging/TableCompression.h"

class TRarCompression final : public TTableCompression {
public:
    explicit TRarCompression(ui::IStatusText& statusBar, std::string settingsKey = SettingsKey);
    static const TArchiverTable& Table();
};
