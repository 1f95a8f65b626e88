// The Linux registry: keys and values in one hive file shared by every process of the user.
// The process reads the file once and keeps it in memory, reading it again only when another
// writer has replaced it (its identity, size and times changed); each change rewrites it
// atomically under an advisory lock, so a read, which takes no lock, always sees a complete file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <mutex>
#include <optional>

#include "platform/FileIdentity.h"
#include "platform/Files.h"
#include "platform/HiveFormat.h"
#include "platform/RegistryBackend.h"
#include "platform/UserDirs.h"

namespace {

std::string RootName(TRegRoot root) {
    return root == TRegRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_CLASSES_ROOT";
}

std::string FullKey(TRegRoot root, const std::string& path) {
    return path.empty() ? RootName(root) : RootName(root) + "\\" + path;
}

// A change of the hive that failed, with the hive file named and the reason.
ERegistryException WriteError(const std::string& hive, const std::string& reason) {
    return ERegistryException("Cannot write the settings file \"" + hive + "\": " + reason);
}

// An exclusive flock on the lock file beside the hive, held for the lifetime of the object.
class THiveLock {
public:
    explicit THiveLock(const std::string& hive) {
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
    ~THiveLock() { close(fd_); }  // closing releases the lock
    THiveLock(const THiveLock&) = delete;
    THiveLock& operator=(const THiveLock&) = delete;

private:
    int fd_;
};

// What tells one version of the hive file from another: a writer's rename gives a new file, and
// an edit in place changes the size or the times. None when there is no file.
struct FileStamp {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified, changed;
    bool operator==(const FileStamp& other) const {
        const auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return device == other.device && inode == other.inode && size == other.size &&
               same(modified, other.modified) && same(changed, other.changed);
    }
};

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

// The system stamps a file with a clock that advances in ticks of some milliseconds, so an edit
// in place soon after the file was read could keep its size and times: a stamp is trusted once
// the file's last change lies further back than any tick.
bool SettledAt(const FileStamp& stamp, const timespec& now) {
    constexpr long long Settle = 100'000'000;  // nanoseconds
    const auto since = [&](const timespec& then) {
        return (now.tv_sec - then.tv_sec) * 1'000'000'000LL + (now.tv_nsec - then.tv_nsec);
    };
    return since(stamp.modified) > Settle && since(stamp.changed) > Settle;
}

// The hive as this process last read or wrote it, shared by every accessor.
struct THiveCache {
    std::mutex mutex;
    std::string file;  // the hive it holds, empty before the first read
    std::optional<FileStamp> stamp;
    bool trusted = false;  // the stamp can tell whether the file changed since
    Hive hive;
};

THiveCache& Cache() {
    static THiveCache cache;
    return cache;
}

class THiveBackend final : public TRegistry::Backend {
public:
    THiveBackend() : file_(files::SettingsHivePath()) {}

    bool Open(TRegRoot root, const std::string& path, bool create) override {
        openKey_.clear();
        std::string key = FullKey(root, path);
        if (create) {
            Update([&](Hive& hive) {
                bool existed = hive.Exists(key);
                hive.Create(key);
                return !existed;
            });
        } else if (!Current()->Exists(key)) {
            return false;
        }
        openKey_ = key;
        return true;
    }

    void Close() override { openKey_.clear(); }

    bool KeyExists(TRegRoot root, const std::string& path) override {
        return Current()->Exists(FullKey(root, path));
    }

    bool DeleteKey(TRegRoot root, const std::string& path) override {
        return Update([&](Hive& hive) { return hive.RemoveTree(FullKey(root, path)); });
    }

    std::optional<TRegValue> Query(const std::string& name) override {
        TSnapshot hive = Current();
        const THiveKey* key = hive->Find(openKey_);
        const TRegValue* value = key ? key->Find(name) : nullptr;
        return value ? std::optional<TRegValue>(*value) : std::nullopt;
    }

