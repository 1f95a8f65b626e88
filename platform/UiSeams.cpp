/*
 * Keeps the process-wide dialogs and message handler that the rest of the program reaches through
 * free functions. Both are plain pointers without ownership or locking, so whatever is installed
 * must outlive its use.
 */
#include "platform/UiSeams.h"

#include <iostream>

namespace ui {
namespace {

// Used until the application installs its dialogs: the command-line tool's behaviour.
class TConsoleDialogs final : public IDialogs {
public:
    void Information(const std::string& text) override { std::cerr << text << '\n'; }
    bool Question(const std::string& text) override {
        std::cerr << text << " [answered No]\n";
        return false;
    }
    std::optional<std::string> BrowseForFolder(const std::string&) override { return std::nullopt; }
    std::optional<std::string> OpenFile(const std::string&, const std::string&) override {
        return std::nullopt;
    }
};

TConsoleDialogs consoleDialogs;
// Never null, because SetDialogs puts the console object in place of nullptr; Dialogs() can
// therefore dereference it unchecked.
IDialogs* currentDialogs = &consoleDialogs;
TProcessMessagesFn processMessages = nullptr;

}  // namespace

IDialogs& Dialogs() { return *currentDialogs; }
void SetDialogs(IDialogs* dialogs) { currentDialogs = dialogs ? dialogs : &consoleDialogs; }

std::string SelectFolder(const std::string& title, const std::string& defaultValue) {
    // Only a missing result gives the default.
    return Dialogs().BrowseForFolder(title).value_or(defaultValue);
}

void SetProcessMessages(TProcessMessagesFn fn) { processMessages = fn; }
void DoProcessMessages() {
    if (processMessages) processMessages();
}

}  // namespace ui
