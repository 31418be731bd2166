#include "FileWriting.h"

#include "Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const QString kTemporaryMark = QStringLiteral(".solmira-tmp-");
constexpr qsizetype kRandomLength = 6; // what mkstemp puts in place of "XXXXXX"

[[noreturn]] void fail(const char* what, const QString& path, int code) {
    throw Error(QStringLiteral("Cannot %1 file \"%2\". %3")
                    .arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(code))));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // 0, or the error of closing: a write the kernel could not finish may show only here.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// 0, or the error of the write that failed.
int writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        left -= written;
    }
    return 0;
}

// The process's umask, read without changing it: umask() can only be read by setting it,
// and two threads replacing files at once (the GUI thread and the command thread both
// write logs) could then leave it at 0 for good.
mode_t currentUmask() {
    // /proc files report a size of 0, so they are read whole rather than up to their size.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray& line : lines) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    return 022; // the usual desktop mask, should /proc not tell
}

// A replaced file keeps its own permissions; a new one gets the usual ones for the
// user's umask (mkstemp made the temporary file for the owner only).
mode_t modeFor(const QByteArray& target) {
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0)
        return existing.st_mode & 07777;
    return 0666 & ~currentUmask();
}

// A rename reaches the disk with the folder that holds the name. The new content is in
// place either way: a folder that cannot be flushed (some file systems refuse) only
// leaves the rename to the kernel's own time.
void flushFolderOf(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    [[maybe_unused]] const int flushed = ::fsync(fd);
    ::close(fd);
}

} // namespace

void replaceFileAtomically(const QString& path, const QByteArray& content) {
    const QByteArray target = QFile::encodeName(path);
    QByteArray tempName =
        target + QFile::encodeName(kTemporaryMark) + QByteArray(kRandomLength, 'X');
    FileDescriptor fd(::mkostemp(tempName.data(), O_CLOEXEC));
    if (fd.get() < 0)
        fail("create", path, errno);

    auto removeAndFail = [&](int code) {
        fd.close();
        ::unlink(tempName.constData());
        fail("write", path, code);
    };
    if (::fchmod(fd.get(), modeFor(target)) != 0)
        removeAndFail(errno);
    if (const int code = writeAll(fd.get(), content))
        removeAndFail(code);
    // The content must be on the disk before the name points at it, or a power cut
    // right after the rename leaves an empty file under the target's name.
    if (::fsync(fd.get()) != 0)
        removeAndFail(errno);
    if (const int code = fd.close())
        removeAndFail(code);
    if (::rename(tempName.constData(), target.constData()) != 0)
        removeAndFail(errno);
    flushFolderOf(path);
}

bool appendToFile(const QString& path, qint64 expectedSize, const QByteArray& bytes) {
    // A file that cannot be opened for appending (gone, or made read-only) is not
    // appended to; the caller replaces it, which needs only the folder's permission.
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        fail("write", path, errno);
    if (!S_ISREG(st.st_mode) || st.st_size != expectedSize)
        return false;
    if (const int code = writeAll(fd.get(), bytes))
        fail("write", path, code);
    if (const int code = fd.close())
        fail("write", path, code);
    return true;
}

bool isTemporaryFileName(const QString& fileName) {
    const qsizetype mark = fileName.lastIndexOf(kTemporaryMark);
    if (mark <= 0) // the target's name comes first
        return false;
    const QStringView random = QStringView(fileName).sliced(mark + kTemporaryMark.size());
    if (random.size() != kRandomLength)
        return false;
    return std::all_of(random.begin(), random.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
}

void removeLeftoverTemporaryFiles(const QString& folder) {
    // mkstemp makes plain files; a link or a folder under such a name is not ours.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (isTemporaryFileName(entry.fileName()))
            QFile::remove(entry.filePath());
    }
}

} // namespace platform
