// veldrin-cli zip: one ZipFiles call with the given settings.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "platform/Files.h"
#include "tools/Command.h"
#include "zip/ZipWriter.h"

namespace {

struct ZipArguments {
    int level = 6;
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

int Run(const ZipArguments& a) {
    TZipWriter zip;
    zip.SetPackLevel(a.level);
    zip.SetRecurse(a.recurse);
    zip.SetZipAction(a.action);
    if (!a.root.empty()) zip.SetRootDir(a.root);
    zip.SetStorePaths(a.storePaths);
    zip.SetRelativePaths(a.relativePaths);
    zip.SetStoreVolumes(a.storeVolumes);
    zip.SetDispose(a.dispose);
    zip.SetZipName(files::FullPath(a.archive));
    zip.SetFilesList(a.files);
    zip.OnNoSuchFile = [](TZipWriter&, const std::string& name) {
        std::cerr << "no such file: " << name << "\n";
    };
    zip.OnSkippingFile = [](TZipReader& sender, TSkipReason, int index) {
        std::cerr << "skipping " << sender.Entry(index).FullName()
                  << ": an entry of that name is already in the archive\n";
    };
    // A file that is there but could not be added fails the command, once the others are in.
    int notAdded = 0;
    zip.OnFileError = [&](TZipWriter&, const std::string&, const std::string& message) {
        std::cerr << "veldrin-cli zip: " << message << "\n";
        ++notAdded;
    };
    std::cout << zip.ZipFiles() << "\n";
    return notAdded == 0 ? 0 : 1;
}

}  // namespace

TCommandRun AddZipCommand(CLI::App& app) {
    auto a = std::make_shared<ZipArguments>();
    CLI::App* zip = app.add_subcommand("zip", "Writes ARCHIVE from the FILEs, or updates it");
    // Options and operands may be mixed; everything after the archive is a file.
    zip->positionals_at_end();
    zip->add_flag("-0{0},-1{1},-2{2},-3{3},-4{4},-5{5},-6{6},-7{7},-8{8},-9{9}", a->level,
                  "The compression level, from 0 (stored) to 9 (default: 6)")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    zip->add_flag("-r", a->recurse, "Search subfolders too for the wildcards");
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
        "on standard error, the others are written, and the exit status is 1.");
    return [a] { return Run(*a); };
}
