#include "StandInArchiver.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <thread>

#include "platform/AsciiCase.h"
#include "platform/Files.h"

namespace {

struct Archiver {
    const char* name;
    const char* archiveExtension;  // of the archive path it is given
    const char* firstExtension;    // of volume 0, after the path without its extension
    const char* secondExtension;   // of volume 1; each later one counts on from the one before
    // What follows the last number the digits hold: a digit more (7-Zip's .999, .1000), the
    // number as the whole extension (ARJ's .a99, .100), or the next letter (RAR's .r99, .s00).
    enum { MoreDigits, NumberAlone, NextLetter } pastLastNumber;
    const char* methodSwitch;  // followed by one digit
    int highestMethod;
};

constexpr Archiver Archivers[] = {
    {"arj", ".arj", ".arj", ".a01", Archiver::NumberAlone, "-m", 4},
    {"rar", ".rar", ".rar", ".r00", Archiver::NextLetter, "-m", 5},
    {"ace", ".ace", ".ace", ".c00", Archiver::NextLetter, "-m", 5},
    {"7z", ".7z", ".7z.001", ".7z.002", Archiver::MoreDigits, "-mx", 9},
};

// A test's source folder is small; more means the stand-in runs in the wrong folder.
constexpr std::size_t MaxSourceBytes = 64u << 20;

// The archivers on Windows read a mask without regard to case, "*.*" being every file; elsewhere
// a mask is a pattern of the name as it stands, so "*.*" takes only names with a dot.
#ifdef _WIN32
constexpr bool WindowsMasks = true;
#else
constexpr bool WindowsMasks = false;
#endif

// The extension after `extension`, counted on as the archivers count: the last digit goes up and
// a 9 carries into the one before; a carry out of all the digits goes as the archiver's rule says.
std::string NextExtension(const Archiver& archiver, std::string extension) {
    std::size_t digit = extension.size();
    while (digit > 1 && extension[digit - 1] == '9') extension[--digit] = '0';
    if (digit > 1 && std::isdigit(static_cast<unsigned char>(extension[digit - 1]))) {
        ++extension[digit - 1];
        return extension;
    }
    switch (archiver.pastLastNumber) {
        case Archiver::MoreDigits:
            return extension.insert(digit, "1");
        case Archiver::NumberAlone:
            return "." + std::string(1, '1') + extension.substr(digit);
        case Archiver::NextLetter:
            break;
    }
    ++extension[digit - 1];
    return extension;
}

bool SameLetter(char a, char b) { return WindowsMasks ? LowerAscii(a) == LowerAscii(b) : a == b; }

bool Matches(const char* mask, const char* name) {
    if (*mask == '\0') return *name == '\0';
    if (*mask == '*') return Matches(mask + 1, name) || (*name && Matches(mask, name + 1));
    return *name && (*mask == '?' || SameLetter(*mask, *name)) && Matches(mask + 1, name + 1);
}

bool Selected(const std::vector<std::string>& masks, const std::string& name) {
    return std::any_of(masks.begin(), masks.end(), [&](const std::string& mask) {
        return (WindowsMasks && mask == "*.*") || Matches(mask.c_str(), name.c_str());
    });
}

// The selected files below `folder` (relative names, in the folder's own name order).
void Select(const std::string& folder, const std::string& prefix,
            const std::vector<std::string>& masks, bool recurse, std::vector<std::string>& out) {
    std::vector<files::TDirEntry> entries = files::ListDirectory(folder);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const files::TDirEntry& entry : entries)
        if (entry.attributes & files::faDirectory) {
            if (recurse)
                Select(folder + entry.name + files::PathDelim,
                       prefix + entry.name + files::PathDelim, masks, true, out);
        } else if (Selected(masks, entry.name)) {
            out.push_back(prefix + entry.name);
        }
}

// Written in place under the volume's own name, as the archivers write theirs: one that is
// ended on the way leaves its volumes so far and no other file.
void WriteVolume(const std::string& path, const std::string& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out) written = std::fclose(out) == 0 && written;
    if (!written) throw std::runtime_error("cannot write " + path);
}

int Refuse(StandInLog& log, const std::string& reason) {
    log.Add("error", reason);
    std::fprintf(stderr, "stand-in: %s\n", reason.c_str());
    return 7;
}

}  // namespace

StandInLog::~StandInLog() {
    const char* path = std::getenv("VELDRIN_STANDIN_LOG");
    if (!path) return;
    lines_ += "end\n";
    if (std::FILE* out = std::fopen(path, "ab")) {
        std::fwrite(lines_.data(), 1, lines_.size(), out);
        std::fclose(out);
    }
}

void StandInLog::Add(const char* key, const std::string& value) {
    lines_ += key + ("=" + value) + "\n";
}

std::string StandInName() {
    const std::string module = files::ExtractFileName(files::ProgramPath());
    return LowerAscii(module.substr(0, module.size() - files::ExtractFileExt(module).size()));
}

int RunStandInArchiver(const std::string& self, const std::vector<std::string>& args,
                       StandInLog& log) {
    const Archiver* archiver = nullptr;
    for (const Archiver& a : Archivers)
        if (self == a.name) archiver = &a;
    if (!archiver) return Refuse(log, "started under an unknown name " + self);
    if (args.empty() || LowerAscii(args[0]) != "a")
        return Refuse(log, "only the command a is known");

    bool recurse = false;
    std::size_t volumeSize = 0;
    std::string archive;
    std::vector<std::string> masks;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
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
                const std::string method = archiver->methodSwitch;
                const char level = word.size() == method.size() + 1 ? word.back() : '\0';
                if (word.compare(0, method.size(), method) != 0 || level < '0' ||
                    level > '0' + archiver->highestMethod)
                    return Refuse(log, "bad method " + word);
            }
        } else if (archive.empty()) {
            archive = word;
        } else {
            masks.push_back(word);
        }
    }
    const std::string extension = archiver->archiveExtension;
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
            files::TDirEntry info;
            if (files::GetEntryInfo(name, info) && data.size() + info.size > MaxSourceBytes)
                return Refuse(log, "more than 64 MiB to archive");
            data += files::ReadFileBytes(name);
        }
        const std::string base = archive.substr(0, archive.size() - extension.size());
        std::string volume = archiver->firstExtension;
        for (std::size_t start = 0; start == 0 || start < data.size(); start += volumeSize) {
            WriteVolume(base + volume, data.substr(std::min(start, data.size()), volumeSize));
            if (const char* pause = std::getenv("VELDRIN_STANDIN_VOLUME_DELAY_MS"))
                std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(pause)));
            volume = start == 0 ? archiver->secondExtension : NextExtension(*archiver, volume);
        }
    } catch (const std::exception& e) {
        return Refuse(log, e.what());
    }
    return 0;
}
