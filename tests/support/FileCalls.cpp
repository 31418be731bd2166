/*
 * Replaces the C library's write, fsync, renameat, fallocate and fstatfs for the test program.
 * Each replacement hands the call to the next definition found through dlsym(RTLD_NEXT), and,
 * while a FileCalls lives on the calling thread, notes or alters what happened through that
 * thread's Record. FileCalls creates the Record, and its getters and setters read and change it,
 * so it must exist before the code under test runs for its calls to be seen. Flushes and renames
 * are kept as device and inode pairs, which indexOf() matches by stat()ing a path afterwards.
 */
#include "FileCalls.h"

#include "platform/FileWriting.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// The state of one recorder: killAfter and reportedRoom stay off while negative, as a new Record
// leaves them.
struct Record {
    std::vector<testsupport::FileCalls::Call> calls;
    qint64 bytesWritten = 0;
    bool fallocateUnsupported = false;
    qint64 killAfter = -1;
    qint64 reportedRoom = -1;
    bool copyOnWrite = false;
};

// Only the thread that made the recorder is watched: the code under test runs on it,
// and other threads of the test program (Qt's, the sanitizers') write files of their own.
thread_local Record* record = nullptr;

// Finds the definition the dynamic linker would use after this program's own, so each replacement
// below can pass the call on.
template <typename F> F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Looked up before main(): write() may be called from a signal handler, where a first
// lookup could not be made.
const auto realWrite = next<ssize_t (*)(int, const void*, size_t)>("write");
const auto realFsync = next<int (*)(int)>("fsync");
const auto realRenameat = next<int (*)(int, const char*, int, const char*)>("renameat");
const auto realFallocate = next<int (*)(int, int, off_t, off_t)>("fallocate");
const auto realFallocate64 = next<int (*)(int, int, off_t, off_t)>("fallocate64");
const auto realFstatfs = next<int (*)(int, struct statfs*)>("fstatfs");
const auto realFstatfs64 = next<int (*)(int, struct statfs64*)>("fstatfs64");

bool statOf(const QString& path, struct stat& st) {
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// Shared by fallocate and fallocate64: while the test has space ahead turned off, fails without
// touching the file; otherwise passes the call on.
int fallocateWith(int (*real)(int, int, off_t, off_t), int fd, int mode, off_t offset,
                  off_t length) {
    if (record && record->fallocateUnsupported) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real(fd, mode, offset, length);
}

// What the file system tells of itself, where the test has it tell otherwise: so much
// room free, and copy on write (as btrfs) or not.
template <typename Fs> int fstatfsWith(int (*real)(int, Fs*), int fd, Fs* fs) {
    // The real answer comes first, and is rewritten only when it succeeded and a room was set.
    const int result = real(fd, fs);
    if (result == 0 && record && record->reportedRoom >= 0) {
        if (record->copyOnWrite)
            fs->f_type = BTRFS_SUPER_MAGIC;
        // f_bavail counts blocks of f_frsize where that is set, else of f_bsize: 10000 bytes of
        // room with 4096-byte blocks becomes 2 blocks, so the room reported rounds down.
        const qint64 block = fs->f_frsize > 0 ? qint64(fs->f_frsize) : qint64(fs->f_bsize);
        fs->f_bavail = decltype(fs->f_bavail)(record->reportedRoom / block);
    }
    return result;
}

} // namespace

extern "C" int fstatfs(int fd, struct statfs* fs) noexcept {
    return fstatfsWith(realFstatfs, fd, fs);
}

extern "C" int fstatfs64(int fd, struct statfs64* fs) noexcept {
    return fstatfsWith(realFstatfs64, fd, fs);
}

extern "C" ssize_t write(int fd, const void* buffer, size_t size) {
    struct stat st {};
    // Only regular files count, so writes to pipes, sockets and terminals neither add to the total
    // nor lead to the kill.
    if (record && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // The kill comes before the write is passed on: with killAfter 100 and 80 bytes counted, a
        // 30-byte write ends the process with none of it written, while a 20-byte write, reaching
        // exactly 100, goes through.
        if (record->killAfter >= 0 && record->bytesWritten + qint64(size) > record->killAfter)
            ::kill(::getpid(), SIGKILL);
        // Counted before the real write runs, so a write that fails or writes only part still
        // counts in full.
        record->bytesWritten += qint64(size);
    }
    // A write made by another static initialiser before ours ran looks the C library's
    // up itself.
    static const auto real =
        realWrite ? realWrite : next<ssize_t (*)(int, const void*, size_t)>("write");
    return real(fd, buffer, size);
}

