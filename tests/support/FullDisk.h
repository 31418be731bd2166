#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// While it lives, no file of this process may grow beyond `bytes`: a write past that
// point fails part way (EFBIG; the SIGXFSZ that would end the process is ignored), the
// way a write fails on a disk that fills up.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// Fills the disk that holds the folder with a file ("filler" in it) until no byte more
// fits, then frees `room` bytes (whole pages) again by removing a file that took them.
// Returns the filler's path: removing it frees the disk.
inline QString fillDisk(const QString& folder, qint64 room = 0) {
    const QString filler = QDir(folder).filePath(QStringLiteral("filler"));
    const QString spare = QDir(folder).filePath(QStringLiteral("room"));
    const auto fill = [](const QString& path, qint64 limit) {
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        const QByteArray block(64 * 1024, 'f');
        qint64 step = block.size();
        for (qint64 left = limit; left > 0 && step > 0;) {
            const ssize_t n = ::write(fd, block.constData(), size_t(qMin(step, left)));
            if (n > 0) {
                left -= n;
                continue;
            }
            // The disk has no room for that much: go on in smaller steps until a single
            // byte does not fit.
            step /= 2;
        }
        ::close(fd);
    };
    if (room > 0)
        fill(spare, room);
    fill(filler, std::numeric_limits<qint64>::max());
    QFile::remove(spare);
    return filler;
}

// Runs body in a child process of the test, which then ends as the program would (no
// clean-up of its own), and returns its exit code: 0 when body returned, 1 when it
// threw, -1 when the child did not end by itself (a child that hangs is stopped after a
// minute).
inline int runInChildProcess(const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        ::alarm(60);
        int code = 0;
        try {
            body();
        } catch (...) {
            code = 1;
        }
        std::_Exit(code);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace testsupport
