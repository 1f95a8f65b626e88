#include <cstdlib>

#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/UserDirs.h"

namespace files {
namespace {

std::string BaseDir(const char* variable, const char* belowHome) {
    if (const char* dir = std::getenv(variable); dir && dir[0] == '/') return dir;
    if (const char* home = std::getenv("HOME"); home && *home)
        return IncludeTrailingDelimiter(home) + belowHome;
    return std::string();
}

}  // namespace

std::string XdgConfigHome() { return BaseDir("XDG_CONFIG_HOME", ".config"); }
std::string XdgDataHome() { return BaseDir("XDG_DATA_HOME", ".local/share"); }

// user-dirs.dirs is shell text, but its writer puts one assignment a line, the value in double
// quotes, beginning with "$HOME/" or "/".
std::string XdgDocumentsDir() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return std::string();
    const std::string config = XdgConfigHome();
    const std::string dirs = config + "/user-dirs.dirs";
    if (config.empty() || !FileExists(dirs)) return home;
    std::string text;
    try {
        text = ReadFileBytes(dirs);
    } catch (const Exception&) {
        return home;
    }
    const std::string key = "\nXDG_DOCUMENTS_DIR=\"";
    std::size_t start = ("\n" + text).rfind(key);
    if (start == std::string::npos) return home;
    start += key.size() - 1;  // past the "\n" put in front
    std::size_t end = text.find('"', start);
    std::string value = text.substr(start, end == std::string::npos ? end : end - start);
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    if (value == "$HOME" || value == "$HOME/") return home;
    if (value.starts_with("$HOME/")) return IncludeTrailingDelimiter(home) + value.substr(6);
    if (value.starts_with("/")) return value;
    return home;
}

std::string SettingsHivePath() {
    if (const char* file = std::getenv("VELDRIN_REGISTRY"); file && *file) return file;
    std::string config = XdgConfigHome();
    if (config.empty())  // no home at all: still a working, if short-lived, store
        config = ExtractFileDir(TempDir());
    return config + "/veldrin/registry.reg";
}

}  // namespace files
