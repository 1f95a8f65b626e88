/*
 * Runs an archiver from its table and offers its choices to the user interface. createArchive
 * resolves the target folder, composes the command line, runs it while reporting progress, and
 * then hands over to the base class. The folder it stores is shared state: volumeFileName looks
 * there for the volumes, so it gives useful answers only after createArchive has set it.
 * fillChoices and saveChoices exchange the same indexes with the settings, under the archiver's
 * name.
 */
#include "packaging/TableCompression.h"

#include <optional>

#include "platform/Files.h"
#include "platform/Process.h"

namespace {

constexpr std::chrono::milliseconds VolumesCountedEvery(250);

// Keeps a list's redrawing suspended while it is refilled, also when a read fails.
class TUpdateSuspended {
public:
    explicit TUpdateSuspended(ui::IChoiceList& list) : list_(list) { list_.BeginUpdate(); }
    ~TUpdateSuspended() { list_.EndUpdate(); }
    // A copy would call EndUpdate a second time for a single BeginUpdate.
    TUpdateSuspended(const TUpdateSuspended&) = delete;
    TUpdateSuspended& operator=(const TUpdateSuspended&) = delete;

private:
    ui::IChoiceList& list_;
};

}  // namespace

TTableCompression::TTableCompression(const TArchiverTable& table, ui::IStatusText& statusBar,
                                     std::string settingsKey)
    : TCompression(statusBar, std::move(settingsKey)), table_(table) {}

void TTableCompression::createArchive(const std::string& folder, const std::string& name,
                                      const std::string& sourceFolder,
                                      const std::string& otherOptions, int volumeIndex,
                                      int compressionIndex, bool recurse) {
    targetFolder = addBackslash(files::FullPath(addBackslash(folder)));
    const std::string program = programToRun(table_);
    statusBar.SetText(runningText(program));

    TArchiveRequest request{targetFolder, std::nullopt,     name,   otherOptions,
                            volumeIndex,  compressionIndex, recurse};
    // Other path forms leave the short folder unset.
    if (table_.archivePath == TArchivePathForm::ShortForm)
        request.shortReleaseFolder = files::ShortPathName(targetFolder);
    std::vector<std::string> arguments = ComposeArguments(table_, request, table_.allFiles);
    // Puts the chosen program first, so a fallback is run in place of the table's own program.
    arguments.front() = program;
    // Cleared before the length check, so a skipped command does not leave the previous run's
    // result behind.
    lastRun.reset();
    // The volumes are counted from a listing of the folder, not on every tick of the wait.
    process::TWaitingHandler waiting;
    // The handler keeps its count and last listing time between ticks. It holds name by reference,
    // so it must not outlive this call.
    if (OnWaiting)
        waiting = [this, &name, volumes = 0, counted = std::optional<std::chrono::milliseconds>()](
                      std::chrono::milliseconds elapsed) mutable {
            // The first tick lists the folder at once. With ticks at 0, 100, 200 and 300 ms, it is
            // listed at 0 and 300, and the others repeat the last count.
            if (!counted || elapsed - *counted >= VolumesCountedEvery) {
                volumes = ListedVolumes(targetFolder, name);
                counted = elapsed;
            }
            return OnWaiting(TArchiverWait{elapsed, volumes});
        };
    // A command line over the limit runs nothing, which LastRun() shows.
    if (process::JoinCommandLine(arguments).size() <= MaxCommandLine) {
        if (OnStart) OnStart(process::JoinCommandLine(arguments));
        lastRun = process::RunAndWait(arguments, addBackslash(sourceFolder), ConsoleTitle, waiting,
                                      ArchiverOutput);
    }
    // Reached even when the command line was too long and nothing ran.
    TCompression::createArchive(folder, name, sourceFolder, otherOptions, volumeIndex,
                                compressionIndex, recurse);
}

std::string TTableCompression::programToRun(const TArchiverTable& table) {
    // The fallback needs both conditions: the main program not found and the fallback found. When
    // neither is found, the main program's name is returned.
    if (table.fallbackProgram && !process::FindProgram(table.program) &&
        process::FindProgram(table.fallbackProgram))
        return table.fallbackProgram;
    return table.program;
}

std::string TTableCompression::VolumeName(const std::string& name, int index) const {
    return name + volumeExtension(table_, index);
}

std::string TTableCompression::volumeFileName(int index) {
    std::string candidate = targetFolder + VolumeName(innerName, index);
    // An empty string means that this volume is not on disk.
    return files::FileExists(candidate) ? candidate : std::string();
}

void TTableCompression::fillChoices(ui::IChoiceList& volumeSizeList,
                                    ui::IChoiceList& compressionList, ui::ITextBox& optionsEdit) {
    TUpdateSuspended volumeSizes(volumeSizeList), compressions(compressionList);
    volumeSizeList.Clear();
    for (const TVolumeSize& size : table_.volumeSizes) volumeSizeList.Add(size.entry);
    compressionList.Clear();
    for (const char* entry : table_.compressions) compressionList.Add(entry);
    std::string otherParams;
    // The table's defaults go in as the starting values for the settings read.
    int volumeIndex = table_.defaultVolumeIndex, compressionIndex = table_.defaultCompressionIndex;
    readArchiverSettings(table_.archiverName, otherParams, volumeIndex, compressionIndex);
    optionsEdit.SetText(otherParams);
    // Selected only after the lists are filled, because the indexes refer to their entries.
    volumeSizeList.SetItemIndex(volumeIndex);
    compressionList.SetItemIndex(compressionIndex);
}

void TTableCompression::saveChoices(const std::string& otherOptions, int volumeIndex,
                                    int compressionIndex) {
    writeArchiverSettings(table_.archiverName, otherOptions, volumeIndex, compressionIndex);
}
