/*
 * Turns command-line options and stored settings into a release that can be built or checked.
 * AddReleaseOptions binds the options to a TReleaseArguments before parsing; ReadRelease then
 * merges what was typed with the stored values into a TCliRelease. GenerateTexts fills that
 * release's document from the templates, and CheckGenerated checks the result, so the calls must
 * come in this order. Values whose range depends on the archiver are not checked at parsing but in
 * ReadRelease, once the archiver's lists are filled.
 */
#include "tools/ReleaseOptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "packaging/Archivers.h"
#include "packaging/StoredRelease.h"
#include "platform/AsciiCase.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/ProgramHome.h"
#include "platform/UiSeams.h"
#include "release/FileIdDizGenerator.h"
#include "release/NfoGenerator.h"
#include "release/NotesText.h"
#include "release/ReleaseFolder.h"
#include "release/TagFields.h"
#include "release/TextLines.h"
#include "release/TodayTag.h"
#include "settings/Preferences.h"
#include "settings/SettingNames.h"
#include "tools/CliSeams.h"
#include "tools/Command.h"
#include "tools/Completion.h"
#include "tools/Console.h"
#include "tools/Json.h"

namespace {

// The words --archiver takes.
std::vector<std::string> ArchiverNames() {
    std::vector<std::string> names;
    for (const TArchiverTable& table : Archivers) names.emplace_back(table.archiverName);
    return names;
}

// A choice that is not one of the archiver's list, named with the list.
TUsageError NotAChoice(const std::string& option, const std::string& value,
                       const TCliChoiceList& list, const std::string& archiver) {
    // The message lists every entry after its index, in the form "0 first, 1 second", since the
    // index is accepted as well. The error is returned, not thrown, so that the callers end in a
    // visible throw.
    std::string choices;
    for (std::size_t i = 0; i < list.Items().size(); ++i)
        choices += (i ? ", " : "") + std::to_string(i) + " " + list.Items()[i];
    return TUsageError(option + " " + value + " is not a choice of " + archiver + ": " + choices);
}

// A choice given on the command line must be one of the archiver's list.
int ChosenIndex(const CLI::Option* given, int value, const TCliChoiceList& list,
                const std::string& option, const std::string& archiver) {
    if (given->count() == 0) return list.ItemIndex();
    // Only the upper bound is tested: NumberFrom(0) on --compression has already refused negative
    // numbers, and the field's default of -1 does not get here because the count is then 0. With
    // three entries, 2 is returned and 3 is refused.
    if (value < list.Count()) return value;
    throw NotAChoice(option, std::to_string(value), list, archiver);
}

// A volume size as the list shows it ("1440kb", also "1440k", in any case) or by its index.
int VolumeSizeIndex(const CLI::Option* given, const std::string& text, const TCliChoiceList& list,
                    const std::string& archiver) {
    if (given->count() == 0) return list.ItemIndex();
    // Entries are compared before the text is read as an index, so a text that matches an entry is
    // never taken for a position.
    for (int i = 0; i < list.Count(); ++i)
        if (SameTextAscii(text, list.Items()[i]) || SameTextAscii(text + "b", list.Items()[i]))
            return i;
    std::string index = text;
    // The validator returns an empty text for a good number and lets six digits through at most,
    // so std::stoi neither throws nor overflows. "1440" without its unit matches no entry
    // "1440kb", is read as index 1440 and is refused as beyond the list.
    if (NumberFrom(0)(index).empty() && std::stoi(text) < list.Count()) return std::stoi(text);
    throw NotAChoice("--volume-size", text, list, archiver);
}

// The volume sizes and the compression indices of all archivers, for the completion.
std::string AllVolumeSizes() {
    std::string words;
    for (const TArchiverTable& table : Archivers)
        for (const TVolumeSize& size : table.volumeSizes) {
            // The short form is offered: "1440kb" becomes "1440k", which VolumeSizeIndex accepts
            // because it also tries the text with a "b" added.
            std::string word = size.entry;
            if (!word.empty() && word.back() == 'b') word.pop_back();
            // The spaces on both sides make this a search for whole words. Without them "440k"
            // would be found inside "1440k" and left out.
            if ((" " + words + " ").find(" " + word + " ") == std::string::npos)
                words += (words.empty() ? "" : " ") + word;
        }
    return words;
}

// Counts up to the longest list of the archivers: lists of 3 and 6 entries give "0 1 2 3 4 5". A
// completed index can therefore still be too big for the archiver chosen, which ChosenIndex finds
// out.
std::string AllCompressionIndices() {
    std::size_t count = 0;
    for (const TArchiverTable& table : Archivers)
        count = std::max(count, table.compressions.size());
    std::string words;
    for (std::size_t i = 0; i < count; ++i) words += (i ? " " : "") + std::to_string(i);
    return words;
}

// The stored rows with "date" set to today, then the --tag values over them.
std::vector<TTagRow> ReleaseTags(TRegStorage& store, const std::vector<std::string>& given) {
    TReleaseDocument document;
    document.tags = StoredTagRows(store);
    // Set before the loop, so that a --tag date=... on the command line still replaces today's
    // date.
    document.changeTag("date", TodayTagText(std::string(1, console::DateSeparator())));
    for (const std::string& tag : given) {
        // The first equals sign divides name and value, so a value may hold more of them: "a=b=c"
        // sets tag "a" to "b=c". "a=" gives an empty value, while "=b" is refused for want of a
        // name.
        std::size_t equals = tag.find('=');
        if (equals == std::string::npos || equals == 0)
            throw TUsageError("--tag " + tag + ": give NAME=VALUE");
        if (!document.changeTag(tag.substr(0, equals), tag.substr(equals + 1))) {
            std::string names;
            for (const TTagRow& row : document.tags)
                names += (names.empty() ? "" : ", ") + row.name;
            throw TUsageError("--tag " + tag + ": there is no tag named " + tag.substr(0, equals) +
                              " (the tags are " + names + ")");
        }
    }
    return document.tags;
}

// An empty path means that the option was not given; it yields empty notes without a file being
// read.
TNotesLines ReadNotes(const std::string& path, std::optional<std::size_t> wrapColumn) {
    if (path.empty()) return {};
    return NotesFromText(files::ReadTextFile(path, MaxTextFileBytes), wrapColumn);
}

// An inner or outer name as its box on the Packaging page takes it: lower case, at most `max`
// characters.
CLI::Validator FileNameBox(std::size_t max) {
    // Must be attached with transform, not check: it changes the text in place, and CLI11 keeps
    // such a change only for a transform.
    return CLI::Validator(
        [max](std::string& text) -> std::string {
            for (char& c : text) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            // The limit is on characters, not bytes. With a limit of 8, "RELEASE01" is lowered to
            // "release01" and refused for its nine characters.
            if (codepage::SplitCharacters(text).size() > max)
                return "'" + text + "' is longer than " + std::to_string(max) + " characters";
            return {};
        },
        "");
}

}  // namespace

