#pragma once

#include <QString>

namespace testsupport {

// The folders that the code under test flushes to the disk (fsync on a folder) while
// this lives: the test program's own fsync, placed before the C library's, notes each
// one that succeeds. A rename is durable only once the folder that holds the name is
// flushed, so a test can tell whether that was the folder.
class FolderFlushes {
public:
    FolderFlushes();
    ~FolderFlushes();
    FolderFlushes(const FolderFlushes&) = delete;
    FolderFlushes& operator=(const FolderFlushes&) = delete;

    // How many folders were flushed, and whether this one (as it is now) was among them.
    int count() const;
    bool includes(const QString& folder) const;
};

} // namespace testsupport
