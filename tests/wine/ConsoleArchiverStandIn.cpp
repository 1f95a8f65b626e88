// Stands in for the Windows console archivers ARJ, RAR and ACE, which cannot be had here; the
// Windows tests put it on PATH as arj.exe, rar.exe and ace.exe, and it knows which one it is from
// its own module name. It reads its command line from GetCommandLineA by the rules of the Windows
// C runtime, as those programs do, and takes what the program relies on: the command "a", -r, -y,
// -v<size in KiB>[k], -m<method>, other switches, the archive path (its extension the archiver's
// own) and the masks ("*.*" is every file). It writes the volumes under the archiver's names
// (ARJ name.arj, name.a01, ...; RAR name.rar, name.r00, ...; ACE name.ace, name.c00, ...), holding
// the bytes of the selected files of its working folder in name order, cut to the volume size.
// What it was given is appended to the file $VELDRIN_STANDIN_LOG, one "key=value" line each:
// program, commandline, cwd, title (the console's), startup-title, every arg, an error if it
// refused the command line or found more than 64 MiB to archive (exit code 7), then "end".
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/Files.h"
#include "platform/WinApi.h"

namespace {

struct Archiver {
    const char* name;
    const char* firstExtension;  // of volume 0
    const char* laterExtension;  // then the number of the volume minus numberOffset, two digits
    int numberOffset;
    int highestMethod;
};
constexpr std::size_t MaxSourceBytes = 64u << 20;

constexpr Archiver Archivers[] = {
    {"arj", ".arj", ".a", 0, 4},
    {"rar", ".rar", ".r", 1, 5},
    {"ace", ".ace", ".c", 1, 5},
};

std::string VolumeName(const Archiver& archiver, const std::string& base, int index) {
    if (index == 0) return base + archiver.firstExtension;
    char number[16];
    std::snprintf(number, sizeof number, "%02d", index - archiver.numberOffset);
    return base + archiver.laterExtension + number;
}

// The runtime's splitting: blanks and tabs separate outside quotes; 2n backslashes before a quote
// are n backslashes and the quote opens or closes, 2n+1 are n and a literal quote; "" inside
// quotes is a literal quote; other backslashes are literal. The program name ends at the first
// blank outside quotes, backslashes and all taken literally.
std::vector<std::string> SplitLikeTheRuntime(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    std::string word;
    bool quoted = false;
    for (; i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')); ++i)
        if (line[i] == '"')
            quoted = !quoted;
        else
            word += line[i];
    words.push_back(word);
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i == line.size()) return words;
        word.clear();
        quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
            if (i < line.size() && line[i] == '"') {
                word.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1)
                    word += '"';
                else if (quoted && i + 1 < line.size() && line[i + 1] == '"')
                    word += '"', ++i;
                else
                    quoted = !quoted;
                ++i;
            } else {
                word.append(backslashes, '\\');
                if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')))
                    word += line[i++];
            }
        }
        words.push_back(word);
    }
}

bool Matches(const char* mask, const char* name) {
    if (*mask == '\0') return *name == '\0';
    if (*mask == '*') return Matches(mask + 1, name) || (*name && Matches(mask, name + 1));
    return *name && (*mask == '?' || LowerAscii(*mask) == LowerAscii(*name)) &&
           Matches(mask + 1, name + 1);
}

bool Selected(const std::vector<std::string>& masks, const std::string& name) {
    return std::any_of(masks.begin(), masks.end(), [&](const std::string& mask) {
        return mask == "*.*" || Matches(mask.c_str(), name.c_str());
    });
}

// The selected files below `folder` (relative names, in the folder's own name order).
void Select(const std::string& folder, const std::string& prefix,
            const std::vector<std::string>& masks, bool recurse, std::vector<std::string>& out) {
    std::vector<files::DirEntry> entries = files::ListDirectory(folder);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const files::DirEntry& entry : entries)
        if (entry.attributes & files::faDirectory) {
            if (recurse)
                Select(folder + entry.name + "\\", prefix + entry.name + "\\", masks, true, out);
        } else if (Selected(masks, entry.name)) {
            out.push_back(prefix + entry.name);
        }
}

