#include "FileWriting.h"

#include "Error.h"
#include "FileAttributes.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

const QString kTemporaryMark = QStringLiteral(".solmira-tmp-");
constexpr qsizetype kRandomLength = 6; // letters or digits after the mark
// An append hands the kernel at most this much at a time (or one record, when that is
// longer), so that a disk that is full costs one small write per attempt: a write the
// disk cuts short and the write of its rest that fails stay within 4 KiB.
constexpr qsizetype kAppendChunk = 2048;
// Beside errno's codes: the name holds something other than a regular file.
constexpr int kNotRegularFile = -1;
// Beside errno's codes: the file left its name while it was being written (someone
// else moved, removed or replaced it).
constexpr int kMovedAway = -2;
// Beside errno's codes: the way to the file leads through a link that neither the user
// nor root made. (-4 is kAttributesNotKept.)
constexpr int kForeignLink = -5;
// The kernel's own limit of links followed on one way.
constexpr int kMaxLinks = 40;
// What a replace copies of a file at a time.
constexpr qint64 kCopyBlock = 64 * 1024;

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

[[noreturn]] void fail(const char* what, const QString& path, const QString& reason) {
    throw Error(failure(what, path, reason));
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
        if (fd_ < 0)
            return 0;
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

int openRegularFile(const QByteArray& name, int flags, FileDescriptor& fd, struct stat& st) {
    return openRegularFile(AT_FDCWD, name, flags, fd, st);
}

// 0, or the error of the write that failed; `written` tells how many bytes went in.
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

// 0, or the error of writing the bytes at that offset of the file.
int writeAt(int fd, qint64 offset, QByteArrayView bytes) {
    if (::lseek(fd, off_t(offset), SEEK_SET) < 0)
        return errno;
    return writeAll(fd, bytes);
}

// 0, or the error of reading that many bytes at that offset of the file; a file that
// someone else cut shorter meanwhile no longer holds what was to be kept of it.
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

// 0, or why the disk cannot give the first `size` bytes of the file room (EOPNOTSUPP
// where the file system cannot take space ahead). Asking first costs no data written: a
// disk without room for a whole file fails its write at once rather than after filling
// up.
int reserveSpace(int fd, qint64 size, int mode) {
    if (size <= 0)
        return 0;
    while (::fallocate(fd, mode, 0, off_t(size)) != 0) {
        if (errno != EINTR)
            return errno == ENOSYS ? EOPNOTSUPP : errno;
    }
    return 0;
}

// 0, or EFBIG where a file of that size is more than this process may write (ulimit
// -f). The kernel checks the limit at each write, not when room is taken ahead, so a
// rewrite in place would otherwise stop part way, with the file torn.
int fileSizeLimitFor(qint64 size) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return rlim_t(size) > limit.rlim_cur ? EFBIG : 0;
}

