// veldrin-cli check: the release checks on a release as pack would make it, from the same
// options, with no archiver run and no file written.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "release/ReleaseChecks.h"
#include "settings/RegStorage.h"
#include "tools/CliSeams.h"
#include "tools/Command.h"
#include "tools/Json.h"
#include "tools/ReleaseOptions.h"

// Only the options are declared here; the returned function does the work once the command line
// has been parsed. That is after this call has ended, so the arguments the options fill are held
// by a shared pointer which that function keeps a copy of.
TCommandRun AddCheckCommand(CLI::App& app) {
    auto a = std::make_shared<TReleaseArguments>();
    CLI::App* check = app.add_subcommand(
        "check", "Runs the release checks on what pack would make, packing nothing");
    AddReleaseOptions(*check, *a);
    check->footer(
        "Takes the options of pack, generates the NFO and file_id.diz from the templates as\n"
        "pack does before the archiver runs (\"disks\" as stored or given by --tag) and prints\n"
        "one finding a line, \"file:line:column: severity: message\". Exit status 1 when a\n"
        "finding is an error. Runs no archiver and writes no file. With --json the findings are\n"
        "an array of objects: file, line, column, severity, text.\n\n" +
        ArchiverChoicesText());
    return [a] {
        // With `false` for yes, no question gets an answer: one asked during the checks throws
        // TUnansweredQuestion and ends the command.
        TCliDialogs dialogs(false, "veldrin-cli check");
        // Declared after `dialogs`, so it is destroyed first and the installed pointer is cleared
        // before the object it points to goes.
        TDialogsInstalled installed(dialogs);
        TCliStatus status(false);
        TRegStorage store;
        TCliRelease release = ReadRelease(*a, store, status, true);
        // Has to come before CheckGenerated, which judges the generated texts.
        GenerateTexts(release);
        const std::vector<TFinding> findings = CheckGenerated(release);
        if (a->json) {
            TJsonWriter json(std::cout);
            json.BeginObject().Key("findings");
            WriteFindingsJson(json, findings, release.findingNames);
            json.End();
        } else {
            for (const TFinding& finding : findings)
                std::cout << FormatFinding(finding, release.findingNames) << "\n";
        }
        // Findings that are not errors are still printed but leave the status at 0.
        return HasError(findings) ? 1 : 0;
    };
}
