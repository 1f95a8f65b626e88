// TAtomicFile: replaces a file as a whole. The new content goes into a temporary file created
// beside the target; Commit makes it durable and renames it over the target in one step. Until
// then, and after any failure, the target is untouched, so at every moment it is either the old
// file or the complete new one, even across a crash or a power cut.
#pragma once

#include <cstdint>
#include <string>

namespace files {

class TAtomicFile {
public:
    // Creates the temporary file exclusively in the target's folder; on Linux it takes the
    // target's permissions when the target exists. EFCreateError, naming the target, its folder
    // and the reason, when no file can be created there.
    explicit TAtomicFile(const std::string& target);
    // Deletes the temporary file unless it was committed.
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    const std::string& Target() const { return target_; }
    // The temporary file. A caller that writes it through a handle of its own closes that
    // handle before Commit.
    const std::string& Path() const { return path_; }
    // Appends bytes to the temporary file; EInOutError when the system refuses them.
    void Write(const std::string& bytes);
    // Flushes the temporary file to disk and closes it, the slow half of a commit, which a
    // caller may take on a thread of its own; Commit then only renames. EInOutError when it
    // fails. No bytes may be written after it.
    void Sync();
    // Starts writing the temporary file to the disk and returns at once (Linux), so that a later
    // Sync mostly finds the work done. No bytes may be written after it.
    void StartSync();
    // Flushes the temporary file to disk (unless Sync did), renames it over the target and makes
    // the rename durable. EInOutError when a step fails; the temporary file is then deleted.
    void Commit();
    // Commit without its last step, for a caller that puts several files in place with one
    // folder flush: the rename is durable once SyncFolderOf has run for the target.
    void Rename();
    // The same, except that an existing target is kept: false (and the temporary file
    // deleted) when a file of the target's name exists by then.
    bool CommitIfAbsent();

private:
    bool Open();  // the handle on the temporary file, opened when not open yet

    std::string target_;
    std::string path_;
    std::intptr_t handle_;   // open on the temporary file, or -1
    bool synced_ = false;    // on the disk and closed
    bool finished_ = false;  // committed, or deleted by CommitIfAbsent
};

// Makes the renames into the folder of `path` durable (Linux; on Windows each is as it happens).
// EInOutError, naming the folder, when the system cannot: until then a rename may be lost.
void SyncFolderOf(const std::string& path);

// The steps of a replacement, as the fault-injection hook below names them.
enum class TAtomicStep { Create, Write, Flush, Rename, FolderFlush };

// Fault injection for tests: asked before each step with the temporary file's name (the
// target's for Create, the folder's for FolderFlush); when it answers true the step fails as if
// the system had refused it.
// nullptr removes the hook.
using TAtomicFaultHook = bool (*)(TAtomicStep step, const std::string& path);
void SetAtomicFaultHook(TAtomicFaultHook hook);

}  // namespace files
