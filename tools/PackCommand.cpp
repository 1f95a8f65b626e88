// veldrin-cli pack: the whole road of a release without a window, by the same steps as the main
// window takes: the settings as initForm reads them, the names the Packaging page proposes, the
// release checks, the inner build, "disks" and both descriptions, and the outer build.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>

#include "packaging/InnerBuild.h"
#include "packaging/OuterBuild.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/ProgramHome.h"
#include "release/DiskNumber.h"
#include "release/ReleaseChecks.h"
#include "release/ReleaseFolder.h"
#include "settings/RegStorage.h"
#include "settings/SettingNames.h"
#include "tools/CliSeams.h"
#include "tools/Command.h"
#include "tools/Completion.h"
#include "tools/Console.h"
#include "tools/Json.h"
#include "tools/ReleaseOptions.h"

namespace {

struct TPackArguments {
    TReleaseArguments release;
    bool yes = false, force = false;
    bool sfv = false, diskNumbers = false;
    bool quiet = false, verbose = false;
    int jobs = 0;                      // zips written at a time
    CLI::Option* jobsGiven = nullptr;  // else the stored preference decides
};

// The findings on standard error, which keeps standard output for the release folder.
void ReportFindings(const std::vector<TFinding>& findings, const TFindingFileNames& names) {
    for (const TFinding& finding : findings) std::cerr << FormatFinding(finding, names) << "\n";
}

// The findings of `after` that `before` did not have.
std::vector<TFinding> NewFindings(const std::vector<TFinding>& after,
                                  const std::vector<TFinding>& before) {
    std::vector<TFinding> added;
    for (const TFinding& finding : after)
        if (std::find(before.begin(), before.end(), finding) == before.end())
            added.push_back(finding);
    return added;
}

// Without --force a release with an error is not packed; the text names the errors' places.
std::optional<std::string> ErrorsRefusal(const std::vector<TFinding>& findings,
                                         const TFindingFileNames& names, const std::string& after) {
    std::size_t errors = 0;
    std::string places;
    for (const TFinding& finding : findings) {
        if (finding.severity != TSeverity::Error) continue;
        ++errors;
        const std::string line = FormatFinding(finding, names);
        places += (places.empty() ? "" : ", ") + line.substr(0, line.find(": error: "));
    }
    if (errors == 0) return std::nullopt;
    return "the release checks found " + std::to_string(errors) +
           (errors == 1 ? " error (" : " errors (") + places + "); " + after +
           " (--force packs it anyway)";
}

// The archiver's last lines as a terminal would have shown them (process::LastLines), after the
// reason it failed.
std::string WithOutput(const std::string& reason, const std::string& output) {
    constexpr std::size_t Shown = 10;
    const std::string lines = process::LastLines(output, Shown);
    if (lines.empty()) return reason;
    std::string text = reason + "; its last output:\n  ";
    for (char c : lines) text += c == '\n' ? std::string("\n  ") : std::string(1, c);
    return text;
}

// What the run made, as one document; an empty folder or SFV name is null (a run the checks
// refused has no zips, and before the archiver no release folder).
void PrintJson(const std::string& folder, int volumes, const std::vector<std::string>& zips,
               const std::string& sfv, const std::vector<TFinding>& findings,
               const TFindingFileNames& names) {
    TJsonWriter json(std::cout);
    json.BeginObject().Key("release_folder");
    if (folder.empty())
        json.Null();
    else
        json.String(folder);
    json.Key("volumes").Number(volumes).Key("zips").BeginArray();
    for (const std::string& zip : zips) json.String(zip);
    json.End().Key("sfv");
    if (sfv.empty())
        json.Null();
    else
        json.String(sfv);
    json.Key("findings");
    WriteFindingsJson(json, findings, names);
    json.End();
}

int Run(const TPackArguments& a) {
    const bool terminal = console::StandardErrorIsTerminal();
    TCliDialogs dialogs(a.yes, "veldrin-cli pack", a.quiet);
    TDialogsInstalled installed(dialogs);
    TCliStatus status(terminal);
    status.SetQuiet(a.quiet);
    // A stop ends the archiver, as the window's Stop does, or goes where the window's Cancel
    // goes: between the zips. The archiver runs in a group of its own, so a Ctrl-C on a
    // terminal reaches only this program, which ends it.
    console::TStopOnInterrupt interrupt(
        std::string(terminal ? "\n" : "") +
        "veldrin-cli pack: stopping; the archiver is ended and its volumes deleted, a zip being "
        "written is finished first (Ctrl-C again ends the run at once)\n");

    TRegStorage store;
    TCliRelease release = ReadRelease(a.release, store, status, false);
    TCompression& driver = *release.driver;
    TReleaseDocument& document = release.document;

    // The checks before the archiver runs, with "disks" as it stands; those that need the
    // number of volumes come again after the inner build.
    GenerateTexts(release);
    const std::vector<TFinding> before = CheckGenerated(release);
    ReportFindings(before, release.findingNames);
    // Names that no build may go past are refused also with --force.
    const TInnerBuildRequest& request = release.request;
    if (std::optional<std::string> refusal =
            ReleasePathsRefusal({request.baseFolder, request.targetFolder, request.innerName,
                                 request.outerName, request.sourceFolder}))
        throw Exception(*refusal + " Nothing was packed.");
    if (!a.force)
        if (std::optional<std::string> refusal =
                ErrorsRefusal(before, release.findingNames, "nothing was packed")) {
            if (a.release.json) PrintJson("", 0, {}, "", before, release.findingNames);
            throw Exception(*refusal);
        }

    if (console::StopRequested()) throw TStopped("stopped; nothing was packed");
    TInnerOutcome inner;
    {
        // The archiver's own output is shown with -v, where the elapsed time would draw over
        // it; otherwise it is kept for a failure.
        driver.ArchiverOutput =
            a.verbose ? process::TOutput::Inherited : process::TOutput::Captured;
        if (a.verbose)
            driver.OnStart = [](const std::string& line) {
                std::cerr << "veldrin-cli pack: running " << line << "\n";
            };
        driver.OnWaiting = [&status, verbose = a.verbose](const TArchiverWait& wait) {
            if (!verbose) status.Waiting(wait);
            return !console::StopRequested();
        };
        console::TStdoutToStderr archiverOutput;
        inner = BuildInnerPackage(
            driver, release.request,
            [&dialogs](const std::string& text, bool) { return dialogs.Question(text); });
        status.EndWaiting();
    }
    if (inner.kind == TInnerOutcome::Kind::Stopped)
        throw TStopped(
            "stopped the archiver and deleted the volumes it had made; nothing was "
            "packed");
    if (console::StopRequested())
        throw TStopped("stopped after the archiver; what it made stays in " +
                       release.releaseFolder);
    const std::string folder = driver.TargetFolder();
    const int count = inner.volumes;
    switch (inner.kind) {
        case TInnerOutcome::Kind::Adopted:
            // A rerun over the volumes of a stopped or failed run carries on with them, as they are
            // (the count is never 0 then).
            dialogs.Information(InnerOutcomeText(inner));
            break;
        case TInnerOutcome::Kind::Ran:
            if (!inner.run.Started() || inner.run.exitCode != 0)
                throw Exception(WithOutput(inner.run.Describe(), inner.run.output));
            if (count == 0)
                throw Exception(
                    WithOutput("the archiver left no volume in " + folder, inner.run.output));
            break;
        default:
            throw Exception(InnerOutcomeText(inner));
    }
    if (!a.quiet) std::cerr << "Release generated " << count << " files.\n";

    // The count question is not asked: "disks" is the count, as Yes makes it in the window.
    document.changeTag("disks", formatDiskNumber(count));
    GenerateTexts(release);
    const std::vector<TFinding> added = NewFindings(CheckGenerated(release), before);
    ReportFindings(added, release.findingNames);
    std::vector<TFinding> findings = before;
    findings.insert(findings.end(), added.begin(), added.end());
    if (!a.force)
        if (std::optional<std::string> refusal =
                ErrorsRefusal(added, release.findingNames, "the volumes stay in " + folder)) {
            if (a.release.json) PrintJson(folder, count, {}, "", findings, release.findingNames);
            throw Exception(*refusal);
        }

    const TOuterRelease outer =
        OuterReleaseFor(store, folder, release.names.outerFiles, document, a.sfv, a.diskNumbers);
    status.SetQuiet(true);
    const int jobs = a.jobsGiven->count() ? a.jobs : store.ReadInt(setting::ZipJobs);
    TOuterOutcome outcome;
    {
        TCliProgress progress(terminal, a.quiet);
        outcome = BuildOuterPackage(driver, outer, progress, status, OuterJobs(jobs));
    }
    if (outcome == TOuterOutcome::Aborted)
        throw TStopped("stopped; the zips made are complete, the volumes not zipped stay in " +
                       folder);
    if (a.release.json) {
        std::vector<std::string> zips;
        for (int disk = 1; disk <= count; ++disk)
            zips.push_back(outer.outerName + formatDiskNumber(disk) + ".zip");
        PrintJson(folder, count, zips, outer.writeSfv ? outer.outerName + ".sfv" : "", findings,
                  release.findingNames);
    } else {
        std::cout << folder << "\n";
    }
    return 0;
}

}  // namespace

