// TTempFile: a new, empty file beside a target file that replaces the target by one rename
// when the work written into it is complete, and is deleted otherwise. So the target is at
// every moment either the old file or the complete new one.
#pragma once

#include <string>

class TTempFile {
public:
    // Creates the file exclusively in the target's folder, with the target's permissions when
    // the target exists. EFCreateError, naming the target, its folder and the reason, when that
    // fails.
    explicit TTempFile(const std::string& target);
    // Deletes the file unless it was committed.
    ~TTempFile();
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    const std::string& Path() const { return path_; }
    // Renames the file over the target; EInOutError when that fails (the file is then deleted).
    void Commit();

private:
    std::string target_;
    std::string path_;
    bool committed_ = false;
};
