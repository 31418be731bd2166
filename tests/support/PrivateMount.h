#pragma once

#include "SkipReason.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <sched.h>
#include <sys/mount.h>

namespace testsupport {

// A file system of the test's own (tmpfs), mounted at a folder in a mount namespace of
// the calling thread's own, so that nothing outside the test program sees it and it
// goes with the program: a small disk, or one with a mount option such as nosymfollow;
// or a file mounted over another's name, as containers put a file of the host's in
// place. Mounting needs the right to (root, as CI runs the tests); mounted() tells
// whether it could be made, skipReason() why not.
class PrivateMount {
public:
    PrivateMount(const QString& at, const QByteArray& options, unsigned long flags = 0)
        : at_(QFile::encodeName(at)) {
        QDir().mkpath(at);
        if (makePrivate() &&
            ::mount("tmpfs", at_.constData(), "tmpfs", flags, options.constData()) != 0)
            fail("mount");
        mounted_ = step_.isEmpty();
    }
    struct BindOf {
        QString from;
    };
    PrivateMount(const QString& at, const BindOf& bind) : at_(QFile::encodeName(at)) {
        if (makePrivate() && ::mount(QFile::encodeName(bind.from).constData(), at_.constData(),
                                     nullptr, MS_BIND, nullptr) != 0)
            fail("mount --bind");
        mounted_ = step_.isEmpty();
    }
    ~PrivateMount() {
        if (mounted_)
            ::umount2(at_.constData(), MNT_DETACH);
    }
    PrivateMount(const PrivateMount&) = delete;
    PrivateMount& operator=(const PrivateMount&) = delete;

    bool mounted() const { return mounted_; }
    // Empty once mounted; else a test's reason to skip, naming `what` it needed.
    QString skipReason(const char* what) const {
        return mounted_ ? QString() : cannotArrange(what, step_, error_);
    }

private:
    // A new namespace passes its mounts on to the one it came from until they are made
    // private.
    bool makePrivate() {
        if (::unshare(CLONE_NEWNS) != 0)
            fail("unshare");
        else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            fail("making the mounts private");
        return step_.isEmpty();
    }
    void fail(const char* step) {
        error_ = errno;
        step_ = QLatin1String(step);
    }

    QByteArray at_;
    bool mounted_ = false;
    QString step_; // the one that failed
    int error_ = 0;
};

} // namespace testsupport