// The title of the console the stand-in runs in; empty without one.
std::string ConsoleTitle() {
    char buffer[1024];
    DWORD length = GetConsoleTitleA(buffer, sizeof buffer);
    return std::string(buffer, length < sizeof buffer ? length : 0);
}

struct Log {
    std::string lines;
    void Add(const char* key, const std::string& value) { lines += key + ("=" + value) + "\n"; }
    ~Log() {
        const char* path = std::getenv("VELDRIN_STANDIN_LOG");
        if (!path) return;
        lines += "end\n";
        if (std::FILE* out = std::fopen(path, "ab")) {
            std::fwrite(lines.data(), 1, lines.size(), out);
            std::fclose(out);
        }
    }
};

int Refuse(Log& log, const std::string& reason) {
    log.Add("error", reason);
    std::fprintf(stderr, "stand-in: %s\n", reason.c_str());
    return 7;
}

}  // namespace

int main() {
    Log log;
    const std::string module = files::ExtractFileName(files::ProgramPath());
    const std::string self =
        LowerAscii(module.substr(0, module.size() - files::ExtractFileExt(module).size()));
    const std::string line = GetCommandLineA();
    STARTUPINFOA startup;
    GetStartupInfoA(&startup);
    log.Add("program", self);
    log.Add("commandline", line);
    log.Add("cwd", files::CurrentDir());
    log.Add("title", ConsoleTitle());
    log.Add("startup-title", startup.lpTitle ? startup.lpTitle : "");
    std::vector<std::string> words = SplitLikeTheRuntime(line);
    for (std::size_t i = 1; i < words.size(); ++i) log.Add("arg", words[i]);

    const Archiver* archiver = nullptr;
    for (const Archiver& a : Archivers)
        if (self == a.name) archiver = &a;
    if (!archiver) return Refuse(log, "started under an unknown name " + self);
    if (words.size() < 2 || LowerAscii(words[1]) != "a")
        return Refuse(log, "only the command a is known");

    bool recurse = false;
    std::size_t volumeSize = 0;
    std::string archive;
    std::vector<std::string> masks;
    for (std::size_t i = 2; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.size() > 1 && word[0] == '-') {
            std::string value = word.substr(2);
            if (word == "-r") {
                recurse = true;
            } else if (word.compare(0, 2, "-v") == 0) {
                if (!value.empty() && LowerAscii(value.back()) == 'k') value.pop_back();
                if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
                    return Refuse(log, "bad volume size " + word);
                volumeSize = std::stoul(value) * 1024;
            } else if (word.compare(0, 2, "-m") == 0) {
                if (value.size() != 1 || value[0] < '0' || value[0] > '0' + archiver->highestMethod)
                    return Refuse(log, "bad method " + word);
            }
        } else if (archive.empty()) {
            archive = word;
        } else {
            masks.push_back(word);
        }
    }
    const std::string extension = archiver->firstExtension;
    if (archive.size() <= extension.size() ||
        !SameTextAscii(archive.substr(archive.size() - extension.size()), extension))
        return Refuse(log, "the archive " + archive + " does not end in " + extension);
    if (volumeSize == 0) return Refuse(log, "no volume size given");
    if (masks.empty()) return Refuse(log, "no files named");

    try {
        std::vector<std::string> selected;
        Select(files::IncludeTrailingDelimiter(files::CurrentDir()), "", masks, recurse, selected);
        std::string data;
        for (const std::string& name : selected) {
            // A test's source folder is small; more means the stand-in runs in the wrong folder.
            files::DirEntry info;
            if (files::GetEntryInfo(name, info) && data.size() + info.size > MaxSourceBytes)
                return Refuse(log, "more than 64 MiB to archive");
            data += files::ReadFileBytes(name);
        }
        const std::string base = archive.substr(0, archive.size() - extension.size());
        for (std::size_t start = 0, index = 0; index == 0 || start < data.size();
             start += volumeSize, ++index)
            files::WriteFileAtomically(VolumeName(*archiver, base, int(index)),
                                       data.substr(std::min(start, data.size()), volumeSize));
    } catch (const std::exception& e) {
        return Refuse(log, e.what());
    }
    return 0;
}
