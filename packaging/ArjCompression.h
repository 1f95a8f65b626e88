// TArjCompression: the driver of the ARJ archiver ("arj.exe").
#pragma once

#include "packaging/TableCompression.h"

class TArjCompression final : public TTableCompression {
public:
    explicit TArjCompression(ui::IStatusText& statusBar, std::string settingsKey = SettingsKey);
    static const TArchiverTable& Table();
};
