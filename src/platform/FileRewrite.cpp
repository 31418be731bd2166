#include "FileRewrite.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform::files {

namespace {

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

// What the file's file system has free for the user, and whether it writes every block
// anew when it is overwritten (copy on write: btrfs, ZFS, bcachefs). 0, or the error of
// asking.
int freeRoom(int fd, qint64& free, bool& copyOnWrite) {
    constexpr unsigned long kZfsMagic = 0x2FC12FC1;
    constexpr unsigned long kBcachefsMagic = 0xCA451A4E;
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return errno;
    const auto type = static_cast<unsigned long>(fs.f_type);
    copyOnWrite = type == BTRFS_SUPER_MAGIC || type == kZfsMagic || type == kBcachefsMagic;
    const qint64 block = fs.f_frsize > 0 ? qint64(fs.f_frsize) : qint64(fs.f_bsize);
    free = qint64(fs.f_bavail) * block;
    return 0;
}

} // namespace

int roomForOverwriting(int fd, qint64 size) {
    qint64 free = 0;
    bool copyOnWrite = false;
    if (const int code = freeRoom(fd, free, copyOnWrite))
        return code;
    return copyOnWrite && free < size ? ENOSPC : 0;
}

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

// The bytes already there are overwritten, so the room for the new ones is taken first.
// Where the file system cannot take room ahead, the part beyond the old end is written
// first and cut back if that fails: the old part is overwritten only once the new size
// stands, so a full disk leaves the old file whole. What the content keeps of the file
// moves within it: towards the end (the head before it grew), it is copied from its last
// block on, else from its first, so that no byte is overwritten before it has been read;
// the head comes last or first accordingly, and never over a byte still to be read.
int rewriteInPlace(FileDescriptor& fd, const FileContent& content) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return errno;
    const qint64 oldSize = st.st_size;
    const qint64 newSize = content.size();
    qint64 free = 0;
    bool copyOnWrite = false;
    if (const int code = freeRoom(fd.get(), free, copyOnWrite))
        return code;
    // Room taken ahead on a copy-on-write file system covers only what the file grows by.
    if (copyOnWrite && free < newSize)
        return ENOSPC;
    const int reserved = reserveSpace(fd.get(), newSize, FALLOC_FL_KEEP_SIZE);
    if (reserved != 0 && !unsupported(reserved))
        return reserved;
    const bool lastFirst =
        content.keptTo > content.keptFrom && content.head.size() > content.keptFrom;
    qint64 overwrite = newSize;
    if (reserved != 0 && newSize > oldSize) {
        // A disk that plainly lacks the room is not asked for it byte by byte: the file is
        // left untouched.
        if (free < newSize - oldSize)
            return ENOSPC;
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

} // namespace platform::files