// The folder part of a name as the kernel reads it ("." for a bare name) and the last
// part.
std::pair<QByteArray, QByteArray> splitName(const QByteArray& name) {
    const qsizetype slash = name.lastIndexOf('/');
    if (slash < 0)
        return {QByteArray("."), name};
    return {slash == 0 ? QByteArray("/") : name.left(slash), name.mid(slash + 1)};
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the folder's entry `name` is this very file, not a link to it or another file.
bool holdsItself(int folder, const QByteArray& name, const struct stat& st) {
    struct stat there {};
    return folder >= 0 && ::fstatat(folder, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(there.st_mode) && sameFile(there, st);
}

// The folder a file is in, open, and the file's name there, so that what is written,
// cleaned and flushed beside a file is beside that file, not beside what its name looks
// like as text.
struct Place {
    FileDescriptor folder;
    QByteArray name;
};

// Where a walk along a name ends: at its last part (which need not exist yet: a name
// with nothing under it, or a link pointing nowhere, is where a new file goes), at the
// folder it names, or at that folder made, with its missing parents, where missing.
enum class WalkTo { Entry, Folder, NewFolder };

bool madeByUserOrRoot(const struct stat& link) {
    return link.st_uid == ::geteuid() || link.st_uid == 0;
}

// The parts of a name pushed onto the stack of those still to walk, the first on top.
void pushParts(QList<QByteArray>& stack, const QByteArray& name) {
    const QList<QByteArray> parts = name.split('/');
    for (auto part = parts.crbegin(); part != parts.crend(); ++part)
        stack.append(*part);
}

bool onlyHereLeft(const QList<QByteArray>& stack) {
    return std::all_of(stack.cbegin(), stack.cend(),
                       [](const QByteArray& part) { return part.isEmpty() || part == "."; });
}

// 0, or why the way along the name cannot be taken. It is taken one part at a time from
// open folders, each link read rather than left to the kernel to follow, so that every
// link on the way is seen, and its maker checked, before it leads anywhere; ".." is the
// parent of the folder reached, as the kernel takes it. Whatever the walk reaches is
// reached through no link another user made.
int walk(const QByteArray& name, WalkTo to, Place& place) {
    constexpr int kPath = O_PATH | O_CLOEXEC;
    QList<QByteArray> parts;
    pushParts(parts, name);
    FileDescriptor folder(::open(name.startsWith('/') ? "/" : ".", kPath | O_DIRECTORY));
    if (folder.get() < 0)
        return errno;
    int links = 0;
    while (!parts.isEmpty()) {
        const QByteArray part = parts.takeLast();
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            folder.reset(::openat(folder.get(), "..", kPath | O_DIRECTORY));
            if (folder.get() < 0)
                return errno;
            continue;
        }
        const bool last = to == WalkTo::Entry && onlyHereLeft(parts);
        FileDescriptor entry(::openat(folder.get(), part.constData(), kPath | O_NOFOLLOW));
        if (entry.get() < 0 && errno == ENOENT && to == WalkTo::NewFolder) {
            if (::mkdirat(folder.get(), part.constData(), 0777) != 0 && errno != EEXIST)
                return errno;
            entry.reset(::openat(folder.get(), part.constData(), kPath | O_NOFOLLOW));
        }
        if (entry.get() < 0) {
            if (errno != ENOENT || !last)
                return errno;
            place.folder.reset(folder.release());
            place.name = part;
            return 0;
        }
        struct stat st {};
        if (::fstat(entry.get(), &st) != 0)
            return errno;
        if (S_ISLNK(st.st_mode)) {
            if (!madeByUserOrRoot(st))
                return kForeignLink;
            if (++links > kMaxLinks)
                return ELOOP;
            char text[PATH_MAX];
            const ssize_t length = ::readlinkat(entry.get(), "", text, sizeof text);
            if (length < 0)
                return errno;
            if (length == 0)
                return ENOENT;
            if (size_t(length) >= sizeof text)
                return ENAMETOOLONG;
            const QByteArray target(text, length);
            if (target.startsWith('/')) {
                folder.reset(::open("/", kPath | O_DIRECTORY));
                if (folder.get() < 0)
                    return errno;
            }
            pushParts(parts, target);
            continue;
        }
        if (last) {
            place.folder.reset(folder.release());
            place.name = part;
            return 0;
        }
        if (!S_ISDIR(st.st_mode))
            return ENOTDIR;
        folder.reset(entry.release());
    }
    if (to == WalkTo::Entry)
        return EISDIR;
    place.folder.reset(folder.release());
    return 0;
}

// A folder reached by a walk may only be passed through until it is opened: one that
// may be read can then be flushed, listed and asked for its flags. One the user may only
// pass through still takes the file's writes, unflushed.
void openForFlushing(Place& place) {
    const int readable = ::openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable >= 0)
        place.folder.reset(readable);
}

