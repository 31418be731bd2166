#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

namespace testsupport {

// A file system of the test's own (tmpfs), mounted at a folder in a mount namespace of
// the calling thread's own, so that nothing outside the test program sees it and it
// goes with the program: a small disk, or one with a mount option such as nosymfollow.
// Mounting needs the right to (root, as CI runs the tests); mounted() tells whether it
// could be made, why() why not.
class PrivateMount {
public:
    PrivateMount(const QString& at, const QByteArray& options, unsigned long flags = 0)
        : at_(QFile::encodeName(at)) {
        QDir().mkpath(at);
        // A new namespace passes its mounts on to the one it came from until they are
        // made private.
        if (::unshare(CLONE_NEWNS) != 0)
            fail("unshare");
        else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            fail("making the mounts private");
        else if (::mount("tmpfs", at_.constData(), "tmpfs", flags, options.constData()) != 0)
            fail("mount");
        else
            mounted_ = true;
    }
    ~PrivateMount() {
        if (mounted_)
            ::umount2(at_.constData(), MNT_DETACH);
    }
    PrivateMount(const PrivateMount&) = delete;
    PrivateMount& operator=(const PrivateMount&) = delete;

    bool mounted() const { return mounted_; }
    QString why() const { return why_; }

private:
    void fail(const char* step) {
        why_ = QStringLiteral("%1: %2").arg(QLatin1String(step),
                                            QString::fromLocal8Bit(std::strerror(errno)));
    }

    QByteArray at_;
    bool mounted_ = false;
    QString why_;
};

} // namespace testsupport
