// veldrin-cli zip: one ZipFiles call with the given settings.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "platform/Files.h"
#include "platform/UiSeams.h"
#include "tools/Command.h"
#include "tools/Console.h"
#include "zip/Wildcard.h"
#include "zip/ZipWriter.h"

namespace {

// The exit status of a run that added no file, as other zip tools give it.
constexpr int NothingToDo = 12;

struct TZipArguments {
    CLI::Option* level = nullptr;  // -0 to -9, the last given counting
    bool recurse = false;
    TZipAction action = zaUpdate;
    std::string root;
    bool storePaths = false, relativePaths = false, storeVolumes = false, dispose = false;
    std::string archive;
    std::vector<std::string> files;
};

// The action's name; the description shows the choices in --help, where the completion reads
// them.
CLI::Validator ActionName() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            if (text == "replace" || text == "update" || text == "freshen") return {};
            return "unknown action '" + text + "' (replace, update or freshen)";
        },
        "{replace,update,freshen}");
}

// Shows the ten level flags as one option.
class TZipFormatter final : public CLI::Formatter {
public:
    explicit TZipFormatter(const CLI::Option* level) : level_(level) {}
    std::string make_option_name(const CLI::Option* option, bool positional) const override {
        return option == level_ ? "-0..-9" : CLI::Formatter::make_option_name(option, positional);
    }

private:
    const CLI::Option* level_;
};

// A folder named as a FILE is searched with its subfolders under -r and left out otherwise;
// the writer itself only ever takes the files in it through a wildcard.
std::vector<std::string> FolderOperandsExpanded(const TZipArguments& a) {
    std::vector<std::string> files;
    for (const std::string& file : a.files) {
        const std::string path = files::ExtractFilePath(file).empty() && !a.root.empty()
                                     ? files::IncludeTrailingDelimiter(a.root) + file
                                     : file;
        files::TDirEntry info{};
        if (HasWildcards(file) || !files::GetEntryInfo(path, info) ||
            (info.attributes & files::faDirectory) == 0) {
            files.push_back(file);
        } else if (a.recurse) {
            files.push_back(files::IncludeTrailingDelimiter(path) + "*");
        } else {
            std::cerr << "veldrin-cli zip: skipping " << file
                      << ": a folder (-r adds what it holds)\n";
        }
    }
    return files;
}

// A stop asked for by Ctrl-C, SIGTERM or SIGHUP ends the call at the writer's next pause, which
// discards the temporary file; the exit status names the signal, as for pack.
void StopWhenAsked() {
    if (console::StopRequested()) throw TStopped("stopped; nothing was written");
}

int Run(const TZipArguments& a) {
    const std::string archive = files::FullPath(a.archive);
    const bool existed = files::FileExists(archive);
    console::TStopOnInterrupt interrupt(
        "veldrin-cli zip: stopping (Ctrl-C again ends the run at once)\n");
    ui::SetProcessMessages(StopWhenAsked);
    struct Unset {
        ~Unset() { ui::SetProcessMessages(nullptr); }
    } unset;

    TZipWriter zip;
    const int level = a.level->count() != 0 ? a.level->as<int>() : 6;
    zip.SetPackLevel(level);
    zip.SetStoreOnly(level == 0);
    zip.SetWriteUnchanged(false);
    zip.SetRecurse(a.recurse);
    zip.SetZipAction(a.action);
    if (!a.root.empty()) zip.SetRootDir(a.root);
    zip.SetStorePaths(a.storePaths);
    zip.SetRelativePaths(a.relativePaths);
    zip.SetStoreVolumes(a.storeVolumes);
    zip.SetDispose(a.dispose);
    zip.SetZipName(archive);
    zip.SetFilesList(FolderOperandsExpanded(a));
    zip.OnNoSuchFile = [](TZipWriter&, const std::string& name) {
        std::cerr << "veldrin-cli zip: no such file: " << name << "\n";
    };
    zip.OnSkippingFile = [](TZipReader&, TSkipReason, int, const std::string& name) {
        std::cerr << "veldrin-cli zip: skipping " << name
                  << ": an entry of that name is already in the archive\n";
    };
    // A file that is there but could not be added fails the command, once the others are in.
    int notAdded = 0;
    zip.OnFileError = [&](TZipWriter&, const std::string&, const std::string& message) {
        std::cerr << "veldrin-cli zip: " << message << "\n";
        ++notAdded;
    };
    const int added = zip.ZipFiles();
    std::cout << added << "\n";
    if (added == 0) {
        std::cerr << "veldrin-cli zip: " << (notAdded == 0 ? "nothing to do: " : "")
                  << "no file was added; "
                  << (existed ? a.archive + " was left as it was" : "no archive was written")
                  << "\n";
        if (notAdded == 0) return NothingToDo;
    }
    return notAdded == 0 ? 0 : 1;
}

}  // namespace

TCommandRun AddZipCommand(CLI::App& app) {
    auto a = std::make_shared<TZipArguments>();
    CLI::App* zip = app.add_subcommand("zip", "Writes ARCHIVE from the FILEs, or updates it");
    // Options may stand anywhere, also after the archive; "--" ends them.
    a->level =
        zip->add_flag(std::string("-0{0},-1{1},-2{2},-3{3},-4{4},-5{5},-6{6},-7{7},-8{8},-9{9}"))
            ->description(
                "The compression level: 0 stores the files, 1 is the fastest "
                "deflate, 9 the smallest (default: 6)")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    zip->formatter(std::make_shared<TZipFormatter>(a->level));
    zip->add_flag(
        "-r", a->recurse,
        "Search subfolders too for the wildcards, and add a folder FILE with its subfolders");
    zip->add_option_function<std::string>(
           "--action",
           [a](const std::string& text) {
               a->action = text == "replace" ? zaReplace : text == "freshen" ? zaFreshen : zaUpdate;
           },
           "What happens to an existing ARCHIVE's entries (default: update)")
        ->check(ActionName());
    zip->add_option("--root", a->root, "The folder where bare names are looked for")
        ->type_name("DIR");
    zip->add_flag("--store-paths", a->storePaths, "Store the folder paths in the entries");
    zip->add_flag("--relative-paths", a->relativePaths,
                  "Store the paths relative to the root folder");
    zip->add_flag("--store-volumes", a->storeVolumes, "Store the drive or volume part as well");
    zip->add_flag("--dispose", a->dispose, "Delete the files once they are in the archive");
    zip->add_option("ARCHIVE", a->archive, "The archive to write")->required();
    zip->add_option("FILE", a->files,
                    "Files to add: bare names are looked for in the root folder, wildcards are "
                    "searched");
    zip->footer(
        "Prints the number of files compressed. A FILE that exists but cannot be added is named\n"
        "on standard error, the others are written, and the exit status is 1. A FILE that is\n"
        "missing, or a folder without -r, is named on standard error and left out. When no\n"
        "file at all is added, nothing is written and the exit status is 12 (1 when a FILE\n"
        "could not be added). Under -r a folder is added with its subfolders. Options may\n"
        "follow ARCHIVE; \"--\" ends them.\n\n"
        "Ctrl-C (or SIGTERM, SIGHUP) stops the run: the temporary file is deleted, ARCHIVE is\n"
        "left as it was, and the exit status is 128 + the signal's number (130 for Ctrl-C).");
    return [a] { return Run(*a); };
}
