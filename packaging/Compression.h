// TCompression: the driver of an external command-line archiver that cuts a source folder into
// disk-sized volumes in the release folder. It runs the archiver and waits for it, finds and
// counts the volumes, fills the choice lists of the window and keeps each archiver's last choices
// in the settings. What sets one archiver apart is its TArchiverTable; TTableCompression does
// the work from one of them.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Process.h"
#include "platform/UiSeams.h"
#include "settings/RegStorage.h"

// An entry of the "Volume size:" list and the text it puts after "-v".
struct TVolumeSize {
    const char* entry;
    const char* switchText;
};

// Which form of the archive's path the archiver gets.
enum class TArchivePathForm {
    FullForm,   // the full path
    ShortForm,  // the short (8.3) form; where there is none, or it holds a blank, the full path
};

// How an archiver names its later volumes once the number outgrows its digits.
enum class TPastLastNumber {
    MoreDigits,   // the number takes a digit more: 7-Zip's .999 is followed by .1000
    NumberAlone,  // the number becomes the whole extension: ARJ's .a99 is followed by .100, .101
    NextLetter,   // the letter moves on and the digits start again: RAR's .r99 by .s00, .s01
};

// Everything that differs between archivers. The tables themselves are the array Archivers
// (packaging/Archivers.h).
struct TArchiverTable {
    const char* archiverName;     // the settings key below Settings\archivers and --archiver's word
    const char* buttonText;       // the window's radio button
    const char* program;          // the first argument
    const char* fallbackProgram;  // run instead when `program` is not found; may be nullptr
    int defaultVolumeIndex;
    int defaultCompressionIndex;
    std::span<const TVolumeSize> volumeSizes;
    const char* otherVolumeSwitch;              // the "-v" text for an index outside the list
    std::span<const char* const> compressions;  // the entries of the "Compression:" list
    const char* compressionSwitch;              // followed by the entry's level
    std::span<const int> compressionLevels;     // by entry; empty: the level is the index
    const char* noRecurseSwitch;                // in place of "-r"; may be nullptr
    const char* archiveExtension;               // of the archive the command line names
    const char* firstExtension;                 // of volume 0
    const char* laterExtension;                 // then the number index - laterNumberOffset
    int laterNumberOffset;
    int numberDigits;                // the number's digits
    TPastLastNumber pastLastNumber;  // once the number needs more digits
    TArchivePathForm archivePath;
    const char* allFiles;  // the last argument, the word that selects every file
};

// Checked at compile time for every table: nothing left out, defaults inside the lists.
constexpr bool IsCompleteTable(const TArchiverTable& t) {
    auto given = [](const char* text) { return text != nullptr && *text != '\0'; };
    for (const TVolumeSize& size : t.volumeSizes)
        if (!given(size.entry) || !given(size.switchText)) return false;
    for (const char* entry : t.compressions)
        if (!given(entry)) return false;
    return given(t.archiverName) && given(t.buttonText) && given(t.program) &&
           given(t.otherVolumeSwitch) && given(t.compressionSwitch) && given(t.archiveExtension) &&
           given(t.firstExtension) && given(t.laterExtension) && given(t.allFiles) &&
           t.defaultVolumeIndex >= 0 && t.defaultVolumeIndex < int(t.volumeSizes.size()) &&
           t.defaultCompressionIndex >= 0 &&
           t.defaultCompressionIndex < int(t.compressions.size()) &&
           (t.compressionLevels.empty() || t.compressionLevels.size() == t.compressions.size()) &&
           t.laterNumberOffset >= -1 && t.numberDigits >= 1;
}

// The last word of every archiver command line: all files of the working folder. Archivers on
// Linux read "*.*" as names that hold a dot, so there it is "*".
#ifdef _WIN32
inline constexpr const char* SelectAllMask = "*.*";
#else
inline constexpr const char* SelectAllMask = "*";
#endif

inline constexpr std::size_t MaxCommandLine = 1000;
inline constexpr const char* ConsoleTitle = "creating inner archives...";

// What one archiver run is asked to do, as the command line needs it.
struct TArchiveRequest {
    std::string releaseFolder;                      // full path with trailing separator
    std::optional<std::string> shortReleaseFolder;  // its short form, where there is one
    std::string innerName;
    std::string otherOptions;  // as typed; may be empty
    int volumeIndex = -1;      // -1 when nothing is chosen
    int compressionIndex = -1;
    bool recurse = true;
};

// Where an archiver run stands, for the caller that waits for it.
struct TArchiverWait {
    std::chrono::milliseconds elapsed;  // since the archiver started
    int volumes;  // of this run in the release folder so far, without a gap from the first on
};

// "1 volume so far", "3 volumes so far": the progress while the archiver runs, which gives no
// percentage of its own.
std::string VolumesSoFarText(int volumes);

class TCompression {
public:
    // `settingsKey` is the program's Settings key; tests pass one of their own.
    explicit TCompression(ui::IStatusText& statusBar, std::string settingsKey = SettingsKey);
    virtual ~TCompression() = default;
    TCompression(const TCompression&) = delete;
    TCompression& operator=(const TCompression&) = delete;

