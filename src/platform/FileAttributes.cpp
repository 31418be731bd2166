#include "FileAttributes.h"

#include <QByteArray>
#include <QList>
#include <cerrno>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

namespace {

// The names of a file's extended attributes; none where the file system keeps none.
int attributeNames(int fd, QList<QByteArray>& names) {
    names.clear();
    QByteArray list;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == EOPNOTSUPP || errno == ENOSYS ? 0 : errno;
        list.resize(size);
        const ssize_t got = ::flistxattr(fd, list.data(), size_t(list.size()));
        if (got >= 0) {
            list.truncate(got);
            break;
        }
        if (errno != ERANGE) // the list grew in between: ask again
            return errno;
    }
    for (const QByteArray& name : list.split('\0')) {
        if (!name.isEmpty())
            names.append(name);
    }
    return 0;
}

int attributeValue(int fd, const QByteArray& name, QByteArray& value) {
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.constData(), nullptr, 0);
        if (size < 0)
            return errno;
        value.resize(size);
        const ssize_t got = ::fgetxattr(fd, name.constData(), value.data(), size_t(size));
        if (got >= 0) {
            value.truncate(got);
            return 0;
        }
        if (errno != ERANGE)
            return errno;
    }
}

// Whether the extended attributes of `from` are now those of `to`, no more and no
// fewer. An attribute the new file already has with the same value (a security label it
// was given) is left as it is: setting it could need a right the user lacks.
bool copyAttributes(int from, int to) {
    QList<QByteArray> names;
    QList<QByteArray> present;
    if (attributeNames(from, names) != 0 || attributeNames(to, present) != 0)
        return false;
    for (const QByteArray& name : std::as_const(names)) {
        QByteArray value;
        QByteArray was;
        if (attributeValue(from, name, value) != 0)
            return false;
        if (present.contains(name) && attributeValue(to, name, was) == 0 && was == value)
            continue;
        if (::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return false;
    }
    // What the folder gave the new file and the old one lacks (a default ACL) would
    // change who may use it.
    for (const QByteArray& name : std::as_const(present)) {
        if (!names.contains(name) && ::fremovexattr(to, name.constData()) != 0)
            return false;
    }
    return true;
}

} // namespace

// Owner and group come first: a change of owner clears set-id bits, which the
// permissions set last give back; and permissions set after the ACL agree with it (the
// group bits are its mask).
int giveAttributesOf(int from, const struct stat& st, int to) {
    if (::fchown(to, st.st_uid, st.st_gid) != 0)
        return errno == EPERM ? kAttributesNotKept : errno;
    if (!copyAttributes(from, to))
        return kAttributesNotKept;
    if (::fchmod(to, st.st_mode & 07777) != 0)
        return errno;
    return 0;
}

} // namespace platform
