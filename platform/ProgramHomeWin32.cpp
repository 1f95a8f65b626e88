// Windows: the program's folder is the folder of its own file, installed or not.
#include <cstdlib>

#include "platform/Files.h"
#include "platform/ProgramHome.h"

namespace files {

std::string ProgramHomeDir() { return ProgramDir(); }

std::string UserStateDir() {
    const char* appData = std::getenv("APPDATA");
    if (!appData || !*appData) return ProgramDir();
    return IncludeTrailingDelimiter(appData) + "Veldrin\\";
}

}  // namespace files