TCommandRun AddPackCommand(CLI::App& app) {
    auto a = std::make_shared<TPackArguments>();
    CLI::App* pack = app.add_subcommand("pack", "Makes a whole release from a source folder");
    AddReleaseOptions(*pack, a->release);
    a->jobsGiven = pack->add_option("--jobs", a->jobs,
                                    "The zips written at a time, 1 for one after the other "
                                    "(default: the stored preference, else one for each core)")
                       ->type_name("N")
                       ->check(NumberFrom(1));
    CompleteValues(a->jobsGiven, "$(seq 1 \"$(nproc)\")");
    pack->add_flag("--sfv", a->sfv,
                   "Write <outer name>.sfv with the CRC of every zip (default: the stored "
                   "preference)");
    pack->add_flag("--disk-numbers", a->diskNumbers,
                   "Put each zip's own disk number into its file_id.diz (default: the stored "
                   "preference)");
    pack->add_flag("--yes", a->yes,
                   "Answer the program's questions with Yes; without it a question ends the run "
                   "(exit status 2)");
    pack->add_flag("--force", a->force, "Pack also when the release checks find an error");
    CLI::Option* quiet = pack->add_flag(
        "-q,--quiet", a->quiet,
        "Show no status lines, progress or archiver output; only findings and errors");
    pack->add_flag("-v,--verbose", a->verbose,
                   "Show the archiver's command line and its output as it runs (otherwise its "
                   "last lines are shown only when it fails)")
        ->excludes(quiet);
    pack->footer(
        "Reads the settings of the program and runs the release checks as veldrin-cli check\n"
        "does, the findings on standard error; an error ends the run before the archiver runs\n"
        "(exit status 1) unless --force is given; a name that would reach the archiver's\n"
        "switches or lead out of the base or release folder, and a release folder inside the\n"
        "source, end it even then. Then runs the archiver in the source folder, sets \"disks\"\n"
        "to the number of volumes, generates the NFO and file_id.diz from the templates,\n"
        "checks what the number changes (an error ends the run, the volumes kept) and zips\n"
        "each volume with both. Prints the release folder last; with --json a document naming\n"
        "the release folder, the volumes, the zips, the SFV file and the findings.\n\n"
        "Run again on a release folder that a stopped or failed run left, it does not run the\n"
        "archiver over the volumes there: it carries on zipping them from the first one left,\n"
        "the zips made kept as they are.\n\n"
        "Ctrl-C (or SIGTERM, SIGHUP) stops the run as the window's Cancel does: the zip being\n"
        "written is finished, the volumes not yet zipped stay in the release folder, and the\n"
        "run ends with exit status 128 + the signal's number (130 for Ctrl-C). During the\n"
        "archiver it ends the archiver at once and deletes the volumes it made, and nothing is\n"
        "packed. A second Ctrl-C ends the run at once.\n\n" +
        ArchiverChoicesText());
    return [a] { return Run(*a); };
}
