#pragma once

#include <QFile>
#include <QString>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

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

// While it lives, a file may only be appended to (chattr +a), as a log an administrator
// keeps may be. Setting the flag needs the right to (root, as CI runs the tests) and a
// file system that knows it; isSet() tells whether it could be set.
class AppendOnly {
public:
    explicit AppendOnly(const QString& path) : path_(QFile::encodeName(path)) {
        set_ = change(true);
    }
    ~AppendOnly() {
        if (set_)
            change(false);
    }
    AppendOnly(const AppendOnly&) = delete;
    AppendOnly& operator=(const AppendOnly&) = delete;

    bool isSet() const { return set_; }

private:
    bool change(bool on) const {
        const int fd = ::open(path_.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QByteArray path_;
    bool set_ = false;
};

} // namespace testsupport
