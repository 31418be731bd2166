#pragma once

#include <QString>
#include <functional>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// The file calls that the code under test makes on this thread while this lives: the
// test program's own fsync(), renameat(), write(), fallocate() and fstatfs(), placed
// before the C library's, note each flush (of a file or a folder), each rename and the
// bytes handed to each write to a regular file, and can make the disk look otherwise
// than it is. A replace is durable only when the new file is flushed before the rename
// and the folder that holds the name after it; a test can tell whether it was, and what
// a failing write cost.
class FileCalls {
public:
    enum class Kind { FileFlush, FolderFlush, Rename };
    struct Call {
        Kind kind;
        dev_t device; // of the file flushed or renamed, or of the folder flushed
        ino_t inode;
    };

    FileCalls();
    ~FileCalls();
    FileCalls(const FileCalls&) = delete;
    FileCalls& operator=(const FileCalls&) = delete;

    // Every flush and rename, in order.
    const std::vector<Call>& calls() const;
    // How many folders were flushed.
    int folderFlushes() const;
    // Where a flush or rename of the file (or folder) now at path stands among calls(),
    // or -1.
    int indexOf(Kind kind, const QString& path) const;
    // Bytes handed to write() for regular files, failed writes included.
    qint64 bytesHandedToWrite() const;

    // While set, fallocate() fails with EOPNOTSUPP, as on file systems that cannot take
    // space ahead (NFS, FUSE, older ZFS).
    void setFallocateUnsupported(bool unsupported);
    // While set, the process is killed at the write that would take the bytes handed to
    // write() for regular files past this many: it dies in the middle of writing, as in a
    // crash.
    void endProcessAfterWriting(qint64 bytes);
    // While set (0 or more), every file system tells that it has this many bytes free,
    // and, where copyOnWrite, that it writes each block anew when it is overwritten (as
    // btrfs does), whatever it is and has.
    void setReportedRoom(qint64 bytes, bool copyOnWrite = false);
};

// The descriptors this process holds open: a file call that leaks one on some path
// shows here long before the process runs out of them.
int openDescriptorCount();

// Counts the temporary files of replaces (or the entries whose names `counted` picks)
// made in a folder while it lives (inotify), so that a test sees those that were removed
// again too.
class TemporaryFilesMade {
public:
    explicit TemporaryFilesMade(const QString& folder,
                                std::function<bool(const QString&)> counted = {});
    ~TemporaryFilesMade();
    TemporaryFilesMade(const TemporaryFilesMade&) = delete;
    TemporaryFilesMade& operator=(const TemporaryFilesMade&) = delete;
    bool watching() const { return fd_ >= 0; }
    int count();

private:
    int fd_ = -1;
    int count_ = 0;
    std::function<bool(const QString&)> counted_;
};

} // namespace testsupport
