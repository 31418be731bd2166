#pragma once

// The small file calls the file layer is built from: a descriptor that closes itself,
// opening a regular file without waiting on a pipe, writing and reading whole byte ranges,
// taking room ahead, and the errors beside errno's codes that the layer reports. Every
// call returns 0 or an error code rather than throwing, so that a caller can undo what it
// began before it fails.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <sys/stat.h>
#include <utility>

namespace platform::files {

// Beside errno's codes: the name holds something other than a regular file.
constexpr int kNotRegularFile = -1;
// Beside errno's codes: the file left its name while it was being written (someone
// else moved, removed or replaced it).
constexpr int kMovedAway = -2;
// Beside errno's codes: the way to the file leads through a link that neither the user
// nor root made, nor sits where only they could have put it. (-4 is kAttributesNotKept.)
constexpr int kForeignLink = -5;

// What a replace copies of a file at a time, and what a read goes through a file by.
constexpr qint64 kCopyBlock = 64 * 1024;

QString describe(int code);
// "Cannot <what> file "<path>". <reason>"
QString failure(const char* what, const QString& path, const QString& reason);
[[noreturn]] void fail(const char* what, const QString& path, const QString& reason);
[[noreturn]] void fail(const char* what, const QString& path, int code);

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    void reset(int fd);
    int release() { return std::exchange(fd_, -1); }
    // 0, or the error of closing: a write the kernel could not finish may show only here.
    int close();

private:
    int fd_ = -1;
};

// 0, or why the name could not be opened as a regular file, relative to `folder`
// (AT_FDCWD: as the name reads).
int openRegularFile(int folder, const QByteArray& name, int flags, FileDescriptor& fd,
                    struct stat& st);

// 0, or the error of the write that failed; `written` tells how many bytes went in.
int writeAll(int fd, const char* data, qsizetype size, qsizetype& written);
int writeAll(int fd, QByteArrayView bytes);
// 0, or the error of writing the bytes at that offset of the file.
int writeAt(int fd, qint64 offset, QByteArrayView bytes);
// 0, or the error of reading that many bytes at that offset of the file; kMovedAway
// where someone else cut the file shorter meanwhile.
int readAt(int fd, qint64 offset, char* data, qint64 size);

// The file system cannot do what was asked of it (take room ahead, say).
bool unsupported(int code);
// 0, or why the disk cannot give the first `size` bytes of the file room (EOPNOTSUPP
// where the file system cannot take space ahead).
int reserveSpace(int fd, qint64 size, int mode);
// 0, or EFBIG where a file of that size is more than this process may write (ulimit -f).
int fileSizeLimitFor(qint64 size);

bool sameFile(const struct stat& a, const struct stat& b);
// Whether the folder's entry `name` is this very file, not a link to it or another file.
bool holdsItself(int folder, const QByteArray& name, const struct stat& st);

} // namespace platform::files
