#include "FileWriting.h"

#include "Error.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

const QString kTemporaryMark = QStringLiteral(".solmira-tmp-");
constexpr qsizetype kRandomLength = 6; // letters or digits after the mark
// Beside errno's codes: the name holds something other than a regular file.
constexpr int kNotRegularFile = -1;
// Beside errno's codes: the file left its name while it was being written (someone
// else moved, removed or replaced it).
constexpr int kMovedAway = -2;

QString describe(int code) {
    switch (code) {
    case kNotRegularFile:
        return QStringLiteral("Not a regular file");
    case kMovedAway:
        return QStringLiteral("The file was moved or replaced while it was being written");
    default:
        return QString::fromLocal8Bit(std::strerror(code));
    }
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
// may be never. A regular file then goes on without the flag, as any file would. A file
// made by the open (O_CREAT) gets 0666 less the user's umask, or the folder's default
// permissions, as any new file of the user's.
int openRegularFile(const QByteArray& name, int flags, FileDescriptor& fd, struct stat& st) {
    fd.reset(::open(name.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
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

// 0, or why the disk cannot give the first `size` bytes of the file room. Asking first
// costs no data written: a disk without room for a whole file fails its write at once
// rather than after filling up. A file system that cannot take space ahead leaves the
// question to the write itself.
int reserveSpace(int fd, qint64 size, int mode) {
    if (size <= 0)
        return 0;
    while (::fallocate(fd, mode, 0, off_t(size)) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EOPNOTSUPP || errno == ENOSYS)
            return 0;
        return errno;
    }
    return 0;
}

// The folder the kernel found an open file in, opened, and the file's name there. The
// name is the kernel's own record of the open (every link, "." and ".." resolved as the
// open resolved them), so that what is written, cleaned and flushed beside a file is
// beside that file, not beside what its name looks like as text.
struct Place {
    FileDescriptor folder;
    QByteArray name;
    dev_t device = 0;
    ino_t folderInode = 0;
};

// 0, or why the place of the open file could not be found; kMovedAway when the name
// found no longer holds that file.
int placeOf(int fd, const struct stat& st, Place& place) {
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    QByteArray real(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.constData(), real.data(), size_t(real.size()));
    if (length < 0)
        return errno;
    if (length >= real.size())
        return ENAMETOOLONG;
    real.truncate(length);
    if (!real.startsWith('/'))
        return kMovedAway;
    const qsizetype slash = real.lastIndexOf('/');
    const QByteArray folder = slash == 0 ? QByteArray("/") : real.left(slash);
    place.name = real.mid(slash + 1);
    // A folder that may be read can be flushed (and listed); one the user may only pass
    // through still takes the file's writes, unflushed.
    place.folder.reset(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (place.folder.get() < 0)
        place.folder.reset(::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (place.folder.get() < 0)
        return errno;
    struct stat there {};
    if (::fstat(place.folder.get(), &there) != 0)
        return errno;
    place.device = there.st_dev;
    place.folderInode = there.st_ino;
    // A file removed or moved after the open reads back under a name that no longer
    // holds it.
    if (::fstatat(place.folder.get(), place.name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        there.st_dev != st.st_dev || there.st_ino != st.st_ino)
        return kMovedAway;
    return 0;
}

// A new file for a replace's content, named after its target, for the owner only until
// the content is complete.
int createTemporaryFile(const Place& place, FileDescriptor& fd, QByteArray& name) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = place.name + QFile::encodeName(kTemporaryMark);
        for (qsizetype i = 0; i < kRandomLength; ++i)
            name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        fd.reset(::openat(place.folder.get(), name.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() >= 0)
            return 0;
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// 0, or the error that stopped the rewrite. The bytes already there are overwritten, so
// the room for the new ones is taken first: after that only an I/O error can stop the
// write part way.
int rewriteInPlace(FileDescriptor& fd, const QByteArray& bytes) {
    if (const int code = reserveSpace(fd.get(), bytes.size(), FALLOC_FL_KEEP_SIZE))
        return code;
    if (const int code = writeAll(fd.get(), bytes))
        return code;
    if (::ftruncate(fd.get(), off_t(bytes.size())) != 0 || ::fsync(fd.get()) != 0)
        return errno;
    return fd.close();
}

// Only regular files of names that count as ours go: a replace makes plain files, so a
// link or a folder under such a name is not ours.
void removeTemporaryFiles(int folder, const std::function<bool(const QString&)>& ours) {
    FileDescriptor fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* listing = fd.get() >= 0 ? ::fdopendir(fd.get()) : nullptr;
    if (!listing)
        return;
    fd.release(); // the listing owns it now
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (ours(QFile::decodeName(name)))
            names.append(name);
    }
    ::closedir(listing);
    for (const QByteArray& name : std::as_const(names)) {
        struct stat st {};
        if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            ::unlinkat(folder, name.constData(), 0);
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
    const QByteArray name = QFile::encodeName(path);
    // Opening the name for writing asks the kernel both where it leads and whether the
    // user may write what is there: a replace that the folder allows must not get round
    // a file made read-only, nor follow a link the kernel would not follow.
    FileDescriptor target;
    struct stat st {};
    int code = openRegularFile(name, O_WRONLY, target, st);
    bool made = false;
    if (code == ENOENT) {
        // Nothing there yet, or a link that points at nothing: the file is made through
        // the name, where the kernel guards a link as it guards following one.
        code = openRegularFile(name, O_WRONLY | O_CREAT, target, st);
        made = code == 0;
    }
    if (code != 0)
        fail("write", path, code);
    Place place;
    // A file this replace made, and could not fill, goes again: a failed save leaves no
    // empty file where there was none.
    const auto failAndUndo = [&](int failed) {
        if (made && place.folder.get() >= 0) {
            struct stat there {};
            if (::fstat(target.get(), &there) == 0 && there.st_size == 0 &&
                ::fstatat(place.folder.get(), place.name.constData(), &there,
                          AT_SYMLINK_NOFOLLOW) == 0 &&
                there.st_dev == st.st_dev && there.st_ino == st.st_ino)
                ::unlinkat(place.folder.get(), place.name.constData(), 0);
        }
        fail("write", path, failed);
    };
    if (const int failed = placeOf(target.get(), st, place))
        failAndUndo(failed);
    const QByteArray bytes = content();

    FileDescriptor temporary;
    QByteArray temporaryName;
    code = createTemporaryFile(place, temporary, temporaryName);
    if (code == EACCES || code == EPERM) {
        // The folder takes no new file, but the file itself may be written: it is
        // rewritten in place, as a save without a temporary file does.
        if (const int failed = rewriteInPlace(target, bytes))
            fail("write", path, failed);
        return;
    }
    if (code != 0)
        failAndUndo(code);
    const auto removeAndFail = [&](int failed) {
        temporary.close();
        ::unlinkat(place.folder.get(), temporaryName.constData(), 0);
        failAndUndo(failed);
    };
    if (::fchmod(temporary.get(), st.st_mode & 07777) != 0)
        removeAndFail(errno);
    if (const int failed = reserveSpace(temporary.get(), bytes.size(), 0))
        removeAndFail(failed);
    if (const int failed = writeAll(temporary.get(), bytes))
        removeAndFail(failed);
    // The content must be on the disk before the name points at it, or a power cut
    // right after the rename leaves an empty file under the target's name.
    if (::fsync(temporary.get()) != 0)
        removeAndFail(errno);
    if (const int failed = temporary.close())
        removeAndFail(failed);
    if (::renameat(place.folder.get(), temporaryName.constData(), place.folder.get(),
                   place.name.constData()) != 0)
        removeAndFail(errno);
    // A rename reaches the disk with the folder that holds the name. The new content is
    // in place either way: a folder that cannot be flushed (one opened only to pass
    // through, a file system that refuses) leaves the rename to the kernel's own time.
    [[maybe_unused]] const int flushed = ::fsync(place.folder.get());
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
    const FileDescriptor fd(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        removeTemporaryFiles(fd.get(), isTemporaryFileName);
}

void removeLeftoverTemporaryFilesOf(const QString& path) {
    // The name is resolved as a replace of it resolves it: a name with nothing behind
    // it, or a link the kernel does not follow, has no leftovers of ours anywhere.
    const QByteArray name = QFile::encodeName(path);
    const FileDescriptor file(::open(name.constData(), O_PATH | O_CLOEXEC));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    Place place;
    if (placeOf(file.get(), st, place) != 0)
        return;
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray ownFolder =
        slash < 0 ? QByteArray(".") : (slash == 0 ? QByteArray("/") : name.left(slash));
    const FileDescriptor own(::open(ownFolder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat ownSt {};
    if (own.get() >= 0 && ::fstat(own.get(), &ownSt) == 0 && ownSt.st_dev == place.device &&
        ownSt.st_ino == place.folderInode)
        return;
    const QString prefix = QFile::decodeName(place.name) + kTemporaryMark;
    removeTemporaryFiles(place.folder.get(), [&prefix](const QString& entry) {
        return entry.size() == prefix.size() + kRandomLength && entry.startsWith(prefix) &&
               isTemporaryFileName(entry);
    });
}

} // namespace platform