    // The number of volumes that exist without a gap from the first one on.
    virtual int volumeCount();
    // The volumes there are: the index of the lowest one (-1 when there is none) and how many
    // follow it without a gap, itself included. The lowest is looked for among as many indexes
    // as the folder has entries, so that it is found beside the zips of the volumes before it,
    // which a stopped or failed outer build leaves.
    struct TVolumesFound {
        int first = -1;
        int count = 0;
    };
    TVolumesFound VolumesFound();
    // Takes volumes of `name` that an earlier run left in `folder` as those of a createArchive,
    // without running the archiver (which would add the source to them once more); false, and
    // nothing changed, when the folder holds none.
    bool AdoptVolumes(const std::string& folder, const std::string& name);
    // The volumes of the last build are an earlier run's, taken by AdoptVolumes.
    bool Adopted() const { return adopted_; }
    // Runs the archiver over `sourceFolder` into `folder` and waits for it. Here only the
    // completion step, which every driver calls last: after a run that OnWaiting stopped, the
    // driver counts as not generated.
    virtual void createArchive(const std::string& folder, const std::string& name,
                               const std::string& sourceFolder, const std::string& otherOptions,
                               int volumeIndex, int compressionIndex, bool recurse);
    // The full path of volume `index` (0 is the first) when that file exists, else empty text.
    virtual std::string volumeFileName(int index) = 0;
    // The file name (without folder) that volume `index` of the inner name `name` has.
    virtual std::string VolumeName(const std::string& name, int index) const = 0;
    // How many volumes of `name`, without a gap from the first on, `folder` holds, by one listing
    // of it; 0 when it cannot be read.
    int ListedVolumes(const std::string& folder, const std::string& name) const;
    virtual void fillChoices(ui::IChoiceList& volumeSizeList, ui::IChoiceList& compressionList,
                             ui::ITextBox& optionsEdit) = 0;
    virtual bool isGenerated() const { return generated; }
    virtual void saveChoices(const std::string& otherOptions, int volumeIndex,
                             int compressionIndex) = 0;

    // The folder where the last createArchive put the volumes, and their base name.
    const std::string& TargetFolder() const { return targetFolder; }
    const std::string& InnerName() const { return innerName; }

    // Called while the archiver runs, at once and then every few milliseconds, with the time since
    // it started and the volumes it has made so far (the release folder is listed at most every
    // 250 ms), so that the caller can show them; unset, the wait simply blocks. Returning false
    // stops the archiver and whatever it started: LastRun() then says `stopped`, the volumes of
    // the run are left as the archiver left them (BuildInnerPackage deletes them), and the
    // driver does not count as generated.
    std::function<bool(const TArchiverWait&)> OnWaiting;
    // Where the archiver's output goes; captured, LastRun() holds its end.
    process::TOutput ArchiverOutput = process::TOutput::Inherited;
    // Called with the archiver's command line just before it starts.
    std::function<void(const std::string& commandLine)> OnStart;
    // How the last createArchive's start of the archiver came out, for the caller to report;
    // nothing when it ran nothing (its command line would have been too long).
    const std::optional<process::TRunResult>& LastRun() const { return lastRun; }
    // "Running arj to create inner files...": the status text while `program` runs, named as it
    // is found on this system (Debian's ARJ is "arj"), else as the command line names it.
    static std::string runningText(const std::string& program);

    // The path with the platform separator appended unless it ends in one.
    static std::string addBackslash(const std::string& path);
    // The decimal text of n with a leading "0" below 10; no upper limit.
    static std::string twoDigits(int n);
    // The extension of volume `index` under the table's naming rule, past number 99 as well.
    static std::string volumeExtension(const TArchiverTable& table, int index);
    // The archiver's arguments for `request`, program first and `mask` last; the archive's path
    // is one argument whatever it holds.
    static std::vector<std::string> ComposeArguments(const TArchiverTable& table,
                                                     const TArchiveRequest& request,
                                                     std::string_view mask);

    // The archiver's stored choices; what cannot be read keeps the value passed in.
    void readArchiverSettings(const std::string& archiverName, std::string& otherParams,
                              int& volumeSize, int& compressionType);
    // Throws ERegistryException when the values cannot be written.
    void writeArchiverSettings(const std::string& archiverName, const std::string& otherParams,
                               int volumeSize, int compressionType);
    // In a session that stores no settings (the user declined the first preferences), the choices
    // are kept in that session's store instead of the registry; nullptr goes back to the registry.
    void SetSessionStore(TRegStorage* store) { sessionStore_ = store; }
    // Reading the stored choices makes the archiver's key, as the window does; a run that must
    // write nothing (veldrin-cli check) turns that off, and a missing key reads as the defaults.
    void SetKeyMadeOnRead(bool made) { keyMadeOnRead_ = made; }

protected:
    std::string targetFolder;  // with trailing separator; empty until the first createArchive
    bool generated = false;    // set by a completed createArchive, reset by a stopped one
    ui::IStatusText& statusBar;
    std::string innerName;  // of the volumes of the last completed createArchive
    std::optional<process::TRunResult> lastRun;

private:
    std::string settingsKey_;
    bool adopted_ = false;
    TRegStorage* sessionStore_ = nullptr;
    bool keyMadeOnRead_ = true;
};
