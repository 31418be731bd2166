#include "FileWriting.h"

#include "Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

const QString kTemporaryMark = QStringLiteral(".solmira-tmp-");
constexpr qsizetype kRandomLength = 6; // what mkstemp puts in place of "XXXXXX"
// How many links one name may lead through, as the kernel allows in a path.
constexpr int kMaxLinks = 40;
// Beside errno's codes: the name holds something other than a regular file.
constexpr int kNotRegularFile = -1;

QString describe(int code) {
    if (code == kNotRegularFile)
        return QStringLiteral("Not a regular file");
    return QString::fromLocal8Bit(std::strerror(code));
}

[[noreturn]] void fail(const char* what, const QString& path, const QString& reason) {
    throw Error(QStringLiteral("Cannot %1 file \"%2\". %3").arg(QLatin1String(what), path, reason));
}

[[noreturn]] void fail(const char* what, const QString& path, int code) {
    fail(what, path, describe(code));
}

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int release() { return std::exchange(fd_, -1); }
    // 0, or the error of closing: a write the kernel could not finish may show only here.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_ = -1;
};

// 0, or why the name could not be opened as a regular file. The open does not wait: a
// named pipe holds a plain open until a reader (or, for reading, a writer) comes, which
// may be never. A regular file then goes on without the flag, as any file would.
int openRegularFile(const QByteArray& name, int flags, FileDescriptor& fd, struct stat& st) {
    fd.reset(::open(name.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    if (::fstat(fd.get(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode)) {
        fd.reset(-1);
        return kNotRegularFile;
    }
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
        return errno;
    return 0;
}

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

// The name of what a chain of symbolic links ends at, whether or not something is
// there; a name that is no link is its own. A relative link is taken from the folder
// the link lies in.
QByteArray followLinks(const QString& path) {
    QByteArray name = QFile::encodeName(path);
    for (int followed = 0;; ++followed) {
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return name;
        if (followed == kMaxLinks)
            fail("write", path, ELOOP);
        QByteArray link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(name.constData(), link.data(), size_t(link.size()));
        if (length < 0)
            fail("write", path, errno);
        if (length >= link.size())
            fail("write", path, ENAMETOOLONG);
        link.truncate(length);
        if (!link.startsWith('/'))
            link.prepend(name.left(name.lastIndexOf('/') + 1));
        name = link;
    }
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

// mkstemp makes plain files; a link or a folder under such a name is not ours.
void removeTemporaryFiles(const QString& folder, const std::function<bool(const QString&)>& ours) {
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (ours(entry.fileName()))
            QFile::remove(entry.filePath());
    }
}

} // namespace

void openRegularFileForReading(QFile& file, const QString& path) {
    FileDescriptor fd;
    struct stat st {};
    if (const int code = openRegularFile(QFile::encodeName(path), O_RDONLY, fd, st))
        fail("open", path, code);
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        fail("open", path, file.errorString());
    fd.release();
}

void replaceFileAtomically(const QString& path, const QByteArray& content) {
    replaceFileAtomically(path, [&content] { return content; });
}

void replaceFileAtomically(const QString& path, const std::function<QByteArray()>& content) {
    const QByteArray target = followLinks(path);
    // Whether the user may write the file is for the open to say, not for a guess from
    // its permission bits; a replace that the folder allows must not get round a file
    // made read-only. A replaced file keeps its own permissions; a new one gets the usual
    // ones for the user's umask (mkstemp makes the temporary file for the owner only).
    mode_t mode = 0;
    {
        FileDescriptor existing;
        struct stat st {};
        const int code = openRegularFile(target, O_WRONLY, existing, st);
        if (code == ENOENT)
            mode = 0666 & ~currentUmask();
        else if (code != 0)
            fail("write", path, code);
        else
            mode = st.st_mode & 07777;
    }
    const QByteArray bytes = content();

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
    if (::fchmod(fd.get(), mode) != 0)
        removeAndFail(errno);
    if (const int code = writeAll(fd.get(), bytes))
        removeAndFail(code);
    // The content must be on the disk before the name points at it, or a power cut
    // right after the rename leaves an empty file under the target's name.
    if (::fsync(fd.get()) != 0)
        removeAndFail(errno);
    if (const int code = fd.close())
        removeAndFail(code);
    if (::rename(tempName.constData(), target.constData()) != 0)
        removeAndFail(errno);
    flushFolderOf(QFile::decodeName(target));
}

bool appendToFile(const QString& path, qint64 expectedSize, const QByteArray& bytes) {
    FileDescriptor fd;
    struct stat st {};
    const int code = openRegularFile(QFile::encodeName(path), O_WRONLY | O_APPEND, fd, st);
    if (code == ENOENT)
        return false;
    if (code != 0)
        fail("write", path, code);
    if (st.st_size != expectedSize)
        return false;
    if (const int failed = writeAll(fd.get(), bytes)) {
        // A full disk may have taken part of the bytes. They go again, so that the file
        // ends in its last whole line even if the program ends before its next write:
        // a torn line would be read back as an entry of its own, and one cut inside a
        // character would make the whole file read as another character set.
        [[maybe_unused]] const int cut = ::ftruncate(fd.get(), expectedSize);
        fail("write", path, failed);
    }
    if (const int failed = fd.close())
        fail("write", path, failed);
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
    removeTemporaryFiles(folder, isTemporaryFileName);
}

void removeLeftoverTemporaryFilesOf(const QString& path) {
    QByteArray resolved;
    try {
        resolved = followLinks(path);
    } catch (const Error&) {
        return; // a chain of links that leads nowhere has no file to replace
    }
    // A name that is no link keeps its replaces' files in its own folder, which the
    // folder's own clean-up covers.
    if (resolved == QFile::encodeName(path))
        return;
    const QFileInfo target(QFile::decodeName(resolved));
    const QString prefix = target.fileName() + kTemporaryMark;
    removeTemporaryFiles(target.absolutePath(), [&prefix](const QString& name) {
        return name.size() == prefix.size() + kRandomLength && name.startsWith(prefix) &&
               isTemporaryFileName(name);
    });
}

} // namespace platform