// 0, or why the file at the end of the way walked cannot be opened to write, with
// `flags` (and to read, where the user may: `readable`). The kernel's own open resolves
// the name, so that its guards hold and a file the user may not write fails there; the
// file it opened must be the one the walk reached (kMovedAway: someone else moved,
// removed or replaced it in between). ENOENT: nothing is there yet.
int openWalked(const QByteArray& name, int flags, const Place& place, FileDescriptor& fd,
               struct stat& st, bool& readable) {
    int code = openRegularFile(name, O_RDWR | flags, fd, st);
    readable = code == 0;
    if (code == EACCES)
        code = openRegularFile(name, O_WRONLY | flags, fd, st);
    if (code == 0 && !holdsItself(place.folder.get(), place.name, st))
        code = kMovedAway;
    return code;
}

// 0, or why the open file's place cannot be written: the way along the name leads
// through another user's link, or no longer to that file (kMovedAway: someone else
// moved, removed or replaced it after the open).
int placeOf(const QByteArray& name, const struct stat& st, Place& place) {
    if (const int code = walk(name, WalkTo::Entry, place))
        return code;
    return holdsItself(place.folder.get(), place.name, st) ? 0 : kMovedAway;
}

// A new file for a replace's content, named after its target, for the owner only until
// it is complete and has the target's attributes.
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

// A folder that may only be added to lets a temporary file be made and then neither
// renamed nor removed. Its flags come from statx, which answers on a folder opened only to
// pass through (one the user may add to but not list); the flags' ioctl refuses such a
// descriptor (EBADF).
bool isAppendOnlyFolder(int folder) {
    struct statx st {};
    return ::statx(folder, "", AT_EMPTY_PATH, 0, &st) == 0 &&
           (st.stx_attributes_mask & STATX_ATTR_APPEND) != 0 &&
           (st.stx_attributes & STATX_ATTR_APPEND) != 0;
}

// In a sticky folder (a shared one, such as /tmp) only the file's owner and the folder's
// may put another file in its place or remove one, so a temporary file given to another
// user's file's owner could be neither renamed nor removed again.
bool isStickyAgainst(int folder, const struct stat& st) {
    struct stat there {};
    const uid_t user = ::geteuid();
    return ::fstat(folder, &there) == 0 && (there.st_mode & S_ISVTX) != 0 && st.st_uid != user &&
           there.st_uid != user;
}

// 0, or why the content's bytes [from, to) could not be made; what it keeps of the file
// as it stands is read from `file`.
int contentBytes(int file, const FileContent& content, qint64 from, qint64 to, QByteArray& bytes) {
    bytes.resize(to - from);
    const qint64 keptStart = content.head.size();
    const qint64 tailStart = keptStart + content.keptTo - content.keptFrom;
    char* out = bytes.data();
    for (qint64 at = from; at < to;) {
        qint64 n = 0;
        if (at < keptStart) {
            n = qMin(to, keptStart) - at;
            std::memcpy(out, content.head.constData() + at, size_t(n));
        } else if (at < tailStart) {
            n = qMin(to, tailStart) - at;
            if (const int code = readAt(file, content.keptFrom + (at - keptStart), out, n))
                return code;
        } else {
            n = to - at;
            std::memcpy(out, content.tail.constData() + (at - tailStart), size_t(n));
        }
        out += n;
        at += n;
    }
    return 0;
}

// 0, or the error that stopped it: the content's bytes [from, to) written at the same
// offsets of `fd`, a block at a time, from the first block on or from the last.
int writeContent(int file, const FileContent& content, int fd, qint64 from, qint64 to,
                 bool lastFirst) {
    QByteArray block;
    for (qint64 done = 0; done < to - from;) {
        const qint64 size = qMin(kCopyBlock, to - from - done);
        const qint64 at = lastFirst ? to - done - size : from + done;
        if (const int code = contentBytes(file, content, at, at + size, block))
            return code;
        if (const int code = writeAt(fd, at, block))
            return code;
        done += size;
    }
    return 0;
}

