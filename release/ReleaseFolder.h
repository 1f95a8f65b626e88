// The release folder, where the inner volumes and the outer zips of a release are written, and
// the names that place files in it.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The base folder text followed directly by the target folder text (no separator is put
// between them), expanded to a full path against the program's folder (ProgramHomePath), with a
// trailing separator, so a relative base folder lies below it. Empty when both texts are empty,
// as no folder can be formed then.
std::string ReleaseFolder(const std::string& baseFolder, const std::string& targetFolder);

// What the user names for one release: the Packaging page's boxes (veldrin-cli's options), and
// the folder that is packed.
struct TReleasePaths {
    std::string baseFolder;
    std::string targetFolder;
    std::string innerName;     // the volumes' base name
    std::string outerName;     // the zips' base name
    std::string sourceFolder;  // empty: not compared
};

// Why a zip or volume name cannot be a plain file name in the release folder (`what` names it,
// as "the zips' name"): a double quote, a control character, a leading "-" or a separator ("/"
// and "\" both). Empty when it can.
std::string PlainNameProblem(const std::string& what, const std::string& name);

// Why the release cannot be built safely, one sentence each, none when it can: a name of the
// PlainNameProblem kinds, a target folder with such a character, a part that begins with "-"
// or a ".." part, a "%" in the volumes' name or the release folder (arj reads the archive's
// path as a format), a release folder outside the base folder (the folder the base text names
// up to its last separator) and a release folder that is the source folder or lies inside it.
// Forms the folders against the program's folder, as ReleaseFolder; so is a relative source
// folder read.
std::vector<std::string> UnsafeReleasePaths(const TReleasePaths& paths);

// The message that refuses a release with such problems, naming them all; none when there are
// none.
std::optional<std::string> ReleasePathsRefusal(const TReleasePaths& paths);
