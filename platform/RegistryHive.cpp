// The Linux registry: keys and values in one hive file shared by every process of the user.
// Each operation reads the file anew; each change rewrites it atomically under an advisory lock,
// so a read, which takes no lock, always sees a complete file.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

#include "platform/Files.h"
#include "platform/HiveFormat.h"
#include "platform/RegistryBackend.h"
#include "platform/UserDirs.h"

namespace {

std::string HivePath() {
    if (const char* file = std::getenv("VELDRIN_REGISTRY"); file && *file) return file;
    std::string config = files::XdgConfigHome();
    if (config.empty())  // no home at all: still a working, if short-lived, store
        config = files::ExtractFileDir(files::TempDir());
    return config + "/veldrin/registry.reg";
}

std::string RootName(RegRoot root) {
    return root == RegRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_CLASSES_ROOT";
}

std::string FullKey(RegRoot root, const std::string& path) {
    return path.empty() ? RootName(root) : RootName(root) + "\\" + path;
}

// A change of the hive that failed, with the hive file named and the reason.
ERegistryException WriteError(const std::string& hive, const std::string& reason) {
    return ERegistryException("Cannot write the settings file \"" + hive + "\": " + reason);
}

// An exclusive flock on the lock file beside the hive, held for the lifetime of the object.
class HiveLock {
public:
    explicit HiveLock(const std::string& hive) {
        std::string path = hive + ".lock";
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            throw WriteError(
                hive, "its lock file \"" + path + "\" cannot be opened. " + files::LastErrorText());
        while (flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR) {
                int error = errno;
                close(fd_);
                throw WriteError(hive, "its lock file \"" + path + "\" cannot be locked. " +
                                           std::strerror(error));
            }
    }
    ~HiveLock() { close(fd_); }  // closing releases the lock
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

private:
    int fd_;
};

class HiveBackend final : public TRegistry::Backend {
public:
    HiveBackend() : file_(HivePath()) {}

    bool Open(RegRoot root, const std::string& path, bool create) override {
        openKey_.clear();
        std::string key = FullKey(root, path);
        if (create) {
            Update([&](Hive& hive) {
                bool existed = Exists(hive, key);
                hive.Create(key);
                return !existed;
            });
        } else if (!Exists(Load(), key)) {
            return false;
        }
        openKey_ = key;
        return true;
    }

    void Close() override { openKey_.clear(); }

    bool KeyExists(RegRoot root, const std::string& path) override {
        return Exists(Load(), FullKey(root, path));
    }

    bool DeleteKey(RegRoot root, const std::string& path) override {
        return Update([&](Hive& hive) { return hive.RemoveTree(FullKey(root, path)); });
    }

    std::optional<RegValue> Query(const std::string& name) override {
        Hive hive = Load();
        HiveKey* key = hive.Find(openKey_);
        const RegValue* value = key ? key->Find(name) : nullptr;
        return value ? std::optional<RegValue>(*value) : std::nullopt;
    }

    bool Set(const std::string& name, const RegValue& value) override {
        // A name must fit on its line of the file.
        for (char c : name)
            if (static_cast<unsigned char>(c) < 0x20) return false;
        return Update([&](Hive& hive) {
            HiveKey* key = hive.Find(openKey_);
            if (!key && Hive::IsRootPath(openKey_)) key = &hive.Create(openKey_);
            if (!key) return false;  // deleted by someone else since it was opened
            key->Set(name, value);
            return true;
        });
    }

    bool DeleteValue(const std::string& name) override {
        return Update([&](Hive& hive) {
            HiveKey* key = hive.Find(openKey_);
            return key && key->Remove(name);
        });
    }

private:
    static bool Exists(const Hive& hive, const std::string& key) {
        return Hive::IsRootPath(key) || hive.Find(key);
    }

    // The hive as the file holds it now; nothing is created (not even the lock file). A read
    // takes no lock: writers replace the file in one rename, so it is always complete. A file
    // that cannot be parsed is read again under the lock (a writer may be putting a good one in
    // its place), then set aside, and reads as empty.
    Hive Load() {
        std::optional<Hive> hive = Read();
        if (hive) return *hive;
        HiveLock lock(file_);
        return LoadLocked();
    }

    Hive LoadLocked() {
        std::optional<Hive> hive = Read();
        if (hive) return *hive;
        SetAside(parseError_);
        return Hive();
    }

    // The parsed file (empty when there is none); none when it cannot be parsed.
    std::optional<Hive> Read() {
        if (!files::FileExists(file_)) return Hive();
        std::string text;
        try {
            text = files::ReadFileBytes(file_);
        } catch (const Exception& e) {
            throw ERegistryException(e.Message());
        }
        try {
            return ParseHive(text);
        } catch (const EHiveSyntaxError& e) {
            parseError_ = e.Message();
            return std::nullopt;
        }
    }

    // Moves an unreadable file out of the way, never over an earlier one, and says so once.
    void SetAside(const std::string& reason) {
        std::string bad = file_ + ".bad";
        for (int n = 1; files::FileExists(bad); ++n) bad = file_ + ".bad." + std::to_string(n);
        if (!files::RenameFile(file_, bad))
            throw ERegistryException("The settings file \"" + file_ + "\" cannot be read (" +
                                     reason + ") nor moved aside. " + files::LastErrorText());
        std::cerr << "veldrin: the settings file \"" << file_ << "\" cannot be read (" << reason
                  << "); it was moved to \"" << bad << "\" and the settings start empty.\n";
    }

    // Applies `change` to the current file under the lock; rewrites the file when it reports a
    // change. Returns what `change` returned.
    template <typename Change>
    bool Update(Change change) {
        std::string folder = files::ExtractFileDir(file_);
        if (!folder.empty() && !files::ForceDirectories(folder))
            throw WriteError(file_, "its folder cannot be created. " + files::LastErrorText());
        HiveLock lock(file_);
        Hive hive = LoadLocked();
        if (!change(hive)) return false;
        try {
            files::WriteFileAtomically(file_, FormatHive(hive));
        } catch (const Exception& e) {
            throw WriteError(file_, e.Message());
        }
        return true;
    }

    std::string file_;
    std::string openKey_;     // full path of the open key, or empty
    std::string parseError_;  // why the file last read could not be parsed
};

}  // namespace

std::unique_ptr<TRegistry::Backend> MakeRegistryBackend() {
    return std::make_unique<HiveBackend>();
}
