// Stands in for the RAR and ACE archivers, which cannot be had here; the tests put it on PATH as
// "rar" and "ace". It takes the command line as those programs do where the program relies on
// it ("a", -r, -y, -v<size>[k], -m<method>, other switches, the archive, the masks), writes the
// volumes under their names (name.rar, name.r00, ... or name.ace, name.c00, ...) from the selected
// files' bytes, and appends what it was given to the file $VELDRIN_STANDIN_LOG: its name, working
// folder, console title and arguments, one per line. $VELDRIN_STANDIN_DELAY_MS makes it slow.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

std::string ConsoleTitle() {
#ifdef _WIN32
    STARTUPINFOA startup;
    GetStartupInfoA(&startup);
    return startup.lpTitle ? startup.lpTitle : "";
#else
    return "";
#endif
}

bool Matches(const char* mask, const char* name) {
    if (*mask == '\0') return *name == '\0';
    if (*mask == '*') return Matches(mask + 1, name) || (*name && Matches(mask, name + 1));
    return *name && (*mask == '?' || *mask == *name) && Matches(mask + 1, name + 1);
}

bool Selected(const std::vector<std::string>& masks, const std::string& name) {
    for (const std::string& mask : masks) {
#ifdef _WIN32
        if (mask == "*.*") return true;  // every file, as on Windows
#endif
        if (Matches(mask.c_str(), name.c_str())) return true;
    }
    return false;
}

int Fail(const std::string& message) {
    std::cerr << "stand-in: " << message << "\n";
    return 7;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* logPath = std::getenv("VELDRIN_STANDIN_LOG")) {
        std::ofstream log(logPath, std::ios::app | std::ios::binary);
        log << "program=" << fs::path(argv[0]).stem().string() << "\n"
            << "cwd=" << fs::current_path().string() << "\n"
            << "title=" << ConsoleTitle() << "\n";
        for (int i = 1; i < argc; ++i) log << "arg=" << argv[i] << "\n";
        log << "end\n";
    }
    if (const char* delay = std::getenv("VELDRIN_STANDIN_DELAY_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));

    if (argc < 2 || Lower(argv[1]) != "a") return Fail("only the command a is known");
    bool recurse = false;
    std::uintmax_t volumeSize = 1440 * 1024;
    std::string archive;
    std::vector<std::string> masks;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.size() > 1 && arg[0] == '-') {
            if (arg == "-r")
                recurse = true;
            else if (arg.rfind("-v", 0) == 0) {
                std::string size = arg.substr(2);
                if (!size.empty() && Lower(size).back() == 'k') size.pop_back();
                if (size.empty() || size.find_first_not_of("0123456789") != std::string::npos)
                    return Fail("bad volume size " + arg);
                volumeSize = std::stoull(size) * 1024;
            } else if (arg.rfind("-m", 0) == 0 && (arg.size() != 3 || arg[2] < '0' || arg[2] > '5'))
                return Fail("bad method " + arg);
        } else if (archive.empty()) {
            archive = arg;
        } else {
            masks.push_back(arg);
        }
    }
    if (archive.empty()) return Fail("no archive named");
    if (masks.empty()) masks.push_back("*");
    std::string extension = Lower(fs::path(archive).extension().string());
    if (extension != ".rar" && extension != ".ace") return Fail("archive is not .rar or .ace");
    std::string laterPrefix = extension == ".rar" ? ".r" : ".c";

    std::vector<fs::path> selected;
    auto consider = [&](const fs::directory_entry& entry) {
        if (entry.is_regular_file() && Selected(masks, entry.path().filename().string()))
            selected.push_back(entry.path());
    };
    if (recurse)
        for (const auto& entry : fs::recursive_directory_iterator(".")) consider(entry);
    else
        for (const auto& entry : fs::directory_iterator(".")) consider(entry);
    std::sort(selected.begin(), selected.end());
    std::string data;
    for (const fs::path& file : selected) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        data += bytes.str();
    }

    std::string base = archive.substr(0, archive.size() - extension.size());
    std::size_t volumes = data.empty() ? 1 : (data.size() + volumeSize - 1) / volumeSize;
    for (std::size_t i = 0; i < volumes; ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%02zu", i - 1);
        std::string name = i == 0 ? archive : base + laterPrefix + number;
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        std::size_t start = std::min<std::size_t>(i * volumeSize, data.size());
        out.write(data.data() + start,
                  std::streamsize(std::min<std::size_t>(volumeSize, data.size() - start)));
        if (!out.flush()) return Fail("cannot write " + name);
    }
    return 0;
}
