#include <cstdlib>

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

}  // namespace files