// 0, or the error that stopped the rewrite. The bytes already there are overwritten, so
// the room for the new ones is taken first. Where the file system cannot take room
// ahead, the part beyond the old end is written first and cut back if that fails: the
// old part is overwritten only once the new size stands, so a full disk leaves the old
// file whole. What the content keeps of the file moves within it: towards the end (the
// head before it grew), it is copied from its last block on, else from its first, so
// that no byte is overwritten before it has been read; the head comes last or first
// accordingly, and never over a byte still to be read.
int rewriteInPlace(FileDescriptor& fd, const FileContent& content) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return errno;
    const qint64 oldSize = st.st_size;
    const qint64 newSize = content.size();
    const int reserved = reserveSpace(fd.get(), newSize, FALLOC_FL_KEEP_SIZE);
    if (reserved != 0 && !unsupported(reserved))
        return reserved;
    const bool lastFirst =
        content.keptTo > content.keptFrom && content.head.size() > content.keptFrom;
    qint64 overwrite = newSize;
    if (reserved != 0 && newSize > oldSize) {
        if (const int code = writeContent(fd.get(), content, fd.get(), oldSize, newSize, false)) {
            [[maybe_unused]] const int cut = ::ftruncate(fd.get(), off_t(oldSize));
            return code;
        }
        overwrite = oldSize;
    }
    if (const int code = writeContent(fd.get(), content, fd.get(), 0, overwrite, lastFirst))
        return code;
    if (::ftruncate(fd.get(), off_t(newSize)) != 0 || ::fsync(fd.get()) != 0)
        return errno;
    return fd.close();
}

// The rename is refused for this name (a sticky folder, a mount point), not failed.
bool renameRefused(int code) {
    return code == EPERM || code == EACCES || code == EBUSY;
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
    replaceFileAtomically(path, [&content](const ReplacedFile&) {
        return FileContent{content(), 0, 0, {}};
    });
}

