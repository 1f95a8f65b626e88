// TAceCompression: the driver of the ACE archiver ("ace.exe").
#pragma once

#include "packaging/TableCompression.h"

class TAceCompression final : public TTableCompression {
public:
    explicit TAceCompression(ui::IStatusText& statusBar, std::string settingsKey = SettingsKey);
    static const TArchiverTable& Table();
};
