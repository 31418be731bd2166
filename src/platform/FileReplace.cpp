// The replace of a whole file: its content written to a temporary file beside it, which
// takes the file's place by a rename, or, where that would change the file for others or
// cannot be done, written over the file itself (FileRewrite.h).

#include "FileAttributes.h"
#include "FileRewrite.h"
#include "FileWalk.h"
#include "FileWriting.h"
#include "TemporaryFiles.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

using namespace files;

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

// The rename is refused for this name (a sticky folder, a mount point), not failed.
bool renameRefused(int code) {
    return code == EPERM || code == EACCES || code == EBUSY;
}

// The disk has no room, no inode or no quota left for a second copy of the file; the file
// itself may still take its new content.
bool noRoomForACopy(int code) {
    return code == ENOSPC || code == EDQUOT;
}

} // namespace

void replaceFileAtomically(const QString& path, const QByteArray& content) {
    replaceFileAtomically(path, [&content] { return content; });
}

void replaceFileAtomically(const QString& path, const std::function<QByteArray()>& content) {
    replaceFileAtomically(path, [&content](const FoundFile&) {
        return FileContent{content(), 0, 0, {}};
    });
}

void replaceFileAtomically(const QString& path,
                           const std::function<FileContent(const FoundFile&)>& content) {
    const QByteArray name = QFile::encodeName(path);
    // The way is walked first, so that a link that may not be followed refuses the
    // replace before anything is opened through it, whatever the kernel would do with it.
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
        bytes = content(FoundFile{readable ? target.get() : -1, qint64(st.st_size), made});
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
        // The folder takes no new file, or the disk none for want of room, but the file
        // itself may be written.
        inPlace = code == EACCES || code == EPERM || noRoomForACopy(code);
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
    // 0 once the temporary file holds the content, on the disk, or why it does not.
    const auto fillTemporary = [&] {
        const int reserved = reserveSpace(temporary.get(), bytes.size(), 0);
        if (reserved != 0 && !unsupported(reserved))
            return reserved;
        if (const int failed =
                writeContent(target.get(), bytes, temporary.get(), 0, bytes.size(), false))
            return failed;
        // The content must be on the disk before the name points at it, or a power cut
        // right after the rename leaves an empty file under the target's name.
        if (::fsync(temporary.get()) != 0)
            return errno;
        return temporary.close();
    };
    if (!inPlace) {
        const int filled = fillTemporary();
        if (filled == 0 &&
            ::renameat(folder, temporaryName.constData(), folder, place.name.constData()) == 0) {
            // A rename reaches the disk with the folder that holds the name. The new
            // content is in place either way: a folder that cannot be flushed (one opened
            // only to pass through, a file system that refuses) leaves the rename to the
            // kernel's own time.
            [[maybe_unused]] const int flushed = ::fsync(folder);
            return;
        }
        const int failed = filled != 0 ? filled : errno;
        // A disk without room for a second copy of the file still has the file's own, and
        // a name that refuses the rename still takes the file's writes: a save that fits
        // is not lost for want of a copy.
        if (!noRoomForACopy(failed) && !(filled == 0 && renameRefused(failed)))
            removeAndFail(failed);
        removeTemporary();
    }
    if (const int failed = rewriteInPlace(target, bytes))
        failAndUndo(failed);
}

} // namespace platform
