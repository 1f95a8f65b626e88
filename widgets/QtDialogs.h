// The Qt side of ui::IDialogs: message boxes captioned "Update" and the system's folder browser
// and open-file dialog, all run through RunModal. main installs it.
#pragma once

#include "platform/UiSeams.h"

class TQtDialogs final : public ui::IDialogs {
public:
    void Information(const std::string& text) override;
    bool Question(const std::string& text) override;
    bool QuestionDefaultNo(const std::string& text) override;
    std::optional<std::string> BrowseForFolder(const std::string& title) override;
    std::optional<std::string> OpenFile(const std::string& title,
                                        const std::string& initialFile) override;
};
