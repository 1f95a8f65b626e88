// A build run on a thread of its own, so that the window's thread only paints, answers the
// build's questions and shows its outcome. What the build reports reaches the window's thread
// through OnWindowThread; its end comes back there too.
#pragma once

#include <QObject>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class TBuildThread final : public QObject {
public:
    explicit TBuildThread(QObject* parent = nullptr) : QObject(parent) {}
    ~TBuildThread() override;  // waits for a build that still runs
    TBuildThread(const TBuildThread&) = delete;
    TBuildThread& operator=(const TBuildThread&) = delete;

    // Runs `work` on a new thread. Once it has returned or thrown, `ended` runs on the window's
    // thread with what it threw (nothing when it returned). One build at a time.
    void Start(std::function<void()> work, std::function<void(std::exception_ptr)> ended);
    // From the start until `ended` has been called.
    bool Running() const { return thread_.joinable(); }

private:
    std::thread thread_;
};

// Whether the calling thread is the window's (the application's main thread).
bool OnWindowThreadNow();

// Runs `call` on the window's thread: at once when called there, else after the calls queued
// before it, while the caller goes on.
void OnWindowThread(std::function<void()> call);

// Runs `call` on the window's thread and waits for its result: a question that a build asks the
// user. The window's thread must not be waiting for the build meanwhile.
template <class Call>
auto OnWindowThreadAndWait(Call call) -> decltype(call()) {
    if (OnWindowThreadNow()) return call();
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    decltype(call()) result{};
    OnWindowThread([&] {
        result = call();
        std::lock_guard lock(mutex);
        done = true;
        answered.notify_one();
    });
    std::unique_lock lock(mutex);
    answered.wait(lock, [&done] { return done; });
    return result;
}
