// Records added at the end of whatever regular file a name holds, whole ones only, so that
// a log's lines go into a file that someone else also writes, rotates or cuts.

#include "FileIo.h"
#include "FileRewrite.h"
#include "FileWalk.h"
#include "FileWriting.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// An append hands the kernel at most this much at a time (or one record, when that is
// longer), so that a disk that is full costs one small write per attempt: a write the
// disk cuts short and the write of its rest that fails stay within 4 KiB.
constexpr qsizetype kAppendChunk = 2048;

using namespace files;

// The file at the end of the way along the name, open to append to.
struct Opened {
    FileDescriptor fd;
    struct stat st {};
    // Read access tells what the file ends in; a file the user may only write to takes
    // the records as they come.
    bool readable = false;
};

// 0, or why the name holds no file that may take records. Only a file reached through no
// link that may not be followed takes them.
int openToAppend(const QByteArray& name, Opened& file) {
    Place place;
    int code = walk(name, WalkTo::Entry, place);
    if (code == 0)
        code = openWalked(name, O_APPEND, place, file.fd, file.st, file.readable);
    return code;
}

void refuse(AppendResult& result, const QString& path, int code) {
    result.fileFound = code != ENOENT;
    result.error = failure("write", path, describe(code));
}

void append(Opened& file, const QString& path, const QList<QByteArray>& records,
            const AppendJoint& joint, AppendResult& result) {
    const int fd = file.fd.get();
    QByteArray chunk;
    if (joint) {
        QByteArray end;
        if (file.readable) {
            end.resize(qMin<qint64>(file.st.st_size, 4));
            const ssize_t got =
                ::pread(fd, end.data(), size_t(end.size()), off_t(file.st.st_size - end.size()));
            end.truncate(qMax<ssize_t>(got, 0));
        }
        chunk = joint(end, file.readable ? qint64(file.st.st_size) : -1);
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
        const int failed = writeAll(fd, chunk.constData(), chunk.size(), written);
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
        const off_t end = written > kept ? ::lseek(fd, 0, SEEK_CUR) : -1;
        if (end >= 0) {
            [[maybe_unused]] const int cut = ::ftruncate(fd, end - off_t(written - kept));
        }
        result.error = failure("write", path, describe(failed));
        return;
    }
}

// 0, or the error of writing the bytes over the file's own. An append-only file, whose
// writes all go to its end, refuses to let them go anywhere else.
int overwrite(int fd, const QList<std::pair<qint64, QByteArray>>& overwrites) {
    if (overwrites.isEmpty())
        return 0;
    qint64 size = 0;
    for (const auto& [at, bytes] : overwrites)
        size += bytes.size();
    if (const int room = roomForOverwriting(fd, size))
        return room;
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_APPEND) != 0)
        return errno;
    for (const auto& [at, bytes] : overwrites) {
        if (const int code = writeAt(fd, at, bytes))
            return code;
    }
    return 0;
}

} // namespace

AppendResult appendToFile(const QString& path, const QList<QByteArray>& records,
                          const AppendJoint& joint) {
    return appendToFile(path, [&](const FoundFile&) {
        return AppendPlan{records, joint, {}, false};
    });
}

PlannedAppendResult appendToFile(const QString& path,
                                 const std::function<AppendPlan(const FoundFile&)>& plan) {
    PlannedAppendResult result;
    Opened file;
    if (const int code = openToAppend(QFile::encodeName(path), file)) {
        refuse(result, path, code);
        return result;
    }
    const AppendPlan planned =
        plan(FoundFile{file.readable ? file.fd.get() : -1, qint64(file.st.st_size), false});
    if (planned.wholeDue) {
        result.wholeDue = true;
        return result;
    }
    // Each overwrite lies within the file as it was found: what another program added
    // since then, or cut, is not the plan's to write over.
    for (const auto& [at, bytes] : planned.overwrites) {
        if (at < 0 || at + bytes.size() > qint64(file.st.st_size)) {
            refuse(result, path, EINVAL);
            return result;
        }
    }
    append(file, path, planned.records, planned.joint, result);
    if (!result.error.isEmpty())
        return result;
    int failed = overwrite(file.fd.get(), planned.overwrites);
    if (failed == 0)
        failed = file.fd.close();
    if (failed != 0)
        result.error = failure("write", path, describe(failed));
    return result;
}

bool createFile(const QString& path, const QByteArray& content) {
    const QByteArray name = QFile::encodeName(path);
    Place place;
    int code = walk(name, WalkTo::Entry, place);
    FileDescriptor fd;
    struct stat st {};
    if (code == 0)
        code = openRegularFile(place.folder.get(), place.name,
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, fd, st);
    if (code == EEXIST)
        return false;
    if (code != 0)
        fail("write", path, code);
    if (const int tooLarge = fileSizeLimitFor(content.size()))
        code = tooLarge;
    if (code == 0)
        code = writeAll(fd.get(), content);
    if (code == 0 && ::fsync(fd.get()) != 0)
        code = errno;
    if (code == 0)
        code = fd.close();
    if (code != 0) {
        // What a full disk cut short goes again, as if it had never been made; a folder
        // that lets nothing go at least keeps no half of it.
        if (fd.get() >= 0) {
            [[maybe_unused]] const int cut = ::ftruncate(fd.get(), 0);
        }
        if (holdsItself(place.folder.get(), place.name, st))
            ::unlinkat(place.folder.get(), place.name.constData(), 0);
        fail("write", path, code);
    }
    return true;
}

} // namespace platform
