// Windows: the program's folder is the folder of its own file, installed or not.
#include "platform/Files.h"
#include "platform/ProgramHome.h"

namespace files {

std::string ProgramHomeDir() { return ProgramDir(); }

}  // namespace files
