#include "LinkTrust.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace platform::files {

namespace {

// The first bytes of a small file of the kernel's, or nothing where it cannot be read
// (no /proc, say).
bool readSmallFile(const char* path, char (&text)[256]) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ssize_t n = 0;
    do {
        n = ::read(fd, text, sizeof text - 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0)
        return false;
    text[n] = '\0';
    return true;
}

// The first user namespace maps every id to itself, in one range that covers them all;
// a namespace that maps only some shows the others as the overflow id. Without /proc the
// program is taken to run in the first.
bool inUserNamespace() {
    char text[256];
    if (!readSmallFile("/proc/self/uid_map", text))
        return false;
    unsigned long inside = 0;
    unsigned long outside = 0;
    unsigned long count = 0;
    return std::sscanf(text, "%lu %lu %lu", &inside, &outside, &count) != 3 || inside != 0 ||
           outside != 0 || count != 4294967295UL;
}

uid_t overflowUid() {
    char text[256];
    if (!readSmallFile("/proc/sys/kernel/overflowuid", text))
        return 65534;
    return uid_t(std::strtoul(text, nullptr, 10));
}

// The user or root, as far as the program can tell.
bool isUserOrRoot(uid_t uid) {
    if (uid == ::geteuid() || uid == 0)
        return true;
    return uid == overflowUid() && inUserNamespace();
}

} // namespace

// A folder's group bits are its ACL's mask where it has one, and the mask bounds every
// entry's rights but the owner's and others': a folder its group may not write has no ACL
// entry that lets another user write it.
bool isTrustedLink(int folder, const struct stat& link) {
    if (isUserOrRoot(link.st_uid))
        return true;
    struct stat there {};
    return ::fstat(folder, &there) == 0 && isUserOrRoot(there.st_uid) &&
           (there.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace platform::files
