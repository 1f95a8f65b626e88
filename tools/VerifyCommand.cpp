// veldrin-cli verify: the release check on a release folder.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "packaging/ReleaseVerify.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "tools/Command.h"
#include "tools/Json.h"

// Registers the verify command and returns the action that carries it out. Parsing fills a shared
// Arguments object; the action, run after the parse, resolves the folder, lets
// VerifyReleaseProblems collect the problems and prints them as plain lines or as one JSON object.
// The exit status depends only on whether there are problems, not on the form of the output.
TCommandRun AddVerifyCommand(CLI::App& app) {
    struct Arguments {
        std::string folder;
        bool json = false;
    };
    // Shared with the returned action, because CLI11 writes through these references after this
    // function has returned.
    auto a = std::make_shared<Arguments>();
    CLI::App* verify = app.add_subcommand("verify", "Checks the zips of the release folder FOLDER");
    verify->add_flag("--json", a->json, "Print the problems as one JSON document");
    verify->add_option("FOLDER", a->folder, "The release folder")->type_name("DIR");
    verify->footer(
        "Tests every zip of FOLDER (each entry decompressed, its CRC-32 and size checked, its\n"
        "local header compared with the central directory, the end record's count with the\n"
        "directory), compares the SFV file there with the zips, checks that the disks run\n"
        "from 01 without a gap and that no volume or temporary zip is left beside them.\n"
        "Prints one line per problem, \"file: text\"; exit status 1 when there is one. With\n"
        "--json: {\"folder\": ..., \"problems\": [{\"file\": ..., \"text\": ...}]}.");
    return [a] {
        // FOLDER is not marked as required, so its absence passes the parser and is reported here
        // as a usage error.
        if (a->folder.empty()) throw TUsageError("no release folder given");
        const std::string path = files::FullPath(a->folder);
        if (!files::DirectoryExists(path)) throw EInOutError("There is no folder " + path);
        const std::vector<TVerifyProblem> problems = VerifyReleaseProblems(path);
        if (a->json) {
            TJsonWriter json(std::cout);
            // Without problems the array is still written, empty.
            json.BeginObject().Key("folder").String(path).Key("problems").BeginArray();
            for (const TVerifyProblem& problem : problems)
                json.BeginObject()
                    .Key("file")
                    .String(problem.file)
                    .Key("text")
                    .String(problem.text)
                    .End();
            json.End().End();
        } else {
            for (const TVerifyProblem& problem : problems)
                std::cout << problem.file << ": " << problem.text << "\n";
        }
        return problems.empty() ? 0 : 1;
    };
}
