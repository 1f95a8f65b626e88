// veldrin-cli verify: the release check on a release folder.
#include <iostream>

#include "platform/Exception.h"
#include "platform/Files.h"
#include "release/ReleaseVerify.h"
#include "tools/Command.h"

int RunVerifyCommand(const std::vector<std::string>& args) {
    if (args.size() != 1 || (!args[0].empty() && args[0][0] == '-'))
        throw TUsageError(args.empty() ? "no release folder given" : "give one release folder");
    const std::string folder = files::FullPath(args[0]);
    if (!files::DirectoryExists(folder)) throw EInOutError("There is no folder " + folder);
    const std::vector<std::string> problems = VerifyRelease(folder);
    for (const std::string& line : problems) std::cout << line << "\n";
    return problems.empty() ? 0 : 1;
}
