#include "platform/FileWriting.h"
#include "platform/TextFile.h"
#include "support/FileRights.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>

namespace {

using testsupport::readFile;
using testsupport::writeFile;

// The user who runs the program, and another local user; no such accounts need to exist.
constexpr uid_t kUser = 2001;
constexpr uid_t kOther = 2002;
// Whom the kernel shows an id as that a user namespace does not map, and NFS shows root
// as where it squashes root.
constexpr uid_t kNobody = 65534;

// Where a link to one of the user's files stands, who made it, and whether the program
// follows it, to read and to write.
struct TrustCase {
    const char* name;
    uid_t folderOwner;
    mode_t folderMode;
    uid_t linkMaker;
    bool followed;
    // A named user's entry in the folder's access ACL that lets that user write it.
    bool aclForTheOther = false;
    // The program runs in a user namespace that maps only the user.
    bool inUserNamespace = false;
};

void PrintTo(const TrustCase& c, std::ostream* os) {
    *os << c.name;
}

// An access ACL of owner rwx, the other user rwx, group r-x, mask rwx, others r-x, in the
// form the kernel keeps it as an extended attribute.
QByteArray aclLettingTheOtherWrite() {
    QByteArray acl;
    const auto put = [&acl](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            acl.append(char((value >> (8 * i)) & 0xFF));
    };
    put(2, 4); // version
    const quint32 any = 0xFFFFFFFF;
    for (const auto& [tag, perm, id] :
         {std::tuple{0x01u, 7u, any}, std::tuple{0x02u, 7u, kOther}, std::tuple{0x04u, 5u, any},
          std::tuple{0x10u, 7u, any}, std::tuple{0x20u, 5u, any}}) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    }
    return acl;
}

// Makes the calling process a user namespace's that maps only the user, as a sandboxed
// desktop program or a rootless container runs. False where the system allows none.
bool enterUserNamespace() {
    // A process that changed its ids is not dumpable, and its maps are root's to write.
    if (::prctl(PR_SET_DUMPABLE, 1) != 0 || ::unshare(CLONE_NEWUSER) != 0)
        return false;
    const QByteArray map = QByteArray::number(kUser) + ' ' + QByteArray::number(kUser) + " 1";
    const auto put = [](const char* file, const QByteArray& text) {
        QFile f(QString::fromLatin1(file));
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    };
    return put("/proc/self/setgroups", "deny") && put("/proc/self/uid_map", map) &&
           put("/proc/self/gid_map", map);
}

class LinkTrust : public ::testing::TestWithParam<TrustCase> {
protected:
    QTemporaryDir dir;
};

// A link is followed where the user or root made it, or where no one else could have put
// it: in a folder only the user or root may change. Anywhere else another user's link
// leads neither a read nor a write: nothing of the file comes in, and it stays as it was.
TEST_P(LinkTrust, ALinkIsFollowedWhereNoOneElseCouldHavePutIt) {
    const TrustCase& c = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: links and folders owned by other users";
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString home = dir.path() + QStringLiteral("/home");
    const QString folder = dir.path() + QStringLiteral("/folder");
    const QString settings = home + QStringLiteral("/settings.ini");
    const QString link = folder + QStringLiteral("/solmiro.ini");
    const QByteArray secret = "[General]\r\nPollInt=4321\r\n";
    ASSERT_TRUE(QDir().mkdir(home));
    writeFile(settings, secret);
    for (const QString& path : {home, settings})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kUser, kUser), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0700), 0);
    ASSERT_TRUE(QDir().mkdir(folder));
    const QByteArray folderName = QFile::encodeName(folder);
    ASSERT_EQ(::chown(folderName.constData(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(::chmod(folderName.constData(), c.folderMode), 0);
    if (c.aclForTheOther) {
        const QByteArray acl = aclLettingTheOtherWrite();
        if (::setxattr(folderName.constData(), "system.posix_acl_access", acl.constData(),
                       size_t(acl.size()), 0) != 0)
            GTEST_SKIP() << "no ACLs on this file system: " << std::strerror(errno);
    }
    ASSERT_TRUE(QFile::link(QStringLiteral("../home/settings.ini"), link));
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), c.linkMaker, c.linkMaker), 0);

    const int done = testsupport::runAsUser(kUser, kUser, {}, [&] {
        if (c.inUserNamespace && !enterUserNamespace())
            std::_Exit(4);
        bool readRefused = false;
        QStringList read;
        try {
            read = platform::loadTextFile(link).lines;
        } catch (const platform::RefusedLinkError&) {
            readRefused = true;
        }
        bool writeRefused = false;
        try {
            platform::replaceFileAtomically(link, QByteArray("[General]\r\nPollInt=300\r\n"));
        } catch (const platform::RefusedLinkError&) {
            writeRefused = true;
        }
        if (readRefused == c.followed || writeRefused == c.followed) {
            std::fprintf(stderr, "read %s, write %s\n", readRefused ? "refused" : "followed",
                         writeRefused ? "refused" : "followed");
            std::_Exit(3);
        }
        if (!c.followed && !read.isEmpty())
            std::_Exit(5);
    });
    if (done == 4)
        GTEST_SKIP() << "needs a user namespace, which this system does not let the test make";
    EXPECT_EQ(done, 0);
    EXPECT_EQ(readFile(settings), c.followed ? "[General]\r\nPollInt=300\r\n" : secret);
}

INSTANTIATE_TEST_SUITE_P(
    Places, LinkTrust,
    ::testing::Values(
        TrustCase{"AnAdministratorsLinkInTheUsersOwnFolder", kUser, 0755, kOther, true},
        TrustCase{"RootsLinkSquashedToNobodyInTheUsersPrivateFolder", kUser, 0700, kNobody, true},
        TrustCase{"AnotherUsersLinkInAFolderOnlyRootMayChange", 0, 0755, kOther, true},
        TrustCase{"TheUsersOwnLinkInASharedFolder", 0, 01777, kUser, true},
        TrustCase{"AnotherUsersLinkInTheUsersFolderItsGroupMayWrite", kUser, 0775, kOther, false},
        TrustCase{"AnotherUsersLinkInTheUsersFolderOthersMayWrite", kUser, 0757, kOther, false},
        TrustCase{"AnotherUsersLinkInTheUsersFolderAnAclLetsThemWrite", kUser, 0755, kOther, false,
                  true},
        TrustCase{"AnotherUsersLinkInTheirOwnFolder", kOther, 0755, kOther, false},
        TrustCase{"AnotherUsersLinkInASharedFolder", 0, 01777, kOther, false},
        TrustCase{"NobodysLinkInASharedFolderOutsideAUserNamespace", 0, 01777, kNobody, false},
        TrustCase{"RootsLinkInASharedFolderSeenFromAUserNamespace", 0, 01777, 0, true, false,
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
