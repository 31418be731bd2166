#include "FileWalk.h"

#include "FileWriting.h"
#include "LinkTrust.h"

#include <QFile>
#include <QList>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace platform::files {

namespace {

// The kernel's own limit of links followed on one way.
constexpr int kMaxLinks = 40;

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

int openRegularFile(const QByteArray& name, int flags, FileDescriptor& fd, struct stat& st) {
    return files::openRegularFile(AT_FDCWD, name, flags, fd, st);
}

} // namespace

// Each link is read rather than left to the kernel to follow; ".." is the parent of the
// folder reached, as the kernel takes it.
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
            if (!isTrustedLink(folder.get(), st))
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

std::pair<QByteArray, QByteArray> splitName(const QByteArray& name) {
    const qsizetype slash = name.lastIndexOf('/');
    if (slash < 0)
        return {QByteArray("."), name};
    return {slash == 0 ? QByteArray("/") : name.left(slash), name.mid(slash + 1)};
}

// One the user may only pass through still takes the file's writes, unflushed.
void openForFlushing(Place& place) {
    const int readable = ::openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable >= 0)
        place.folder.reset(readable);
}

// The kernel's own open resolves the name, so that its guards hold and a file the user
// may not open so fails there; the file it opened must be the one the walk reached
// (kMovedAway: someone else moved, removed or replaced it in between).
int openReached(const QByteArray& name, int flags, const Place& place, FileDescriptor& fd,
                struct stat& st) {
    int code = openRegularFile(name, flags, fd, st);
    if (code == 0 && !holdsItself(place.folder.get(), place.name, st))
        code = kMovedAway;
    return code;
}

int openWalked(const QByteArray& name, int flags, const Place& place, FileDescriptor& fd,
               struct stat& st, bool& readable) {
    int code = openReached(name, O_RDWR | flags, place, fd, st);
    readable = code == 0;
    if (code == EACCES)
        code = openReached(name, O_WRONLY | flags, place, fd, st);
    return code;
}

int placeOf(const QByteArray& name, const struct stat& st, Place& place) {
    if (const int code = walk(name, WalkTo::Entry, place))
        return code;
    return holdsItself(place.folder.get(), place.name, st) ? 0 : kMovedAway;
}

} // namespace platform::files

namespace platform {

// A file is read only where it could be written: what comes in through another user's
// link would otherwise go out again with the program's next write, into a file of that
// user's choosing.
void openRegularFileForReading(QFile& file, const QString& path) {
    using namespace files;
    const QByteArray name = QFile::encodeName(path);
    Place place;
    FileDescriptor fd;
    struct stat st {};
    int code = walk(name, WalkTo::Entry, place);
    if (code == 0)
        code = openReached(name, O_RDONLY, place, fd, st);
    if (code != 0)
        fail("open", path, code);
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        fail("open", path, file.errorString());
    fd.release();
}

} // namespace platform
