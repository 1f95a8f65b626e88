// The release folder, where the inner volumes and the outer zips of a release are written.
#pragma once

#include <string>

// The base folder text followed directly by the target folder text (no separator is put
// between them), expanded to a full path against the current folder, with a trailing
// separator. Callers make the program's folder current first, so a relative base folder lies
// below it. Empty when both texts are empty, as no folder can be formed then.
std::string ReleaseFolder(const std::string& baseFolder, const std::string& targetFolder);