extern "C" int fsync(int fd) {
    // Flushed first and noted only on success; fstat then tells a folder from a file.
    const int result = realFsync(fd);
    struct stat st {};
    if (record && result == 0 && ::fstat(fd, &st) == 0) {
        const auto kind = S_ISDIR(st.st_mode) ? testsupport::FileCalls::Kind::FolderFlush
                                              : testsupport::FileCalls::Kind::FileFlush;
        record->calls.push_back({kind, st.st_dev, st.st_ino});
    }
    return result;
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    struct stat st {};
    // Stat'ed before the rename, while the name still leads to the source; a symbolic link is
    // noted as itself, not its target.
    const bool known = record && ::fstatat(fromFolder, from, &st, AT_SYMLINK_NOFOLLOW) == 0;
    const int result = realRenameat(fromFolder, from, toFolder, to);
    if (known && result == 0)
        record->calls.push_back({testsupport::FileCalls::Kind::Rename, st.st_dev, st.st_ino});
    return result;
}

extern "C" int fallocate(int fd, int mode, off_t offset, off_t length) {
    return fallocateWith(realFallocate, fd, mode, offset, length);
}

extern "C" int fallocate64(int fd, int mode, off_t offset, off_t length) {
    return fallocateWith(realFallocate64, fd, mode, offset, length);
}

namespace testsupport {

// Any Record left on this thread is replaced, so every count starts from zero.
FileCalls::FileCalls() {
    delete record;
    record = new Record();
}

// From here on this thread's calls pass through unnoted and unchanged.
FileCalls::~FileCalls() {
    delete record;
    record = nullptr;
}

const std::vector<FileCalls::Call>& FileCalls::calls() const {
    // The reference points into the thread's Record: it grows with later calls and is gone once
    // this FileCalls is destroyed.
    return record->calls;
}

int FileCalls::folderFlushes() const {
    int count = 0;
    for (const Call& call : record->calls)
        count += call.kind == Kind::FolderFlush ? 1 : 0;
    return count;
}

// Uses the device and inode the path has now, so after a replace it finds the calls made on the
// new file; the first match is returned, -1 when the path is gone or has none.
int FileCalls::indexOf(Kind kind, const QString& path) const {
    struct stat st {};
    if (!statOf(path, st))
        return -1;
    for (size_t i = 0; i < record->calls.size(); ++i) {
        const Call& call = record->calls[i];
        if (call.kind == kind && call.device == st.st_dev && call.inode == st.st_ino)
            return int(i);
    }
    return -1;
}

qint64 FileCalls::bytesHandedToWrite() const {
    return record->bytesWritten;
}

void FileCalls::setFallocateUnsupported(bool unsupported) {
    record->fallocateUnsupported = unsupported;
}

void FileCalls::endProcessAfterWriting(qint64 bytes) {
    record->killAfter = bytes;
}

void FileCalls::setReportedRoom(qint64 bytes, bool copyOnWrite) {
    record->reportedRoom = bytes;
    record->copyOnWrite = copyOnWrite;
}

} // namespace testsupport

namespace testsupport {

// Lists /proc/self/fd; opening that folder takes a descriptor of its own, hence the one
// subtracted.
int openDescriptorCount() {
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size()) -
           1; // the listing's own
}

TemporaryFilesMade::TemporaryFilesMade(const QString& folder,
                                       std::function<bool(const QString&)> counted)
    : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
      counted_(counted ? std::move(counted) : platform::isTemporaryFileName) {
    // A descriptor that cannot watch the folder is closed and left at -1, which watching()
    // reports; count() then reads nothing and stays 0.
    if (fd_ >= 0 &&
        ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_CREATE) < 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

TemporaryFilesMade::~TemporaryFilesMade() {
    if (fd_ >= 0)
        ::close(fd_);
}

int TemporaryFilesMade::count() {
    alignas(inotify_event) char buffer[64 * 1024];
    // Reads until the non-blocking descriptor has nothing queued, so one call takes in every
    // creation since the last, and count_ keeps the total across calls.
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && counted_(QFile::decodeName(event->name)))
                ++count_;
            // Each record is the fixed header followed by len bytes of name, padding included, so
            // the next begins right after.
            at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
        }
    }
    return count_;
}

} // namespace testsupport