void replaceFileAtomically(const QString& path,
                           const std::function<FileContent(const ReplacedFile&)>& content) {
    const QByteArray name = QFile::encodeName(path);
    // The way is walked first, so that a link another user made refuses the replace
    // before anything is opened through it, whatever the kernel would do with it.
    Place place;
    int code = walk(name, WalkTo::Entry, place);
    if (code != 0)
        fail("write", path, code);
    // Opening the name for writing asks the kernel both where it leads and whether the
    // user may write what is there: a replace that the folder allows must not get round
    // a file made read-only, nor follow a link the kernel would not follow. Where the
    // file may be read too, the content can keep part of it.
    FileDescriptor target;
    struct stat st {};
    bool readable = false;
    code = openWalked(name, 0, place, target, st, readable);
    bool made = false;
    if (code == ENOENT) {
        // Nothing there yet, or a link that points at nothing and that the kernel would
        // follow: the file is made at the end of the way walked, following nothing more,
        // so that it is made exactly there, and can be found to be removed again should
        // the replace fail.
        code = openRegularFile(place.folder.get(), place.name,
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, target, st);
        made = readable = code == 0;
    }
    if (code != 0)
        fail("write", path, code);
    openForFlushing(place);
    // A file this replace made, and could not fill, goes again: a failed save leaves no
    // empty file where there was none.
    const auto undo = [&] {
        struct stat now {};
        if (made && ::fstat(target.get(), &now) == 0 && now.st_size == 0 &&
            holdsItself(place.folder.get(), place.name, st))
            ::unlinkat(place.folder.get(), place.name.constData(), 0);
    };
    const auto failAndUndo = [&](int failed) {
        undo();
        fail("write", path, failed);
    };
    FileContent bytes;
    try {
        bytes = content(ReplacedFile{readable ? target.get() : -1, qint64(st.st_size), made});
    } catch (...) {
        undo();
        throw;
    }
    if (const int tooLarge = fileSizeLimitFor(bytes.size()))
        failAndUndo(tooLarge);

    // Where a rename would change the file for others, or cannot be done, or would leave
    // a temporary file nobody but root could remove, the file is rewritten in place.
    const int folder = place.folder.get();
    bool inPlace = st.st_nlink > 1 || isAppendOnlyFolder(folder) || isStickyAgainst(folder, st);
    FileDescriptor temporary;
    QByteArray temporaryName;
    if (!inPlace) {
        code = createTemporaryFile(place, temporary, temporaryName);
        // The folder takes no new file, but the file itself may be written.
        inPlace = code == EACCES || code == EPERM;
        if (code != 0 && !inPlace)
            failAndUndo(code);
    }
    const auto removeTemporary = [&] {
        temporary.close();
        ::unlinkat(folder, temporaryName.constData(), 0);
    };
    const auto removeAndFail = [&](int failed) {
        removeTemporary();
        failAndUndo(failed);
    };
    if (!inPlace) {
        code = giveAttributesOf(target.get(), st, temporary.get());
        if (code == kAttributesNotKept) {
            removeTemporary();
            inPlace = true;
        } else if (code != 0) {
            removeAndFail(code);
        }
    }
    if (!inPlace) {
        const int reserved = reserveSpace(temporary.get(), bytes.size(), 0);
        if (reserved != 0 && !unsupported(reserved))
            removeAndFail(reserved);
        if (const int failed =
                writeContent(target.get(), bytes, temporary.get(), 0, bytes.size(), false))
            removeAndFail(failed);
        // The content must be on the disk before the name points at it, or a power cut
        // right after the rename leaves an empty file under the target's name.
        if (::fsync(temporary.get()) != 0)
            removeAndFail(errno);
        if (const int failed = temporary.close())
            removeAndFail(failed);
        if (::renameat(folder, temporaryName.constData(), folder, place.name.constData()) == 0) {
            // A rename reaches the disk with the folder that holds the name. The new
            // content is in place either way: a folder that cannot be flushed (one opened
            // only to pass through, a file system that refuses) leaves the rename to the
            // kernel's own time.
            [[maybe_unused]] const int flushed = ::fsync(folder);
            return;
        }
        const int refused = errno;
        if (!renameRefused(refused))
            removeAndFail(refused);
        removeTemporary();
    }
    if (const int failed = rewriteInPlace(target, bytes))
        failAndUndo(failed);
}