// Signs and spaces are not digits, so "-1" and "+5" are refused for any `least`. Leading zeros
// count towards the length: "000007" passes as 7, "0000007" does not.
CLI::Validator NumberFrom(int least) {
    return CLI::Validator(
        [least](std::string& text) -> std::string {
            // Six digits at most, so that no number is too big for an int.
            const bool digits =
                !text.empty() && text.size() < 7 &&
                std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (digits && std::stoi(text) >= least) return {};
            return "'" + text + "' is not a number from " + std::to_string(least) + " to 999999";
        },
        "");
}

// Options that fall back on a stored value keep their CLI::Option pointer, because the value alone
// cannot tell "not given" from "given empty": --options with an empty text replaces the stored
// options. ReadRelease dereferences these pointers, so this must have run before it.
void AddReleaseOptions(CLI::App& command, TReleaseArguments& a) {
    command.add_option("--source", a.source, "The folder to pack")->required()->type_name("DIR");
    a.archiverGiven =
        command
            .add_option("--archiver", a.archiver, "The archiver (default: the stored archive type)")
            ->check(CLI::IsMember(ArchiverNames()));
    // CLI11 lets an option bound to a vector take several words in a row. Turned off here, so each
    // --tag takes one value and does not swallow the words after it.
    command
        .add_option("--tag", a.tags,
                    "A tag's value over its stored default (repeatable); \"date\" is today")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false);
    command.add_option("--release-notes", a.releaseNotes, "The release notes, a text file")
        ->type_name("FILE")
        ->check(CLI::Validator(CLI::ExistingFile).description(""));
    command.add_option("--install-notes", a.installNotes, "The installation notes, a text file")
        ->type_name("FILE")
        ->check(CLI::Validator(CLI::ExistingFile).description(""));
    a.baseGiven = command
                      .add_option("--base", a.base,
                                  "The folder below which release folders are made (default: "
                                  "the stored base folder)")
                      ->type_name("DIR");
    // No pointer is kept for the target, inner and outer names: an empty text goes to
    // ProposePackagingNames as it is.
    command
        .add_option("--target", a.target,
                    "The release folder's name below the base folder (default: proposed from "
                    "the release name)")
        ->type_name("NAME");
    command
        .add_option("--inner", a.inner,
                    "The volumes' base name, at most 8 characters (default: proposed)")
        ->type_name("NAME")
        ->transform(FileNameBox(8));
    command
        .add_option("--outer", a.outer,
                    "The zips' base name, at most 6 characters (default: proposed)")
        ->type_name("NAME")
        ->transform(FileNameBox(6));
    // No check is attached, since the valid sizes depend on the archiver; VolumeSizeIndex judges
    // the text later.
    a.volumeSizeGiven = command
                            .add_option("--volume-size", a.volumeSize,
                                        "The volume size as the archiver lists it (1440k, ...) "
                                        "or its index there (default: the archiver's stored "
                                        "choice)")
                            ->type_name("SIZE");
    CompleteValues(a.volumeSizeGiven, AllVolumeSizes());
    a.compressionGiven = command
                             .add_option("--compression", a.compression,
                                         "The index in the archiver's compressions (default: "
                                         "the stored choice)")
                             ->type_name("N")
                             ->check(NumberFrom(0));
    CompleteValues(a.compressionGiven, AllCompressionIndices());
    a.optionsGiven = command
                         .add_option("--options", a.options,
                                     "Other options for the archiver's command line (default: "
                                     "the stored ones)")
                         ->type_name("TEXT");
    command.add_flag("--no-recurse", a.noRecurse, "Pack the top of the source folder only");
    command.add_flag("--json", a.json, "Print the result as one JSON document");
}

