// Records added at the end of whatever regular file a name holds, whole ones only, so that
// a log's lines go into a file that someone else also writes, rotates or cuts.

#include "FileIo.h"
#include "FileWalk.h"
#include "FileWriting.h"

#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// An append hands the kernel at most this much at a time (or one record, when that is
// longer), so that a disk that is full costs one small write per attempt: a write the
// disk cuts short and the write of its rest that fails stay within 4 KiB.
constexpr qsizetype kAppendChunk = 2048;

} // namespace

AppendResult appendToFile(const QString& path, const QList<QByteArray>& records,
                          const AppendJoint& joint) {
    using namespace files;
    AppendResult result;
    const QByteArray name = QFile::encodeName(path);
    // Only a file reached through no link that may not be followed takes the records.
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

} // namespace platform
