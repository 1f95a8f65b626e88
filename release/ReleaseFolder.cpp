/*
 * Builds the release folder's path and gathers the reasons not to pack into it. UnsafeReleasePaths
 * tests the folder and name texts as given, then the full path that ReleaseFolder makes of them,
 * and goes on after a problem so that the caller gets the whole list; ReleasePathsRefusal joins
 * that list into one sentence. The helpers return a message, or an empty string for no problem,
 * and messages quote names through Shown.
 */
#include "release/ReleaseFolder.h"

#include <cstdio>

#include "platform/Files.h"
#include "platform/FolderLinks.h"
#include "platform/ProgramHome.h"

std::string ReleaseFolder(const std::string& baseFolder, const std::string& targetFolder) {
    // No separator is put between the two: "out/" and "v1" give "out/v1", but "out" and "v1" give
    // "outv1".
    const std::string joined = baseFolder + targetFolder;
    if (joined.empty()) return {};
    return files::IncludeTrailingDelimiter(files::ProgramHomePath(joined));
}

namespace {

// Without the cast, bytes from 0x80 up, such as those of UTF-8 letters, would be negative where
// char is signed and count as control characters.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The name as a message can show it: control characters as escapes, so that a finding stays
// one line.
std::string Shown(const std::string& name) {
    std::string shown = "\"";
    for (char c : name) {
        if (!IsControl(c)) {
            shown += c;
            continue;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(c));
        shown += c == '\t' ? "\\t" : c == '\n' ? "\\n" : escape;
    }
    return shown + "\"";
}

// The problem of a character that no name may hold, or empty.
std::string CharacterProblem(const std::string& what, const std::string& name) {
    for (char c : name) {
        if (c == '"')
            return what + " " + Shown(name) +
                   " holds a double quote, which no Windows file name and no archiver's command "
                   "line can take";
        if (IsControl(c))
            return what + " " + Shown(name) + " holds a control character, which file names " +
                   "and archivers' command lines cannot take safely";
    }
    return {};
}

std::string SwitchProblem(const std::string& what, const std::string& name,
                          const std::string& how) {
    return what + " " + Shown(name) + " " + how +
           " with \"-\", which an archiver or another program would read as a switch";
}

// The parts of a path, split at both separators.
std::vector<std::string> Parts(const std::string& path) {
    // Starts with one empty part so that back() is valid; "a//b" gives "a", "" and "b".
    std::vector<std::string> parts(1);
    for (char c : path) {
        if (IsSeparator(c))
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

}  // namespace

// Stops at the first problem, so a name gets at most one message; an empty name passes.
std::string PlainNameProblem(const std::string& what, const std::string& name) {
    if (std::string problem = CharacterProblem(what, name); !problem.empty()) return problem;
    if (name.starts_with('-')) return SwitchProblem(what, name, "begins");
    for (char c : name)
        if (IsSeparator(c))
            return what + " " + Shown(name) +
                   " holds a path separator: it must be a plain name inside the release folder";
    return {};
}

std::vector<std::string> UnsafeReleasePaths(const TReleasePaths& paths) {
    std::vector<std::string> problems;
    auto add = [&problems](std::string problem) {
        if (!problem.empty()) problems.push_back(std::move(problem));
    };
    const std::string target = "the target folder";
    add(CharacterProblem(target, paths.targetFolder));
    // Collected over all parts, so that each problem is reported once; only a whole part ".."
    // climbs, and "a..b" passes.
    bool climbs = false, switches = false;
    for (const std::string& part : Parts(paths.targetFolder)) {
        climbs = climbs || part == "..";
        switches = switches || part.starts_with('-');
    }
    if (switches) add(SwitchProblem(target, paths.targetFolder, "has a part that begins"));
    if (climbs)
        add(target + " " + Shown(paths.targetFolder) +
            " holds \"..\" as a part: the release folder must lie inside the base folder");
    add(PlainNameProblem("the volumes' name", paths.innerName));
    add(PlainNameProblem("the zips' name", paths.outerName));
    // arj takes the archive's path as a format: "%s" in it reads memory, "%f" changes the path.
    const std::string format =
        " holds \"%\", which an archiver reads as a format in the path "
        "of its volumes";
    if (paths.innerName.find('%') != std::string::npos)
        add("the volumes' name " + Shown(paths.innerName) + format);

    const std::string folder = ReleaseFolder(paths.baseFolder, paths.targetFolder);
    // With both folder texts empty there is no path to compare, and only the names' problems are
    // returned.
    if (folder.empty()) return problems;
    // As the texts are joined without a separator, the end of the base may be just the start of a
    // folder's name: "/out/rel" and "v1" give "/out/relv1/", which is compared with "/out/".
    const std::string baseText =
        files::ExtractFilePath(files::NormalizeSeparators(paths.baseFolder));
    const std::string base = files::IncludeTrailingDelimiter(
        baseText.empty() ? files::ProgramHomeDir() : files::ProgramHomePath(baseText));
    if (folder.find('%') != std::string::npos) add("the release folder " + Shown(folder) + format);
    // A ".." was reported above and is not reported again here. The separator ending the base
    // keeps "/output/" from passing as inside "/out/".
    if (!climbs && !folder.starts_with(base))
        add("the release folder " + Shown(folder) + " lies outside the base folder " + Shown(base));
    if (!paths.sourceFolder.empty() &&
        files::IsSameOrInside(folder, files::ProgramHomePath(paths.sourceFolder)))
        add("the release folder " + Shown(folder) + " is the source folder " +
            Shown(paths.sourceFolder) +
            " or lies inside it: the archiver would pack the release into itself");
    return problems;
}

// Nothing when the list is empty; two problems a and b end the sentence as "a; b.".
std::optional<std::string> ReleasePathsRefusal(const TReleasePaths& paths) {
    const std::vector<std::string> problems = UnsafeReleasePaths(paths);
    if (problems.empty()) return std::nullopt;
    std::string text = "The release cannot be packed: ";
    for (std::size_t i = 0; i < problems.size(); ++i) text += (i ? "; " : "") + problems[i];
    return text + ".";
}
