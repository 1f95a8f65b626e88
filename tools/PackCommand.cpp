// veldrin-cli pack: the whole road of a release without a window, by the same steps as the main
// window takes: the settings as initForm reads them, the names the Packaging page proposes, the
// inner build, "disks" and both descriptions, the release checks and the outer build.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <ctime>
#include <iostream>
#include <memory>

#include "packaging/AceCompression.h"
#include "packaging/ArjCompression.h"
#include "packaging/InnerBuild.h"
#include "packaging/OuterBuild.h"
#include "packaging/RarCompression.h"
#include "packaging/StoredRelease.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/ProgramHome.h"
#include "release/DiskNumber.h"
#include "release/FileIdDizGenerator.h"
#include "release/NameProposals.h"
#include "release/NfoGenerator.h"
#include "release/NotesText.h"
#include "release/ReleaseChecks.h"
#include "release/TextLines.h"
#include "settings/Preferences.h"
#include "settings/RegStorage.h"
#include "settings/SettingNames.h"
#include "tools/CliSeams.h"
#include "tools/Command.h"
#include "tools/Console.h"
#include "zip/ZipWriter.h"

namespace {

constexpr const char* ArchiverNames[] = {"arj", "rar", "ace"};  // by the stored LastArchiver

struct PackArguments {
    std::string source;
    std::string archiver;
    std::vector<std::string> tags;
    std::string releaseNotes, installNotes;
    std::string base, target, inner, outer;
    int volumeSize = -1, compression = -1;
    std::string options;
    bool noRecurse = false, yes = false;
    bool sfv = false, diskNumbers = false;
    // Whether the option was given, where the stored value stands in otherwise.
    CLI::Option *archiverGiven, *baseGiven, *volumeSizeGiven, *compressionGiven, *optionsGiven;
};

std::unique_ptr<TCompression> MakeDriver(int archiver, ui::IStatusText& status) {
    switch (archiver) {
        case 0:
            return std::make_unique<TArjCompression>(status);
        case 1:
            return std::make_unique<TRarCompression>(status);
        case 2:
            return std::make_unique<TAceCompression>(status);
    }
    throw Exception("you dont have a compressor!");
}

// Today as MM/DD/YY, as the program sets the "date" tag.
std::string TodayText() {
    std::time_t now = std::time(nullptr);
    const std::tm local = *std::localtime(&now);
    char text[32];
    const char separator = console::DateSeparator();
    std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", local.tm_mon + 1, separator, local.tm_mday,
                  separator, local.tm_year % 100);
    return text;
}

// A choice given on the command line must be one of the archiver's list.
int ChosenIndex(const CLI::Option* given, int value, const TCliChoiceList& list,
                const std::string& option, const std::string& archiver) {
    if (given->count() == 0) return list.ItemIndex();
    if (value < list.Count()) return value;
    std::string choices;
    for (std::size_t i = 0; i < list.Items().size(); ++i)
        choices += (i ? ", " : "") + std::to_string(i) + " " + list.Items()[i];
    throw TUsageError(option + " " + std::to_string(value) + " is not a choice of " + archiver +
                      ": " + choices);
}

// The stored rows with "date" set to today, then the --tag values over them.
std::vector<TagRow> ReleaseTags(TRegStorage& store, const std::vector<std::string>& given) {
    ReleaseDocument document;
    document.tags = StoredTagRows(store);
    document.changeTag("date", TodayText());
    for (const std::string& tag : given) {
        std::size_t equals = tag.find('=');
        if (equals == std::string::npos || equals == 0)
            throw TUsageError("--tag " + tag + ": give NAME=VALUE");
        if (!document.changeTag(tag.substr(0, equals), tag.substr(equals + 1))) {
            std::string names;
            for (const TagRow& row : document.tags) names += (names.empty() ? "" : ", ") + row.name;
            throw TUsageError("--tag " + tag + ": there is no tag named " + tag.substr(0, equals) +
                              " (the tags are " + names + ")");
        }
    }
    return document.tags;
}

NotesLines ReadNotes(const std::string& path, std::optional<std::size_t> wrapColumn) {
    if (path.empty()) return {};
    return NotesFromText(files::ReadFileBytes(path), wrapColumn);
}

