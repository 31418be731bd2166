/*
 * Replaces fsync for the test program so that each successful flush of a folder, made while a
 * FolderFlushes lives, is noted by device and inode in one list shared by all threads under a
 * mutex. The constructor creates the list and the destructor drops it; count() and includes() read
 * it, includes() by stat()ing the folder as it is now.
 */
#include "FolderFlushes.h"

#include <QFile>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

std::mutex mutex;
// Device and inode of each folder flushed, while a FolderFlushes lives.
std::vector<std::pair<dev_t, ino_t>>* flushed = nullptr;

} // namespace

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    // Looked up once, at the first flush.
    static const auto next = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    const int result = next(fd);
    const std::lock_guard<std::mutex> lock(mutex);
    struct stat st {};
    // Failed flushes, flushes of files and flushes while no FolderFlushes lives are not noted.
    if (flushed && result == 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        flushed->emplace_back(st.st_dev, st.st_ino);
    return result;
}

namespace testsupport {

FolderFlushes::FolderFlushes() {
    const std::lock_guard<std::mutex> lock(mutex);
    flushed = new std::vector<std::pair<dev_t, ino_t>>();
}

FolderFlushes::~FolderFlushes() {
    const std::lock_guard<std::mutex> lock(mutex);
    delete std::exchange(flushed, nullptr);
}

int FolderFlushes::count() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return int(flushed->size());
}

bool FolderFlushes::includes(const QString& folder) const {
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return false;
    const std::lock_guard<std::mutex> lock(mutex);
    for (const auto& [device, inode] : *flushed) {
        if (device == st.st_dev && inode == st.st_ino)
            return true;
    }
    return false;
}

} // namespace testsupport
