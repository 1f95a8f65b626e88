// veldrin-cli zip: one ZipFiles call with the given settings.
#include <iostream>

#include "platform/Files.h"
#include "tools/Command.h"
#include "zip/ZipWriter.h"

namespace {

TZipAction ParseAction(const std::string& text) {
    if (text == "replace") return zaReplace;
    if (text == "update") return zaUpdate;
    if (text == "freshen") return zaFreshen;
    throw TUsageError("unknown action '" + text + "' (replace, update or freshen)");
}

}  // namespace

int RunZipCommand(const std::vector<std::string>& args) {
    TZipWriter zip;
    std::vector<std::string> operands;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 == args.size()) throw TUsageError(arg + " needs a value");
            return args[++i];
        };
        if (optionsEnd || arg.empty() || arg[0] != '-' || arg == "-")
            operands.push_back(arg);
        else if (arg == "--")
            optionsEnd = true;
        else if (arg.size() == 2 && arg[1] >= '0' && arg[1] <= '9')
            zip.SetPackLevel(arg[1] - '0');
        else if (arg == "-r")
            zip.SetRecurse(true);
        else if (arg == "--action")
            zip.SetZipAction(ParseAction(value()));
        else if (arg == "--root")
            zip.SetRootDir(value());
        else if (arg == "--store-paths")
            zip.SetStorePaths(true);
        else if (arg == "--relative-paths")
            zip.SetRelativePaths(true);
        else if (arg == "--store-volumes")
            zip.SetStoreVolumes(true);
        else if (arg == "--dispose")
            zip.SetDispose(true);
        else
            throw TUsageError("unknown option " + arg);
        // Options and operands may be mixed; everything after the archive is a file.
        if (!operands.empty()) optionsEnd = true;
    }
    if (operands.empty()) throw TUsageError("no archive given");

    zip.SetZipName(files::FullPath(operands[0]));
    zip.SetFilesList(std::vector<std::string>(operands.begin() + 1, operands.end()));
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
