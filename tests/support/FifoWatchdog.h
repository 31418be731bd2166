#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

inline bool makeFifo(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

inline bool isFifo(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Code under test that opens a named pipe the plain way waits in open() until someone
// opens the other end, which in a test is never. So that such a fault fails the test
// rather than hanging it, this watchdog, once the limit has passed, plays the other end
// of each pipe (opens it for reading and for writing, drains it, closes it) over and over
// until the test ends; fired() tells the test that it had to. A test that passes never
// waits for the limit.
class FifoWatchdog {
public:
    explicit FifoWatchdog(QStringList fifos,
                          std::chrono::milliseconds limit = std::chrono::seconds(10))
        : fifos_(std::move(fifos)), limit_(limit), thread_([this] { run(); }) {}
    ~FifoWatchdog() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    bool fired() const { return fired_; }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, limit_, [this] { return done_; }))
            return;
        fired_ = true;
        // A writer whose reader goes away gets SIGPIPE, which would end the whole test
        // program; the failing test reports what happened instead.
        std::signal(SIGPIPE, SIG_IGN);
        while (!done_) {
            lock.unlock();
            for (const QString& fifo : fifos_)
                answer(QFile::encodeName(fifo));
            lock.lock();
            wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; });
        }
    }

    static void answer(const QByteArray& fifo) {
        // A reader lets a waiting writer's open return; a writer, a waiting reader's.
        const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (reader < 0)
            return;
        const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer); // a reader now finds the pipe at its end
        char buffer[4096];
        while (::read(reader, buffer, sizeof buffer) > 0) {
        }
        ::close(reader);
    }

    QStringList fifos_;
    std::chrono::milliseconds limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

} // namespace testsupport