void WriteFindingsJson(TJsonWriter& json, const std::vector<TFinding>& findings,
                       const TFindingFileNames& names) {
    // Line and column count from 1, and 0 stands for "no place", written as null.
    const auto place = [&json](std::size_t n) {
        if (n == 0)
            json.Null();
        else
            json.Number(std::int64_t(n));
    };
    json.BeginArray();
    for (const TFinding& finding : findings) {
        json.BeginObject().Key("file").String(FindingFileName(finding.place.source, names));
        json.Key("line");
        place(finding.place.line);
        json.Key("column");
        place(finding.place.line == 0 ? 0 : finding.place.column);
        json.Key("severity").String(finding.severity == TSeverity::Error ? "error" : "warning");
        json.Key("text").String(finding.message).End();
    }
    json.End();
}

// Each archiver takes two lines, one for its volume sizes and one for its compressions, and the
// numbering starts again from 0 in each list.
std::string ArchiverChoicesText() {
    std::string text =
        "The choices of --volume-size (as listed, or the index) and --compression:\n";
    for (const TArchiverTable& table : Archivers) {
        text += std::string("  ") + table.archiverName + ": volume size";
        for (std::size_t i = 0; i < table.volumeSizes.size(); ++i)
            text += (i ? ", " : " ") + std::to_string(i) + " " + table.volumeSizes[i].entry;
        text += "\n    compression";
        for (std::size_t i = 0; i < table.compressions.size(); ++i)
            text += (i ? ", " : " ") + std::to_string(i) + " " + table.compressions[i];
        text += "\n";
    }
    return text;
}