int Run(const PackArguments& a) {
    const bool terminal = console::StandardErrorIsTerminal();
    TCliDialogs dialogs(a.yes);
    TDialogsInstalled installed(dialogs);
    TCliStatus status(terminal);

    // What was typed names files where the command runs; the settings' relative paths resolve
    // against the program's folder, which is current from here on, as in the window.
    const std::string source = files::FullPath(a.source);
    if (!files::DirectoryExists(source)) throw EInOutError("There is no folder " + source);
    const std::string base = a.baseGiven->count()
                                 ? files::IncludeTrailingDelimiter(files::FullPath(a.base))
                                 : std::string();
    const std::string releaseNotesPath =
        a.releaseNotes.empty() ? "" : files::FullPath(a.releaseNotes);
    const std::string installNotesPath =
        a.installNotes.empty() ? "" : files::FullPath(a.installNotes);
    files::SetCurrentDir(files::ProgramHomeDir());

    // Without a Settings key the window works with the preferences' defaults and stores nothing;
    // so does the command line. It never writes settings.
    TRegStorage store;
    if (!store.OpenSettings()) store.KeepInMemory(PreferenceTexts(ReadPreferences()));

    int archiver = store.ReadInt(setting::LastArchiver);
    if (a.archiverGiven->count())
        archiver = int(std::find(std::begin(ArchiverNames), std::end(ArchiverNames), a.archiver) -
                       std::begin(ArchiverNames));
    std::unique_ptr<TCompression> driver = MakeDriver(archiver, status);
    driver->SetSessionStore(store.InMemory() ? &store : nullptr);
    TCliChoiceList volumeSizes, compressions;
    TCliTextBox options;
    driver->fillChoices(volumeSizes, compressions, options);
    const std::string archiverName = ArchiverNames[archiver];

    ReleaseDocument document;
    document.tags = ReleaseTags(store, a.tags);
    const std::vector<std::string> nfoTemplate = LoadLines(store.ReadStr(setting::CleanNFO));
    const std::vector<std::string> dizTemplate = LoadLines(store.ReadStr(setting::CleanFileIdDiz));
    NotesLines releaseNotes = ReadNotes(releaseNotesPath, NotesWrapColumn(nfoTemplate));
    NotesLines installNotes = ReadNotes(installNotesPath, std::nullopt);
    document.releaseNotes = std::move(releaseNotes.cp437);
    document.releaseNotesTyped = std::move(releaseNotes.typed);
    document.installNotes = std::move(installNotes.cp437);
    document.installNotesTyped = std::move(installNotes.typed);

    const PackagingNames names =
        ProposePackagingNames(document.getTag("release-name", ""),
                              store.ReadStr(setting::ShortName), {a.outer, a.inner, a.target});
    TInnerBuildRequest request{
        a.baseGiven->count() ? base : store.ReadStr(setting::PackagedFolder),
        names.targetFolder,
        names.innerFiles,
        source,
        a.optionsGiven->count() ? a.options : options.Text(),
        ChosenIndex(a.volumeSizeGiven, a.volumeSize, volumeSizes, "--volume-size", archiverName),
        ChosenIndex(a.compressionGiven, a.compression, compressions, "--compression", archiverName),
        a.noRecurse ? false : store.ReadFlag(setting::RecurseFolders)};

    std::optional<int> count;
    {
        driver->OnWaiting = [&status](std::chrono::milliseconds elapsed) {
            status.Waiting(elapsed);
        };
        console::StdoutToStderr archiverOutput;
        count = BuildInnerPackage(*driver, request);
        status.EndWaiting();
    }
    if (!count) throw Exception(dialogs.LastInformation());
    if (!driver->LastRun()) throw Exception(dialogs.LastInformation());  // nothing was run
    if (!driver->LastRun()->Started() || driver->LastRun()->exitCode != 0)
        throw Exception(driver->LastRun()->Describe());
    const std::string folder = driver->TargetFolder();
    if (*count == 0) throw Exception("the archiver left no volume in " + folder);
    std::cerr << "Release generated " << *count << " files.\n";

    document.changeTag("disks", formatDiskNumber(*count));
    document.fileIdDiz = dizTemplate;
    GenerateFileIdDiz(document);
    document.nfo = nfoTemplate;
    GenerateNfo(document);

    CheckContext context{nfoTemplate, dizTemplate, folder, names.outerFiles,
                         StoredCheckLimits(store)};
    std::vector<Finding> findings = CheckRelease(document, context);
    for (const Finding& finding : findings) std::cerr << FormatFinding(finding, {}) << "\n";
    if (!ConfirmPacking(findings)) return 1;

    TZipWriter zip;  // set as the window's zip writer is
    zip.SetZipAction(zaReplace);
    zip.SetRecurse(true);
    zip.SetIncompleteZipMode(izAssumeBad);
    const std::string otherFile = store.ReadStr(setting::OtherFile);
    TOuterRelease release{
        folder,
        names.outerFiles,
        files::ExtractFileName(store.ReadStr(setting::CleanNFO, setting::CleanNFOInOuterBuild)),
        files::ExtractFileName(
            store.ReadStr(setting::CleanFileIdDiz, setting::CleanFileIdDizInOuterBuild)),
        document.nfo,
        document.fileIdDiz,
        otherFile.empty() ? std::string() : files::FullPath(otherFile)};
    release.writeSfv = a.sfv || store.ReadFlag(setting::WriteSfv);
    release.diskNumbers = a.diskNumbers || store.ReadFlag(setting::DiskNumbers);
    release.dizTemplate = dizTemplate;
    release.tags = document.tags;
    status.SetQuiet(true);
    {
        TCliProgress progress(terminal);
        BuildOuterPackage(zip, *driver, release, progress, status);
    }
    std::cout << folder << "\n";
    return 0;
}

