#include "FileIo.h"

#include "FileWriting.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform::files {

QString describe(int code) {
    switch (code) {
    case kNotRegularFile:
        return QStringLiteral("Not a regular file");
    case kMovedAway:
        return QStringLiteral("The file was moved, replaced or cut short while it was being "
                              "written");
    case kForeignLink:
        return QStringLiteral("It is reached through a link that another user made, and such "
                              "a link is not followed");
    default:
        return QString::fromLocal8Bit(std::strerror(code));
    }
}

QString failure(const char* what, const QString& path, const QString& reason) {
    return QStringLiteral("Cannot %1 file \"%2\". %3").arg(QLatin1String(what), path, reason);
}

void fail(const char* what, const QString& path, const QString& reason) {
    throw Error(failure(what, path, reason));
}

void fail(const char* what, const QString& path, int code) {
    if (code == kForeignLink)
        throw RefusedLinkError(failure(what, path, describe(code)));
    fail(what, path, describe(code));
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0)
        ::close(fd_);
}

void FileDescriptor::reset(int fd) {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

int FileDescriptor::close() {
    if (fd_ < 0)
        return 0;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
}

// The open does not wait: a named pipe holds a plain open until a reader (or, for
// reading, a writer) comes, which may be never. A regular file then goes on without the
// flag, as any file would. A file made by the open (O_CREAT) gets 0666 less the user's
// umask, or the folder's default permissions, as any new file of the user's.
int openRegularFile(int folder, const QByteArray& name, int flags, FileDescriptor& fd,
                    struct stat& st) {
    fd.reset(::openat(folder, name.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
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

int writeAll(int fd, const char* data, qsizetype size, qsizetype& written) {
    written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size_t(size - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        written += n;
    }
    return 0;
}

int writeAll(int fd, QByteArrayView bytes) {
    qsizetype written = 0;
    return writeAll(fd, bytes.data(), bytes.size(), written);
}

int writeAt(int fd, qint64 offset, QByteArrayView bytes) {
    if (::lseek(fd, off_t(offset), SEEK_SET) < 0)
        return errno;
    return writeAll(fd, bytes);
}

int readAt(int fd, qint64 offset, char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, data, size_t(size), off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return kMovedAway;
        data += n;
        offset += n;
        size -= n;
    }
    return 0;
}

bool unsupported(int code) {
    return code == EOPNOTSUPP || code == ENOSYS;
}

// Asking first costs no data written: a disk without room for a whole file fails its
// write at once rather than after filling up.
int reserveSpace(int fd, qint64 size, int mode) {
    if (size <= 0)
        return 0;
    while (::fallocate(fd, mode, 0, off_t(size)) != 0) {
        if (errno != EINTR)
            return errno == ENOSYS ? EOPNOTSUPP : errno;
    }
    return 0;
}

// The kernel checks the limit at each write, and when room is taken ahead only where that
// grows the file, not where the room is kept beyond its size, as a rewrite in place takes
// it: such a rewrite would otherwise stop part way, with the file torn.
int fileSizeLimitFor(qint64 size) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return rlim_t(size) > limit.rlim_cur ? EFBIG : 0;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool holdsItself(int folder, const QByteArray& name, const struct stat& st) {
    struct stat there {};
    return folder >= 0 && ::fstatat(folder, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(there.st_mode) && sameFile(there, st);
}

} // namespace platform::files