TCliRelease ReadRelease(const TReleaseArguments& a, TRegStorage& store, ui::IStatusText& status,
                        bool writesNothing) {
    // What was typed names files where the command runs; the settings' relative paths resolve
    // against the program's folder, as in the window.
    const std::string source = files::FullPath(a.source);
    if (!files::DirectoryExists(source)) throw EInOutError("There is no folder " + source);
    const std::string base = a.baseGiven->count()
                                 ? files::IncludeTrailingDelimiter(files::FullPath(a.base))
                                 : std::string();
    const std::string releaseNotesPath =
        a.releaseNotes.empty() ? "" : files::FullPath(a.releaseNotes);
    const std::string installNotesPath =
        a.installNotes.empty() ? "" : files::FullPath(a.installNotes);
    // Must stay below the FullPath calls: this makes the program's folder current, and a relative
    // path typed by the user would then resolve there.
    files::ProgramHomeDir();  // the per-user folder, filled when installed

    // Without a Settings key the window works with the preferences' defaults and stores nothing;
    // so does the command line. It never writes settings.
    if (!store.OpenSettings()) store.KeepInMemory(PreferenceTexts(ReadPreferences()));

    TCliRelease release;
    int archiver = store.ReadInt(setting::LastArchiver);
    if (a.archiverGiven->count()) archiver = ArchiverIndex(a.archiver);
    release.driver = MakeCompression(archiver, status);
    // A stored index without a driver ends the run here, before the same index is used on
    // Archivers below.
    if (!release.driver) throw Exception("you dont have a compressor!");
    // Settings kept in memory exist only in this store object, so the driver is handed its
    // address. The store must then outlive the returned release, which owns the driver.
    release.driver->SetSessionStore(store.InMemory() ? &store : nullptr);
    // Has to be set before fillChoices, which reads the archiver's stored choices.
    release.driver->SetKeyMadeOnRead(!writesNothing);
    TCliChoiceList volumeSizes, compressions;
    TCliTextBox options;
    // Fills the lists and selects the stored choices in them; these selections are what
    // VolumeSizeIndex, ChosenIndex and the options text fall back on below.
    release.driver->fillChoices(volumeSizes, compressions, options);
    const std::string archiverName = Archivers[archiver].archiverName;

    TReleaseDocument& document = release.document;
    // Read before the names are proposed, because the proposal starts from the release-name tag: a
    // --tag release-name=... changes the proposed names too.
    document.tags = ReleaseTags(store, a.tags);
    release.nfoTemplate = LoadLines(files::ProgramHomePath(store.ReadStr(setting::CleanNFO)));
    release.fileIdDizTemplate =
        LoadLines(files::ProgramHomePath(store.ReadStr(setting::CleanFileIdDiz)));
    // Findings show the path as it was typed, not the full path the file is read from.
    if (!a.releaseNotes.empty()) release.findingNames.releaseNotes = a.releaseNotes;
    if (!a.installNotes.empty()) release.findingNames.installNotes = a.installNotes;
    // The wrap column comes from the NFO template, which must be loaded by now. The installation
    // notes are given no column.
    release.releaseNotes = ReadNotes(releaseNotesPath, NotesWrapColumn(release.nfoTemplate));
    release.installNotes = ReadNotes(installNotesPath, std::nullopt);
    // The document gets copies; the release keeps the TNotesLines themselves, which CheckGenerated
    // needs to find places in the files.
    document.releaseNotes = release.releaseNotes.cp437;
    document.releaseNotesTyped = release.releaseNotes.typed;
    document.installNotes = release.installNotes.cp437;
    document.installNotesTyped = release.installNotes.typed;

    release.names =
        ProposePackagingNames(document.getTag("release-name", ""),
                              store.ReadStr(setting::ShortName), {a.outer, a.inner, a.target});
    // The values are matched to the fields by position, and several neighbours are strings, so a
    // swapped pair would still compile. They are evaluated in this order, so a bad volume size is
    // reported before a bad compression. --no-recurse can only turn the stored setting off, not
    // on.
    release.request = TInnerBuildRequest{
        a.baseGiven->count() ? base : store.ReadStr(setting::PackagedFolder),
        release.names.targetFolder,
        release.names.innerFiles,
        source,
        a.optionsGiven->count() ? a.options : options.Text(),
        VolumeSizeIndex(a.volumeSizeGiven, a.volumeSize, volumeSizes, archiverName),
        ChosenIndex(a.compressionGiven, a.compression, compressions, "--compression", archiverName),
        a.noRecurse ? false : store.ReadFlag(setting::RecurseFolders),
        release.names.outerFiles};
    release.releaseFolder = ReleaseFolder(release.request.baseFolder, release.request.targetFolder);
    release.limits = StoredCheckLimits(store);
    return release;
}

void GenerateTexts(TCliRelease& release) {
    // The generators work on the document in place, so each text starts as a copy of its template.
    // The templates stay unchanged for CheckGenerated, which passes them to the checks.
    release.document.fileIdDiz = release.fileIdDizTemplate;
    GenerateFileIdDiz(release.document);
    release.document.nfo = release.nfoTemplate;
    // GenerateNfo runs once, in the initializer; its result is the number of times the warning is
    // shown, so 2 shows it twice and 0 not at all.
    for (int pass = GenerateNfo(release.document); pass > 0; --pass)
        ui::Dialogs().Information(NotesDidNotFitWarning);
}

std::vector<TFinding> CheckGenerated(const TCliRelease& release) {
    const TInnerBuildRequest& request = release.request;
    std::vector<TFinding> findings =
        CheckRelease(release.document, {release.nfoTemplate, release.fileIdDizTemplate,
                                        release.releaseFolder, release.names.outerFiles,
                                        release.limits, request.baseFolder, request.targetFolder,
                                        request.innerName, request.sourceFolder, request.recurse});
    // The checks count the lines of the notes as the editors wrap them; the user edits the files.
    for (TFinding& finding : findings) {
        // Only findings in the two notes are moved; those in other sources keep the place the
        // checks gave them.
        const TNotesLines* notes =
            finding.place.source == TFindingSource::ReleaseNotes   ? &release.releaseNotes
            : finding.place.source == TFindingSource::InstallNotes ? &release.installNotes
                                                                   : nullptr;
        if (notes == nullptr) continue;
        const TTextPlace place = PlaceInText(*notes, {finding.place.line, finding.place.column});
        finding.place.line = place.line;
        finding.place.column = place.column;
    }
    return findings;
}
