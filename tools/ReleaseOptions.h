// What a release is made from on the command line, shared by pack and check: the options that
// name it, and the release as the window would hold it, read from them and the stored settings.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "packaging/Compression.h"
#include "packaging/InnerBuild.h"
#include "release/NameProposals.h"
#include "release/NotesText.h"
#include "release/ReleaseChecks.h"
#include "release/ReleaseDocument.h"
#include "settings/RegStorage.h"

namespace CLI {
class App;
class Option;
class Validator;
}  // namespace CLI

struct TReleaseArguments {
    std::string source;
    std::string archiver;
    std::vector<std::string> tags;
    std::string releaseNotes, installNotes;
    std::string base, target, inner, outer;
    std::string volumeSize;  // an entry of the archiver's list, or its index
    int compression = -1;
    std::string options;
    bool noRecurse = false;
    bool json = false;
    // Whether the option was given, where the stored value stands in otherwise.
    CLI::Option *archiverGiven, *baseGiven, *volumeSizeGiven, *compressionGiven, *optionsGiven;
};

// Takes a whole number from `least` to 999999, written in decimal digits.
CLI::Validator NumberFrom(int least);

// Declares the options on `command`; `a` must live as long as the parsed command line is used.
void AddReleaseOptions(CLI::App& command, TReleaseArguments& a);

class TJsonWriter;

// The findings as a JSON array: file, line and column (null for the whole text or line),
// severity and text.
void WriteFindingsJson(TJsonWriter& json, const std::vector<TFinding>& findings,
                       const TFindingFileNames& names);

// The archivers' lists, whose entries --volume-size takes and whose indices both options take.
std::string ArchiverChoicesText();

// A release as the command line makes it.
struct TCliRelease {
    std::unique_ptr<TCompression> driver;
    TReleaseDocument document;  // the tags and the notes; the NFO and file_id.diz once generated
    std::vector<std::string> nfoTemplate, fileIdDizTemplate;
    TNotesLines releaseNotes, installNotes;  // the notes files as the editors would hold them
    TFindingFileNames findingNames;          // the notes' findings under the paths typed for them
    TPackagingNames names;
    TInnerBuildRequest request;
    std::string releaseFolder;  // as the inner build forms it
    TCheckLimits limits;
};

// Reads the release by the steps the window takes: the paths typed resolved where the command
// runs, then the program's folder made current; the settings (the preferences' defaults in
// memory where there are none, nothing written); the archiver and its choices; the tag rows with
// "date" today and the --tag values; the templates; the notes as the editors make them; the
// Packaging page's names. Throws TUsageError for values that cannot be used. With `writesNothing`
// reading the archiver's choices does not make its key in the stored settings.
TCliRelease ReadRelease(const TReleaseArguments& a, TRegStorage& store, ui::IStatusText& status,
                        bool writesNothing);

// The NFO and file_id.diz generated from the templates with the document's tags and notes.
void GenerateTexts(TCliRelease& release);

// The release checks on the release with its texts generated; the findings in the notes name
// the lines and columns of the notes files.
std::vector<TFinding> CheckGenerated(const TCliRelease& release);