AppendResult appendToFile(const QString& path, const QList<QByteArray>& records,
                          const AppendJoint& joint) {
    AppendResult result;
    const QByteArray name = QFile::encodeName(path);
    // Only a file reached through no link another user made takes the records.
    Place place;
    int code = walk(name, WalkTo::Entry, place);
    FileDescriptor fd;
    struct stat st {};
    // Read access tells what the file ends in; a file the user may only write to takes
    // the records as they come.
    bool readable = false;
    if (code == 0)
        code = openWalked(name, O_APPEND, place, fd, st, readable);
    if (code != 0) {
        result.fileFound = code != ENOENT;
        result.error = failure("write", path, describe(code));
        return result;
    }
    if (records.isEmpty())
        return result;
    QByteArray chunk;
    if (joint) {
        QByteArray end;
        if (readable) {
            end.resize(qMin<qint64>(st.st_size, 4));
            const ssize_t got =
                ::pread(fd.get(), end.data(), size_t(end.size()), off_t(st.st_size - end.size()));
            end.truncate(qMax<ssize_t>(got, 0));
        }
        chunk = joint(end, readable ? qint64(st.st_size) : -1);
    }
    // Where in the chunk each piece (the joint, then each record) ends.
    QList<qsizetype> ends;
    if (!chunk.isEmpty())
        ends.append(chunk.size());
    qsizetype next = 0;
    while (next < records.size()) {
        const qsizetype first = next;
        while (next < records.size() &&
               (next == first || chunk.size() + records[next].size() <= kAppendChunk)) {
            chunk += records[next++];
            ends.append(chunk.size());
        }
        qsizetype written = 0;
        const int failed = writeAll(fd.get(), chunk.constData(), chunk.size(), written);
        if (failed == 0) {
            result.appended = next;
            chunk.clear();
            ends.clear();
            continue;
        }
        // What went in of the chunk ends in its last whole piece; a torn one is taken
        // back, so that the file does not end in half a line: one would be read back as
        // an entry of its own, and one cut inside a character would make the whole file
        // read as another character set. Where the file does not let it be cut, the
        // joint of the next append stands it on its own.
        const auto whole = std::upper_bound(ends.cbegin(), ends.cend(), written);
        const qsizetype kept = whole == ends.cbegin() ? 0 : *(whole - 1);
        const qsizetype pieces = whole - ends.cbegin();
        const bool hadJoint = ends.size() > next - first;
        result.appended = first + qMax<qsizetype>(pieces - (hadJoint ? 1 : 0), 0);
        const off_t end = written > kept ? ::lseek(fd.get(), 0, SEEK_CUR) : -1;
        if (end >= 0) {
            [[maybe_unused]] const int cut = ::ftruncate(fd.get(), end - off_t(written - kept));
        }
        result.error = failure("write", path, describe(failed));
        return result;
    }
    if (const int failed = fd.close())
        result.error = failure("write", path, describe(failed));
    return result;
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
    Place place;
    if (walk(QFile::encodeName(folder), WalkTo::Folder, place) == 0)
        removeTemporaryFiles(place.folder.get(), isTemporaryFileName);
}

void removeLeftoverTemporaryFilesOf(const QString& path) {
    // The name is resolved as a replace of it resolves it: a name with nothing behind
    // it, a link the kernel does not follow, or one another user made, has no leftovers
    // of ours anywhere.
    const QByteArray name = QFile::encodeName(path);
    const FileDescriptor file(::open(name.constData(), O_PATH | O_CLOEXEC));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    Place place;
    Place own;
    if (placeOf(name, st, place) != 0 || walk(splitName(name).first, WalkTo::Folder, own) != 0)
        return;
    // The link may lead back into its own folder under another name.
    struct stat ownFolder {};
    struct stat there {};
    if (::fstat(own.folder.get(), &ownFolder) != 0 || ::fstat(place.folder.get(), &there) != 0 ||
        sameFile(ownFolder, there))
        return;
    const QString prefix = QFile::decodeName(place.name) + kTemporaryMark;
    removeTemporaryFiles(place.folder.get(), [&prefix](const QString& entry) {
        return entry.size() == prefix.size() + kRandomLength && entry.startsWith(prefix) &&
               isTemporaryFileName(entry);
    });
}

QString moveAside(const QString& path, const QString& newFileName) {
    const auto [folderName, last] = splitName(QFile::encodeName(path));
    Place folder;
    if (const int code = walk(folderName, WalkTo::Folder, folder))
        fail("move", path, code);
    const QByteArray wanted = QFile::encodeName(newFileName);
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const QByteArray aside = attempt == 1 ? wanted : wanted + '-' + QByteArray::number(attempt);
        // Whatever stands at the new name, a file or a link someone put there, stays: it
        // is neither replaced nor followed.
        if (::renameat2(folder.folder.get(), last.constData(), folder.folder.get(),
                        aside.constData(), RENAME_NOREPLACE) == 0)
            return path.left(path.lastIndexOf(u'/') + 1) + QFile::decodeName(aside);
        if (errno != EEXIST)
            fail("move", path, errno);
    }
    fail("move", path, EEXIST);
}

void createFolders(const QString& path) {
    Place folder;
    if (const int code = walk(QFile::encodeName(path), WalkTo::NewFolder, folder))
        throw Error(QStringLiteral("Cannot create folder \"%1\". %2").arg(path, describe(code)));
}

} // namespace platform
