#include "packaging/OuterBuildPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/Files.h"

namespace {

// How often the waiting thread shows the progress and looks for a stop.
constexpr std::chrono::milliseconds Tick{50};
// At most this many written zips are put in place together, with one flush of the folder.
constexpr int MaxRun = 16;
// Beyond the zip each worker writes, the written zips waiting for their turn take at most about
// this much disk (and one of them at least).
constexpr std::uint64_t WaitingBytes = 64 << 20;
// A zip is started only while the release folder's disk holds it, and the zips running beside
// it, each as large as it can grow, with this much to spare.
constexpr std::uint64_t FreeSpaceMargin = 1 << 20;
// How many written zips a worker may hold unflushed, on their way to the disk, while it writes
// the next (measured: 3 against 1 took 0.8 to 0.9 of the time at four workers).
constexpr std::size_t OwedZips = 3;
// How often a zip waiting for disk space looks at the free space again.
constexpr std::chrono::milliseconds SpaceRecheck{100};

// A worker's writer: set with the build's options, writing into the release folder, and
// silent; with `keepCrc` it keeps the CRC of the zip's bytes as it writes them.
class TWorkerZip final : public TZipWriter {
public:
    TWorkerZip(const TZipOptions& options, const std::string& folder, bool keepCrc) {
        SetOptions(options);
        SetIncompleteZipMode(OuterIncompleteZipMode);
        SetRootDir(folder);
        SetDestDir(folder);
        SetDoProcessMessages(false);
        SetKeepOutputCrc(keepCrc);
    }
};

// A zip whose file_id.diz is its own (a later disk's number) cannot take the one the other zips
// take while they are written: its text goes into a folder of the zip's own among the texts,
// under the same name, for as long as the zip is written.
class TOwnDiz {
public:
    explicit TOwnDiz(const TOuterVolumeJob& job)
        : folder_(job.ownDizFolder),
          path_(folder_ + files::PathDelim + files::ExtractFileName(job.dizPath)) {
        if (!files::CreateDir(folder_))
            throw EFCreateError("Cannot create the folder \"" + folder_ +
                                "\": " + files::LastErrorText());
        try {
            files::WriteFileAtomically(path_, job.dizText);
        } catch (...) {
            files::RemoveEmptyDir(folder_);
            throw;
        }
    }
    ~TOwnDiz() {
        files::DeleteFile(path_);
        files::RemoveEmptyDir(folder_);
    }
    TOwnDiz(const TOwnDiz&) = delete;
    TOwnDiz& operator=(const TOwnDiz&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

// The workers to start for `wanted` and the number of jobs: one at least, no more than jobs.
int WorkerCount(int wanted, std::size_t jobs) {
    return std::min(std::max(wanted, 1), static_cast<int>(jobs));
}

// How many zips ahead of those in place the workers may start: one each, and room for a zip
// written by each and a whole run while a run is put in place, as far as WaitingBytes of zips
// the size of the first volume allow. Small volumes keep the workers from waiting and the runs
// long; a slow disk still cannot pile up open files and temporary zips beside the volumes.
int ZipsAhead(int workers, const std::vector<TOuterVolumeJob>& jobs) {
    files::TDirEntry first;
    const std::uint64_t volume =
        !jobs.empty() && files::GetEntryInfo(jobs[0].volumePath, first) ? first.size : 0;
    const std::uint64_t fit = WaitingBytes / std::max<std::uint64_t>(volume, 1);
    return workers + static_cast<int>(std::clamp<std::uint64_t>(fit, 1, workers + MaxRun));
}

std::uint64_t FileSize(const std::string& path) {
    files::TDirEntry info;
    return files::GetEntryInfo(path, info) ? info.size : 0;
}

// The most disk a job's zip can take: each file stored, with stored blocks' headers and the
// zip's records. The volume's size is kept too.
struct TZipRoom {
    std::uint64_t zip = 0;
    std::uint64_t volume = 0;
};

std::vector<TZipRoom> ZipRooms(const std::vector<TOuterVolumeJob>& jobs) {
    std::vector<TZipRoom> rooms;
    for (const TOuterVolumeJob& job : jobs) {
        const std::string folder = files::ExtractFilePath(job.volumePath);
        TZipRoom room{0, FileSize(job.volumePath)};
        for (std::size_t i = 0; i < job.files.size(); ++i) {
            const std::string& name = job.files[i];
            const std::uint64_t size =
                i == 0 ? room.volume
                       : FileSize(std::filesystem::path(name).is_absolute() ? name : folder + name);
            room.zip += size + size / 4096 + 1024;
        }
        rooms.push_back(room);
    }
    return rooms;
}

std::string Megabytes(std::uint64_t bytes) {
    const std::uint64_t tenths = (bytes * 10 + (1 << 19)) >> 20;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MiB";
}

// Refuses, before any zip is started, a release whose zips cannot fit beside its volumes: each
// volume goes once its zip is in place, so the disk must hold what the zips add to the volumes
// they replace, and one whole zip more, with the margin.
void RefuseReleaseThatCannotFit(const std::vector<TOuterVolumeJob>& jobs,
                                const std::vector<TZipRoom>& rooms) {
    if (jobs.empty()) return;
    std::uint64_t need = FreeSpaceMargin;
    std::uint64_t largest = 0;
    for (const TZipRoom& room : rooms) {
        need += room.zip - room.volume;
        largest = std::max(largest, room.volume);
    }
    need += largest;
    const std::string folder = files::ExtractFilePath(jobs[0].zipPath);
    const std::optional<std::uint64_t> free = files::FreeDiskSpace(folder);
    if (!free || *free >= need) return;
    throw EInOutError("The release folder \"" + folder + "\" has " + Megabytes(*free) +
                      " free on its disk, and zipping its volumes needs up to " + Megabytes(need) +
                      " (" + Megabytes(FreeSpaceMargin) +
                      " to spare included); nothing was zipped.");
}

enum class TSlotState { Waiting, Running, Written, Failed };

// One job's place in the pool. `percent` is the worker's counter; the rest changes under the
// pool's lock.
struct TSlot {
    std::atomic<int> percent{0};
    TSlotState state = TSlotState::Waiting;
    std::unique_ptr<files::TAtomicFile> zip;
    std::uint32_t zipCrc = 0;
    std::exception_ptr error;
};

class TPool {
public:
    TPool(const TZipOptions& options, const std::vector<TOuterVolumeJob>& jobs,
          const std::string& folder, std::vector<TZipRoom> rooms, int workers, bool keepCrcs)
        : options_(options),
          jobs_(jobs),
          folder_(folder),
          rooms_(std::move(rooms)),
          keepCrcs_(keepCrcs),
          slots_(jobs.size()),
          lead_(ZipsAhead(WorkerCount(workers, jobs.size()), jobs)),
          workersFlush_(WorkerCount(workers, jobs.size()) > 1) {
        try {
            for (int i = 0; i < WorkerCount(workers, jobs.size()); ++i)
                workers_.emplace_back([this] { Work(); });
        } catch (...) {
            Finish();
            throw;
        }
    }
    // Cancels what still runs and waits for the workers; a zip not put in place is discarded.
    ~TPool() { Finish(); }
    TPool(const TPool&) = delete;
    TPool& operator=(const TPool&) = delete;

    // No zip after `last` is started, and those running are cancelled.
    void StopAfter(int last) {
        std::lock_guard lock(mutex_);
        StopAfterLocked(last);
    }
    // `count` zips are in place: the workers may go on to the zips within reach of them.
    void Placed(int count) {
        std::lock_guard lock(mutex_);
        placed_ = count;
        room_.notify_all();
    }

    // Waits up to `timeout` for the zip of job `index` to be written or to fail; true once it
    // has.
    bool WaitFor(int index, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return ended_.wait_for(lock, timeout, [&] { return Ended(slots_[index]); });
    }
    // The end of the run of written zips that starts at job `index`, `limit` long at most. Only
    // after WaitFor.
    int WrittenRunEnd(int index, int limit) {
        std::lock_guard lock(mutex_);
        int end = index + 1;
        const int last = std::min(index + limit, static_cast<int>(slots_.size()));
        while (end < last && slots_[end].state == TSlotState::Written) ++end;
        return end;
    }
    // Job `index`'s written zip, handed over, or its failure raised. Only after WaitFor.
    std::unique_ptr<files::TAtomicFile> TakeZip(int index, std::uint32_t& zipCrc) {
        std::lock_guard lock(mutex_);
        TSlot& slot = slots_[index];
        if (slot.error) std::rethrow_exception(slot.error);
        zipCrc = slot.zipCrc;
        return std::move(slot.zip);
    }

    // The bar's position while `placed` zips are in place.
    std::int64_t Position(int placed) {
        std::int64_t position = OuterProgressPosition(placed, 0);
        std::lock_guard lock(mutex_);
        const int last = std::min(lastWanted_.load(), static_cast<int>(slots_.size()) - 1);
        for (int i = placed; i <= last; ++i)
            if (slots_[i].state == TSlotState::Running || slots_[i].state == TSlotState::Written)
                position += std::clamp(slots_[i].percent.load(std::memory_order_relaxed), 0, 100);
        return position;
    }
    // The job most recently started, or -1.
    int LatestStarted() const { return latestStarted_.load(); }

private:
    static bool Ended(const TSlot& slot) {
        return slot.state == TSlotState::Written || slot.state == TSlotState::Failed;
    }

    void StopAfterLocked(int last) {
        int wanted = lastWanted_.load();
        while (last < wanted && !lastWanted_.compare_exchange_weak(wanted, last)) {}
        room_.notify_all();
    }

    // Waits until job `index` is less than `lead_` zips ahead of those in place, so that the
    // written zips waiting for their turn (each an open file, and disk space beside its volume)
    // stay few however far the disk lags behind the workers, and until the disk has room for its
    // zip beside the running ones; the zips start in volume order. The zips the worker still owes
    // the disk (`owed`) are flushed before it waits, as the wait may be for one of them.
    // False once the job is not wanted, or when its zip cannot fit even with every zip before it
    // in place.
    bool WaitForRoom(int index, std::deque<int>& owed) {
        std::unique_lock lock(mutex_);
        const auto flushOwed = [&] {
            lock.unlock();
            FlushAllOwed(owed);
            lock.lock();
        };
        for (;;) {
            if (index > lastWanted_.load()) return false;
            if (index >= placed_ + lead_ || index != started_) {
                if (!owed.empty())
                    flushOwed();
                else
                    room_.wait(lock);
                continue;
            }
            const std::optional<std::uint64_t> free = files::FreeDiskSpace(folder_);
            const std::uint64_t need = reserved_ + rooms_[index].zip + FreeSpaceMargin;
            if (!free || *free >= need) break;
            if (!owed.empty()) {
                flushOwed();
                continue;
            }
            if (reserved_ == 0 && index == placed_) {
                FailLocked(index, std::make_exception_ptr(EInOutError(
                                      "There is no room on the disk for \"" + jobs_[index].zipPath +
                                      "\": it needs up to " + Megabytes(need) + " and " +
                                      Megabytes(*free) + " are free; the volume is kept.")));
                return false;
            }
            room_.wait_for(lock, SpaceRecheck);
        }
        ++started_;
        reserved_ += rooms_[index].zip;
        slots_[index].state = TSlotState::Running;
        int latest = latestStarted_.load();
        while (latest < index && !latestStarted_.compare_exchange_weak(latest, index)) {}
        room_.notify_all();
        return true;
    }

    void FailLocked(int index, std::exception_ptr error) {
        slots_[index].error = std::move(error);
        slots_[index].state = TSlotState::Failed;
        StopAfterLocked(index);  // those after it would not have been written in turn
        ended_.notify_all();
    }

    void Finish() {
        StopAfter(-1);
        for (std::thread& worker : workers_)
            if (worker.joinable()) worker.join();
    }

    // One worker leaves each zip's flush to the calling thread, which has the time while the
    // worker writes the next zip. Several take their own zips to the disk, side by side rather
    // than queued on the calling thread: each starts a zip on its way there as it is written and
    // waits for it only once it has written OwedZips more, so that the disk's work overlaps its
    // own.
    void Work() {
        TWorkerZip zip(options_, folder_, keepCrcs_);
        std::deque<int> owed;  // the zips this worker wrote and has still to flush
        for (;;) {
            const int index = next_.fetch_add(1);
            if (index >= static_cast<int>(jobs_.size()) || !WaitForRoom(index, owed)) break;
            if (Run(zip, index)) owed.push_back(index);
            if (owed.size() > OwedZips) {
                FlushOwed(owed.front());
                owed.pop_front();
            }
        }
        FlushAllOwed(owed);
    }

    void FlushAllOwed(std::deque<int>& owed) {
        for (; !owed.empty(); owed.pop_front()) FlushOwed(owed.front());
    }

    // Flushes the written zip of job `index`, which is then ready to be put in place. A zip no
    // longer wanted is left to be discarded.
    void FlushOwed(int index) {
        TSlot& slot = slots_[index];
        if (index > lastWanted_.load()) return;
        std::exception_ptr error;
        try {
            slot.zip->Sync();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            if (error)
                FailLocked(index, error);
            else
                slot.state = TSlotState::Written;
            room_.notify_all();
        }
        ended_.notify_all();
    }

    // Writes and checks job `index`'s zip; true when the worker owes its flush.
    bool Run(TWorkerZip& zip, int index) {
        const TOuterVolumeJob& job = jobs_[index];
        TSlot& slot = slots_[index];
        std::unique_ptr<files::TAtomicFile> written;
        std::exception_ptr error;
        try {
            TVolumeEvents events(zip, [this, index, &slot](int percent) {
                if (index > lastWanted_.load()) throw EUserCanceled("User canceled Zip operation.");
                slot.percent.store(percent, std::memory_order_relaxed);
            });
            events.SetVolume(job.volumePath);
            zip.SetZipName(job.zipPath);
            std::vector<std::string>& files = zip.FilesList();
            files = job.files;
            std::optional<TOwnDiz> ownDiz;
            if (job.ownDiz)
                std::replace(files.begin(), files.end(), job.dizPath, ownDiz.emplace(job).Path());
            written = zip.ZipFilesUncommitted();
            CheckZipHoldsVolume(*written, job.volumePath, events.Read());
            if (workersFlush_) written->StartSync();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            reserved_ -= rooms_[index].zip;  // what the zip took is on the disk now
            if (error) {
                slot.error = error;
                slot.state = TSlotState::Failed;
                StopAfterLocked(index);  // those after it would not have been written in turn
            } else {
                slot.zip = std::move(written);
                slot.zipCrc = zip.OutputCrc();
                if (!workersFlush_) slot.state = TSlotState::Written;
            }
            room_.notify_all();
        }
        ended_.notify_all();
        // A zip discarded here (cancelled, or written past a stop) takes its temporary file with
        // it.
        return !error && workersFlush_;
    }

    const TZipOptions options_;
    const std::vector<TOuterVolumeJob>& jobs_;
    const std::string folder_;  // the release folder
    const std::vector<TZipRoom> rooms_;
    const bool keepCrcs_;
    std::vector<TSlot> slots_;
    std::atomic<int> next_{0};
    std::atomic<int> lastWanted_{std::numeric_limits<int>::max()};
    std::atomic<int> latestStarted_{-1};
    const int lead_;
    const bool workersFlush_;  // each worker flushes its own zips
    int placed_ = 0;
    int started_ = 0;             // the zips started, in volume order
    std::uint64_t reserved_ = 0;  // the disk the running zips may still take
    std::mutex mutex_;
    std::condition_variable ended_;
    std::condition_variable room_;
    std::vector<std::thread> workers_;  // last: the workers start once the rest is ready
};

// Puts the written zips of jobs `first` to `end` in place, in order, with one flush of the folder,
// then deletes their volumes; returns the job after the last one put in place. A stop asked for
// meanwhile ends the run after the zip being put in place, the others left to be discarded. A
// zip that failed, or cannot be put in place, ends the run too: those before it are finished,
// and its exception is raised.
int PutRunInPlace(TPool& pool, const std::vector<TOuterVolumeJob>& jobs, int first, int end,
                  IOuterProgress& progress, ui::IStatusText& statusBar, TPoolOutcome& outcome) {
    std::exception_ptr failure;
    int placed = first;
    while (placed < end) {
        try {
            std::uint32_t zipCrc = 0;
            pool.TakeZip(placed, zipCrc)->Rename();
            outcome.zipCrcs.push_back(zipCrc);
        } catch (...) {
            // Later zips may have started meanwhile: the texts name the one that failed.
            const std::string failed = "could not make disk " + jobs[placed].zipText + ".";
            progress.SetLabel(failed);
            statusBar.SetText("internal packager: " + failed);
            failure = std::current_exception();
            break;
        }
        ++placed;
        // A slow disk takes a while over a run: a stop is taken between two zips.
        if (placed < end && progress.AbortRequested()) {
            pool.StopAfter(placed - 1);
            break;
        }
    }
    if (placed > first) files::SyncFolderOf(jobs[first].zipPath);
    for (int index = first; index < placed; ++index) {
        DeleteOrThrow(jobs[index].volumePath);
        pool.Placed(index + 1);
        progress.SetPosition(pool.Position(index + 1));
    }
    if (failure) std::rethrow_exception(failure);
    return placed;
}

}  // namespace

TPoolOutcome ZipOnPool(const TZipOptions& options, const std::vector<TOuterVolumeJob>& jobs,
                       const std::string& folder, int workers, bool keepCrcs,
                       IOuterProgress& progress, ui::IStatusText& statusBar) {
    TPoolOutcome outcome;
    std::vector<TZipRoom> rooms = ZipRooms(jobs);
    RefuseReleaseThatCannotFit(jobs, rooms);
    TPool pool(options, jobs, folder, std::move(rooms), workers, keepCrcs);
    int shownLabel = -1;
    bool stopping = false;
    for (int index = 0; index < static_cast<int>(jobs.size());) {
        for (bool ended = false; !ended;) {
            ended = pool.WaitFor(index, Tick);
            // Each zip is named as it starts, so that the label names the latest.
            for (const int latest = pool.LatestStarted(); shownLabel < latest;) {
                const std::string& zipText = jobs[++shownLabel].zipText;
                progress.SetLabel("currently zipping disk " + zipText);
                statusBar.SetText("internal packager: currently zipping disk " + zipText);
            }
            progress.SetPosition(pool.Position(index));
            if (progress.AbortRequested() && !stopping) {
                // The zip being waited for is the lowest-numbered one running: it is finished.
                stopping = true;
                pool.StopAfter(index);
            }
        }
        const int end = stopping ? index + 1 : pool.WrittenRunEnd(index, MaxRun);
        index = PutRunInPlace(pool, jobs, index, end, progress, statusBar, outcome);
        if (stopping || progress.AbortRequested()) {
            outcome.aborted = true;
            pool.StopAfter(index - 1);
            break;
        }
    }
    return outcome;
}
