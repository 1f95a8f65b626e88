// veldrin-cli verify: the release check on a release folder.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "packaging/ReleaseVerify.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "tools/Command.h"

TCommandRun AddVerifyCommand(CLI::App& app) {
    auto folder = std::make_shared<std::string>();
    CLI::App* verify = app.add_subcommand("verify", "Checks the zips of the release folder FOLDER");
    verify->add_option("FOLDER", *folder, "The release folder")->type_name("DIR");
    verify->footer(
        "Tests every zip of FOLDER (each entry decompressed, its CRC-32 and size checked),\n"
        "compares the SFV file there with the zips and checks that the disks run from 01\n"
        "without a gap. Prints one line per problem; exit status 1 when there is one.");
    return [folder] {
        if (folder->empty()) throw TUsageError("no release folder given");
        const std::string path = files::FullPath(*folder);
        if (!files::DirectoryExists(path)) throw EInOutError("There is no folder " + path);
        const std::vector<std::string> problems = VerifyRelease(path);
        for (const std::string& line : problems) std::cout << line << "\n";
        return problems.empty() ? 0 : 1;
    };
}
