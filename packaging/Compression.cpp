#include "packaging/Compression.h"

#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "settings/SettingNames.h"

namespace {

// Keeps a list's redrawing suspended while it is refilled, also when a read fails.
class UpdateSuspended {
public:
    explicit UpdateSuspended(ui::IChoiceList& list) : list_(list) { list_.BeginUpdate(); }
    ~UpdateSuspended() { list_.EndUpdate(); }
    UpdateSuspended(const UpdateSuspended&) = delete;
    UpdateSuspended& operator=(const UpdateSuspended&) = delete;

private:
    ui::IChoiceList& list_;
};

std::string VolumeSwitch(const TArchiverTable& table, int volumeIndex) {
    if (volumeIndex >= 0 && volumeIndex < int(table.volumeSizes.size()))
        return table.volumeSizes[std::size_t(volumeIndex)].switchText;
    return table.otherVolumeSwitch;
}

std::string ArchivePath(const TArchiverTable& table, const TArchiveRequest& request) {
    std::string path = request.releaseFolder + request.innerName + table.firstExtension;
    if (table.archivePath == TArchivePathForm::ShortForm && request.shortReleaseFolder &&
        request.shortReleaseFolder->find(' ') == std::string::npos)
        return TCompression::addBackslash(*request.shortReleaseFolder) + request.innerName +
               table.firstExtension;
    return '"' + path + '"';
}

}  // namespace

TCompression::TCompression(ui::IStatusText& statusBar, std::string settingsKey)
    : statusBar(statusBar), settingsKey_(std::move(settingsKey)) {}

int TCompression::volumeCount() {
    int count = 0;
    while (!volumeFileName(count).empty()) ++count;
    return count;
}

void TCompression::createArchive(const std::string&, const std::string& name, const std::string&,
                                 const std::string&, int, int, bool) {
    innerName = name;
    statusBar.SetText("Ready...");
    generated = true;
}

std::string TCompression::addBackslash(const std::string& path) {
    return files::IncludeTrailingDelimiter(path);
}

std::string TCompression::twoDigits(int n) {
    return n < 10 ? "0" + std::to_string(n) : std::to_string(n);
}

std::string TCompression::volumeExtension(const TArchiverTable& table, int index) {
    if (index == 0) return table.firstExtension;
    return table.laterExtension + twoDigits(index - table.laterNumberOffset);
}

std::string TCompression::composeCommandLine(const TArchiverTable& table,
                                             const TArchiveRequest& request,
                                             std::string_view mask) {
    std::string line = table.program;
    line += " a ";
    line += request.recurse ? "-r" : "";
    line += " -y -v" + VolumeSwitch(table, request.volumeIndex);
    line += " -m" + std::to_string(request.compressionIndex);
    line += " " + request.otherOptions;
    line += " " + ArchivePath(table, request);
    line += " ";
    line += mask;
    return line;
}

std::string TCompression::archiverKey(const std::string& archiverName) const {
    return settingsKey_ + "\\" + setting::ArchiversSubKey + "\\" + archiverName;
}

void TCompression::readArchiverSettings(const std::string& archiverName, std::string& otherParams,
                                        int& volumeSize, int& compressionType) {
    if (sessionStore_) {
        const std::string key = archiverKey(archiverName) + "\\";
        otherParams = sessionStore_->ReadStr(key + setting::OtherParams, otherParams);
        volumeSize = sessionStore_->ReadInt(key + setting::VolumeSize, volumeSize);
        compressionType = sessionStore_->ReadInt(key + setting::CompressionType, compressionType);
        return;
    }
    TRegistry registry;
    if (!registry.OpenKey(archiverKey(archiverName), true)) return;
    // Reads of settings never fail: a value of another type leaves what was passed in.
    auto read = [&registry](auto& target, auto reader) {
        try {
            target = reader(registry);
        } catch (const ERegistryException&) {}
    };
    read(otherParams, [](TRegistry& r) { return r.ReadString(setting::OtherParams); });
    read(volumeSize, [](TRegistry& r) { return r.ReadInteger(setting::VolumeSize); });
    read(compressionType, [](TRegistry& r) { return r.ReadInteger(setting::CompressionType); });
}

void TCompression::writeArchiverSettings(const std::string& archiverName,
                                         const std::string& otherParams, int volumeSize,
                                         int compressionType) {
    if (sessionStore_) {
        const std::string key = archiverKey(archiverName) + "\\";
        sessionStore_->WriteStr(key + setting::OtherParams, otherParams);
        sessionStore_->WriteInt(key + setting::VolumeSize, volumeSize);
        sessionStore_->WriteInt(key + setting::CompressionType, compressionType);
        return;
    }
    TRegistry registry;
    if (!registry.OpenKey(archiverKey(archiverName), true))
        throw ERegistryException("Failed to create key " + archiverKey(archiverName));
    registry.WriteString(setting::OtherParams, otherParams);
    registry.WriteInteger(setting::VolumeSize, volumeSize);
    registry.WriteInteger(setting::CompressionType, compressionType);
}

void TCompression::runArchiver(const TArchiverTable& table, const std::string& folder,
                               const std::string& name, const std::string& sourceFolder,
                               const std::string& otherOptions, int volumeIndex,
                               int compressionIndex, bool recurse) {
    targetFolder = addBackslash(files::FullPath(addBackslash(folder)));
    statusBar.SetText(table.runningText);

    TArchiveRequest request{targetFolder, std::nullopt,     name,   otherOptions,
                            volumeIndex,  compressionIndex, recurse};
    if (table.archivePath == TArchivePathForm::ShortForm)
        request.shortReleaseFolder = files::ShortPathName(targetFolder);
    std::string line = composeCommandLine(table, request, SelectAllMask);
    lastRun.reset();
    if (line.size() > MaxCommandLine) {
        ui::Dialogs().Information("Command line too long for the archiver.");
        return;
    }
    lastRun = process::RunAndWait(line, addBackslash(sourceFolder), ConsoleTitle, OnWaiting);
    if (!lastRun->Started()) ui::Dialogs().Information("Fatal: Process could not be started.");
}

std::string TCompression::findVolume(const TArchiverTable& table, int index) const {
    std::string candidate = targetFolder + innerName + volumeExtension(table, index);
    return files::FileExists(candidate) ? candidate : std::string();
}

void TCompression::fillChoicesFrom(const TArchiverTable& table, ui::IChoiceList& volumeSizeList,
                                   ui::IChoiceList& compressionList, ui::ITextBox& optionsEdit) {
    UpdateSuspended volumeSizes(volumeSizeList), compressions(compressionList);
    volumeSizeList.Clear();
    for (const TVolumeSize& size : table.volumeSizes) volumeSizeList.Add(size.entry);
    compressionList.Clear();
    for (const char* entry : table.compressions) compressionList.Add(entry);
    std::string otherParams;
    int volumeIndex = table.defaultVolumeIndex, compressionIndex = table.defaultCompressionIndex;
    readArchiverSettings(table.archiverName, otherParams, volumeIndex, compressionIndex);
    optionsEdit.SetText(otherParams);
    volumeSizeList.SetItemIndex(volumeIndex);
    compressionList.SetItemIndex(compressionIndex);
}