// The archivers' lists, whose indices --volume-size and --compression take.
std::string ChoicesText() {
    std::string text = "The choices of --volume-size and --compression:\n";
    for (const TArchiverTable* table :
         {&TArjCompression::Table(), &TRarCompression::Table(), &TAceCompression::Table()}) {
        text += std::string("  ") + table->archiverName + ": volume size";
        for (std::size_t i = 0; i < table->volumeSizes.size(); ++i)
            text += (i ? ", " : " ") + std::to_string(i) + " " + table->volumeSizes[i].entry;
        text += "\n    compression";
        for (std::size_t i = 0; i < table->compressions.size(); ++i)
            text += (i ? ", " : " ") + std::to_string(i) + " " + table->compressions[i];
        text += "\n";
    }
    return text;
}

// An inner or outer name as its box on the Packaging page takes it: lower case, at most `max`
// characters.
CLI::Validator FileNameBox(std::size_t max) {
    return CLI::Validator(
        [max](std::string& text) -> std::string {
            for (char& c : text) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (codepage::SplitCharacters(text).size() > max)
                return "'" + text + "' is longer than " + std::to_string(max) + " characters";
            return {};
        },
        "");
}

}  // namespace

TCommandRun AddPackCommand(CLI::App& app) {
    auto a = std::make_shared<PackArguments>();
    CLI::App* pack = app.add_subcommand("pack", "Makes a whole release from a source folder");
    pack->add_option("--source", a->source, "The folder to pack")->required()->type_name("DIR");
    a->archiverGiven = pack->add_option("--archiver", a->archiver,
                                        "The archiver (default: the stored archive type)")
                           ->check(CLI::IsMember({"arj", "rar", "ace"}));
    pack->add_option("--tag", a->tags,
                     "A tag's value over its stored default (repeatable); \"date\" is today")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false);
    pack->add_option("--release-notes", a->releaseNotes, "The release notes, a text file")
        ->type_name("FILE")
        ->check(CLI::Validator(CLI::ExistingFile).description(""));
    pack->add_option("--install-notes", a->installNotes, "The installation notes, a text file")
        ->type_name("FILE")
        ->check(CLI::Validator(CLI::ExistingFile).description(""));
    a->baseGiven = pack->add_option("--base", a->base,
                                    "The folder below which release folders are made (default: "
                                    "the stored base folder)")
                       ->type_name("DIR");
    pack->add_option("--target", a->target,
                     "The release folder's name below the base folder (default: proposed from "
                     "the release name)")
        ->type_name("NAME");
    pack->add_option("--inner", a->inner,
                     "The volumes' base name, at most 8 characters (default: proposed)")
        ->type_name("NAME")
        ->transform(FileNameBox(8));
    pack->add_option("--outer", a->outer,
                     "The zips' base name, at most 6 characters (default: proposed)")
        ->type_name("NAME")
        ->transform(FileNameBox(6));
    a->volumeSizeGiven = pack->add_option("--volume-size", a->volumeSize,
                                          "The index in the archiver's volume sizes (default: "
                                          "the archiver's stored choice)")
                             ->type_name("N")
                             ->check(CLI::Validator(CLI::NonNegativeNumber).description(""));
    a->compressionGiven = pack->add_option("--compression", a->compression,
                                           "The index in the archiver's compressions (default: "
                                           "the stored choice)")
                              ->type_name("N")
                              ->check(CLI::Validator(CLI::NonNegativeNumber).description(""));
    a->optionsGiven = pack->add_option("--options", a->options,
                                       "Other options for the archiver's command line (default: "
                                       "the stored ones)")
                          ->type_name("TEXT");
    pack->add_flag("--no-recurse", a->noRecurse, "Pack the top of the source folder only");
    pack->add_flag("--sfv", a->sfv,
                   "Write <outer name>.sfv with the CRC of every zip (default: the stored "
                   "preference)");
    pack->add_flag("--disk-numbers", a->diskNumbers,
                   "Put each zip's own disk number into its file_id.diz (default: the stored "
                   "preference)");
    pack->add_flag("--yes", a->yes,
                   "Answer the program's questions with Yes; without it a question ends the run "
                   "(exit status 2)");
    pack->footer(
        "Reads the settings of the program, runs the archiver in the source folder, sets "
        "\"disks\"\n"
        "to the number of volumes, generates the NFO and file_id.diz from the templates, runs\n"
        "the release checks and zips each volume with both. Prints the release folder last.\n\n" +
        ChoicesText());
    return [a] { return Run(*a); };
}