    bool Set(const std::string& name, const TRegValue& value) override {
        // A name must fit on its line of the file.
        for (char c : name)
            if (static_cast<unsigned char>(c) < 0x20) return false;
        bool found = false;  // a value that holds this already is not written again
        Update([&](Hive& hive) {
            THiveKey* key = hive.Find(openKey_);
            const bool implied = !key && hive.Exists(openKey_);  // a root, or a parent only
            if (implied) key = &hive.Create(openKey_);
            found = key != nullptr;  // else deleted by someone else since it was opened
            return found && (key->Set(name, value) || implied);
        });
        return found;
    }

    bool DeleteValue(const std::string& name) override {
        return Update([&](Hive& hive) {
            THiveKey* key = hive.Find(openKey_);
            return key && key->Remove(name);
        });
    }

private:
    // The hive as the file holds it now, read again only when the file changed; nothing is
    // created (not even the lock file). The cache stays locked while it lives.
    class TSnapshot {
    public:
        TSnapshot(THiveBackend& backend, bool locked) : lock_(Cache().mutex) {
            backend.Refresh(locked);
        }
        Hive* operator->() { return &Cache().hive; }
        Hive& operator*() { return Cache().hive; }

    private:
        std::lock_guard<std::mutex> lock_;
    };
    TSnapshot Current() { return TSnapshot(*this, false); }

    // Brings the cache up to date with the file. A read takes no lock: writers replace the
    // file in one rename, so it is always complete. A file that cannot be parsed is read again
    // under the lock (a writer may be putting a good one in its place), then set aside, and
    // reads as empty.
    void Refresh(bool locked) {
        THiveCache& cache = Cache();
        std::optional<FileStamp> stamp = StampOf(file_);
        if (cache.file == file_ && cache.trusted && cache.stamp == stamp) return;
        std::optional<Hive> hive = Read();
        if (!hive) {
            std::optional<THiveLock> lock;
            if (!locked) lock.emplace(file_);
            stamp = StampOf(file_);
            hive = Read();
            if (!hive) {
                SetAside(parseError_);
                hive.emplace();
                stamp = StampOf(file_);
            }
        }
        Keep(std::move(*hive), stamp);
    }

    void Keep(Hive hive, const std::optional<FileStamp>& stamp) {
        THiveCache& cache = Cache();
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        cache.hive = std::move(hive);
        cache.file = file_;
        cache.stamp = stamp;
        cache.trusted = !stamp || SettledAt(*stamp, now);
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

    // Moves an unreadable file out of the way, never over an earlier one, and says so once. A
    // link is left where it is and the file it points at is moved.
    void SetAside(const std::string& reason) {
        const std::string target = files::ResolveLinks(file_);
        std::string bad = target + ".bad";
        for (int n = 1; files::FileExists(bad); ++n) bad = target + ".bad." + std::to_string(n);
        if (!files::RenameFile(target, bad))
            throw ERegistryException("The settings file \"" + file_ + "\" cannot be read (" +
                                     reason + ") nor moved aside. " + files::LastErrorText());
        std::cerr << "veldrin: the settings file \"" << file_ << "\" cannot be read (" << reason
                  << "); it was moved to \"" << bad << "\" and the settings start empty.\n";
    }

    // Applies `change` to the current file under the lock; rewrites the file when it reports a
    // change. Returns what `change` returned. A hive reached through a symbolic link is
    // replaced where the link points, the link kept.
    template <typename Change>
    bool Update(Change change) {
        std::string folder = files::ExtractFileDir(file_);
        if (!folder.empty() && !files::ForceDirectories(folder))
            throw WriteError(file_, "its folder cannot be created. " + files::LastErrorText());
        std::lock_guard<std::mutex> cacheLock(Cache().mutex);
        THiveLock lock(file_);
        Refresh(true);
        THiveCache& cache = Cache();
        if (!change(cache.hive)) return false;
        try {
            const std::string target = files::ResolveLinks(file_);
            files::WriteFileAtomically(target, FormatHive(cache.hive));
            // The next operation reads the file again: an edit in place may follow at once.
            cache.trusted = false;
        } catch (const Exception& e) {
            cache.file.clear();  // the file was left as it was: read it again next time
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
    return std::make_unique<THiveBackend>();
}
