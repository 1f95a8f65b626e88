#include "widgets/BuildThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <deque>

namespace {

// The calls waiting for the window's thread. They are handed over under a lock of the program's
// own (which the thread checker sees, unlike Qt's event queue); a queued call of the slot wakes
// the window's thread and carries nothing. Each call is taken from the queue just before it
// runs, so that one which opens a dialog (and so a nested event loop) keeps the order.
class TWindowCalls final : public QObject {
    Q_OBJECT
public:
    void Post(std::function<void()> call) {
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            wake = calls_.empty();
            calls_.push_back(std::move(call));
        }
        if (wake) QMetaObject::invokeMethod(this, "RunCalls", Qt::QueuedConnection);
    }

public slots:
    void RunCalls() {
        for (;;) {
            std::function<void()> call;
            {
                std::lock_guard lock(mutex_);
                if (calls_.empty()) return;
                call = std::move(calls_.front());
                calls_.pop_front();
            }
            call();
        }
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> calls_;
};

TWindowCalls& WindowCalls() {
    static TWindowCalls* calls = [] {
        auto* made = new TWindowCalls;
        made->moveToThread(qApp->thread());
        return made;
    }();
    return *calls;
}

}  // namespace

bool OnWindowThreadNow() { return QThread::currentThread() == qApp->thread(); }

void OnWindowThread(std::function<void()> call) {
    if (OnWindowThreadNow())
        call();
    else
        WindowCalls().Post(std::move(call));
}

TBuildThread::~TBuildThread() {
    if (thread_.joinable()) thread_.join();
}

void TBuildThread::Start(std::function<void()> work,
                         std::function<void(std::exception_ptr)> ended) {
    // The window's calls exist before the first build posts to them.
    WindowCalls();
    thread_ = std::thread([this, work = std::move(work), ended = std::move(ended)] {
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        WindowCalls().Post([this, ended, failure] {
            thread_.join();
            ended(failure);
        });
    });
}

#include "BuildThread.moc"
