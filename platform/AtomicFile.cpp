/*
 * Replaces a file by filling a temporary one beside it and then putting that in the target's
 * place. The constructor creates the temporary file, Write appends to it through a handle opened
 * on first use, and Sync flushes and closes that handle before Rename or CommitIfAbsent gives the
 * file its final name. Until then finished_ stays false, which makes the destructor delete the
 * temporary file. One fault hook, shared by all objects, can fail the steps for tests.
 */
#include "platform/AtomicFile.h"

#include <atomic>

#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/FilesNative.h"

namespace files {
namespace {

TAtomicFaultHook faultHook = nullptr;

// Whether the test hook fails this step; the system's reason then reads as an I/O error.
bool Faulted(TAtomicStep step, const std::string& path) {
    if (!faultHook || !faultHook(step, path)) return false;
    native::SetFaultError();
    return true;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

void SetAtomicFaultHook(TAtomicFaultHook hook) { faultHook = hook; }

TAtomicFile::TAtomicFile(const std::string& target) : target_(native::Path(target)), handle_(-1) {
    static std::atomic<unsigned> counter{0};  // zips are written on several threads at once
    // Also says whether another attempt makes sense: the loop goes on only while it is true, and
    // an injected fault skips the loop altogether.
    bool exists = !Faulted(TAtomicStep::Create, target_);
    for (int attempt = 0; attempt < 100 && exists; ++attempt) {
        // Process 812 with the counter at 0 turns "a.zip" into "a.zip.tmp.812.1".
        path_ = target_ + ".tmp." + std::to_string(native::ProcessId()) + "." +
                std::to_string(++counter);
        if (native::CreateNew(path_, target_, exists)) return;
    }
    // Taken first, because later system calls such as those of FileExists may replace the last
    // error.
    const std::string reason = LastErrorText();
    const std::string folder = ExtractFileDir(target_);
    throw EFCreateError("Cannot write " + Quoted(target_) +
                        ": no new file can be created in its folder " +
                        Quoted(folder.empty() ? CurrentDir() : folder) + " (" + reason +
                        "), and the file is replaced through a new one" +
                        (FileExists(target_) ? "; it was left as it was" : ""));
}

TAtomicFile::~TAtomicFile() {
    // Closed before the deletion, since Windows can refuse to delete an open file.
    if (handle_ != -1) native::CloseFile(handle_);
    if (!finished_ && !path_.empty()) DeleteFile(path_);
}

bool TAtomicFile::Open() {
    if (handle_ == -1) handle_ = native::OpenForAppend(path_);
    return handle_ != -1;
}

void TAtomicFile::Write(const std::string& bytes) {
    if (Faulted(TAtomicStep::Write, path_) || !Open() ||
        !native::WriteAll(handle_, bytes.data(), bytes.size()))
        throw EInOutError("Cannot write file " + Quoted(target_) + ". " + LastErrorText());
}

void TAtomicFile::Sync() {
    if (synced_) return;
    bool ok = !Faulted(TAtomicStep::Flush, path_) && Open() && native::SyncFile(handle_);
    // Saved before the close below, which could overwrite the system's last error.
    std::string reason = ok ? std::string() : LastErrorText();
    if (handle_ != -1) {
        // A failed close counts as a failed write, but an earlier reason takes precedence over it.
        if (!native::CloseFile(handle_) && ok) {
            ok = false;
            reason = LastErrorText();
        }
        handle_ = -1;
    }
    if (!ok) throw EInOutError("Cannot write file " + Quoted(target_) + " to the disk. " + reason);
    synced_ = true;
}

void TAtomicFile::StartSync() {
    if (!synced_ && Open()) native::StartSync(handle_);
}

void TAtomicFile::Commit() {
    Rename();
    SyncFolderOf(target_);
}

void TAtomicFile::Rename() {
    // The content must be on the disk before the rename, or a power cut could leave the target's
    // name on incomplete data.
    Sync();
    if (Faulted(TAtomicStep::Rename, path_) || !native::RenameOver(path_, target_))
        throw EInOutError("Cannot replace file " + Quoted(target_) + ". " + LastErrorText());
    finished_ = true;
}

bool TAtomicFile::CommitIfAbsent() {
    Sync();
    bool exists = false;
    if (Faulted(TAtomicStep::Rename, path_) || !native::MoveNew(path_, target_, exists)) {
        // Losing to an existing target is a normal result, not an error; other failures throw.
        if (exists) {
            DeleteFile(path_);
            finished_ = true;
            return false;
        }
        throw EInOutError("Cannot create file " + Quoted(target_) + ". " + LastErrorText());
    }
    finished_ = true;
    DeleteFile(path_);  // where the system made a second name rather than moving the file
    SyncFolderOf(target_);
    return true;
}

void SyncFolderOf(const std::string& path) {
    const std::string folder = ExtractFileDir(path);
    if (Faulted(TAtomicStep::FolderFlush, folder) || !native::SyncFolder(folder))
        throw EInOutError("Cannot flush the folder " + Quoted(folder) + " to the disk. " +
                          LastErrorText());
}

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
    TAtomicFile file(path);
    file.Write(bytes);
    file.Commit();
}

}  // namespace files
