#include "release/ReleaseFolder.h"

#include "platform/Files.h"

std::string ReleaseFolder(const std::string& baseFolder, const std::string& targetFolder) {
    const std::string joined = baseFolder + targetFolder;
    if (joined.empty()) return {};
    return files::IncludeTrailingDelimiter(files::FullPath(files::NormalizeSeparators(joined)));
}
