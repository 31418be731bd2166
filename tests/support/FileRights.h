#pragma once

#include "FullDisk.h"
#include "SkipReason.h"

#include <QFile>
#include <QString>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

// While it lives, the calling thread meets file and folder permissions as a user does
// even when it runs as root (as CI does): the rights to override them are dropped from
// its effective set, and given back at the end.
class WithoutFileRightsOverride {
public:
    WithoutFileRightsOverride() {
        active_ = ::syscall(SYS_capget, &header_, saved_) == 0;
        if (!active_)
            return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutFileRightsOverride() {
        if (active_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    WithoutFileRightsOverride(const WithoutFileRightsOverride&) = delete;
    WithoutFileRightsOverride& operator=(const WithoutFileRightsOverride&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

// While it lives, a file or folder carries an inode flag (chattr): append-only (a file
// only appended to, a folder only added to), as a log an administrator keeps may be, or
// immutable. Setting it needs the right to (root, as CI runs the tests) and a file
// system that knows it; isSet() tells whether it could be set, skipReason() why not.
class InodeFlag {
public:
    InodeFlag(const QString& path, int flag) : path_(QFile::encodeName(path)), flag_(flag) {
        set_ = change(true);
        if (!set_)
            error_ = errno;
    }
    ~InodeFlag() {
        if (set_)
            change(false);
    }
    InodeFlag(const InodeFlag&) = delete;
    InodeFlag& operator=(const InodeFlag&) = delete;

    bool isSet() const { return set_; }
    // Empty once set; else a test's reason to skip, naming `what` it needed.
    QString skipReason(const char* what) const {
        const QString step =
            flag_ == FS_APPEND_FL ? QStringLiteral("chattr +a") : QStringLiteral("chattr +i");
        return set_ ? QString() : cannotArrange(what, step, error_);
    }

private:
    bool change(bool on) const {
        const int fd = ::open(path_.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | flag_ : flags & ~flag_;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        const int error = errno; // the failed step's, for skipReason()
        ::close(fd);
        errno = error;
        return done;
    }

    QByteArray path_;
    int flag_;
    bool set_ = false;
    int error_ = 0;
};

class AppendOnly : public InodeFlag {
public:
    explicit AppendOnly(const QString& path) : InodeFlag(path, FS_APPEND_FL) {}
};

class Immutable : public InodeFlag {
public:
    explicit Immutable(const QString& path) : InodeFlag(path, FS_IMMUTABLE_FL) {}
};

// Runs body in a child process of the test as another user, with that primary group and
// those supplementary groups, and returns its exit code as runInChildProcess() does (2
// when the child could not become that user).
inline int runAsUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups,
                     const std::function<void()>& body) {
    return runInChildProcess([&] {
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(gid, gid, gid) != 0 ||
            ::setresuid(uid, uid, uid) != 0)
            std::_Exit(2);
        body();
    });
}

} // namespace testsupport
