#include "app/ActivityLog.h"
#include "app/ErrorLog.h"
#include "platform/FileWriting.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "support/FileRights.h"
#include "support/FullDisk.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::readFile;
using testsupport::writeFile;

// The user who runs the program, and another local user; no such accounts need to exist.
constexpr uid_t kUser = 2001;
constexpr uid_t kOther = 2002;

// While it lives, the kernel guards links in shared sticky folders (1) or follows them
// as any other (0), for the whole machine. Changing it needs root.
class ProtectedSymlinks {
public:
    explicit ProtectedSymlinks(int value) {
        saved_ = read();
        set_ = saved_ >= 0 && write(value) && read() == value;
    }
    ~ProtectedSymlinks() {
        if (saved_ >= 0)
            write(saved_);
    }
    ProtectedSymlinks(const ProtectedSymlinks&) = delete;
    ProtectedSymlinks& operator=(const ProtectedSymlinks&) = delete;
    bool isSet() const { return set_; }

private:
    static constexpr const char* kSetting = "/proc/sys/fs/protected_symlinks";
    static int read() {
        bool ok = false;
        const int value = readFile(QString::fromLatin1(kSetting)).trimmed().toInt(&ok);
        return ok ? value : -1;
    }
    static bool write(int value) {
        QFile file(QString::fromLatin1(kSetting));
        return file.open(QIODevice::WriteOnly) && file.write(QByteArray::number(value)) > 0;
    }
    int saved_ = -1;
    bool set_ = false;
};

// Where the case happens: the user's own files in home/ (the user's alone), and a shared
// folder an administrator keeps (root's, 1777), in which another user has been first.
struct Places {
    QString home;
    QString shared;
    QString day; // the name of today's error log
};

struct SharedCase {
    const char* name;
    // What the other user made in the shared folder, as that user.
    std::function<void(const Places&)> byTheOther;
    // The work folder, under the shared folder.
    QString work;
    // The log's own way leads through another user's link.
    bool logRefused = true;
    // What the user made there, as the user: links of the user's own.
    std::function<void(const Places&)> byTheUser = {};
};

struct SharedParam {
    SharedCase layout;
    int protectedSymlinks;
};

void PrintTo(const SharedParam& p, std::ostream* os) {
    *os << p.layout.name << " with fs.protected_symlinks=" << p.protectedSymlinks;
}

void makeFolder(const QString& path) {
    if (!QDir().mkdir(path) || !QFile::setPermissions(path, QFileDevice::Permissions(0x7777)))
        throw std::runtime_error("cannot make " + path.toStdString());
}

void makeLink(const QString& to, const QString& at) {
    if (!QFile::link(to, at))
        throw std::runtime_error("cannot link " + at.toStdString());
}

// Each file under a folder with its bytes, links with where they lead.
QStringList treeOf(const QString& folder) {
    QStringList tree;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink())
            tree << entry.fileName() + QStringLiteral(" -> ") + entry.symLinkTarget();
        else
            tree << entry.fileName() + u' ' +
                        QString::fromLatin1(readFile(entry.filePath()).toHex());
    }
    return tree;
}

// Every regular file under a folder, however deep, reached through no link.
QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

class SharedFolders : public ::testing::TestWithParam<SharedParam> {
protected:
    QTemporaryDir dir;
    testsupport::FakeClock clock{QDateTime(QDate(2026, 12, 15), QTime(1, 2, 3))};
};

// Another user who made the work folder, its "Error Logs" folder, or links straight in a
// shared folder, leads no read or write of the program's to the user's files, whatever
// the kernel's setting: the log, the settings, the day's error log and the clean-up of
// leftovers all refuse the link, the log saying why, and nothing of the user's files
// comes in to go out again into a file in the shared folder. The user's own links are
// followed.
TEST_P(SharedFolders, AnotherUsersLinksLeadNoReadOrWriteToTheUsersFiles) {
    const SharedParam& p = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: links and folders of other users, and fs.protected_symlinks "
                        "set for the whole machine";
    const ProtectedSymlinks setting(p.protectedSymlinks);
    if (!setting.isSet())
        GTEST_SKIP() << "needs a writable /proc/sys/fs/protected_symlinks: the setting cannot be "
                        "changed here";
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    Places places{dir.path() + QStringLiteral("/home"), dir.path() + QStringLiteral("/shared"), {}};
    ASSERT_EQ(::mkdir(QFile::encodeName(places.home).constData(), 0700), 0);
    ASSERT_EQ(::mkdir(QFile::encodeName(places.shared).constData(), 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(places.shared).constData(), 01777), 0);
    writeFile(places.home + QStringLiteral("/notes.txt"), "keep me\n");
    writeFile(places.home + QStringLiteral("/settings.ini"), "[General]\nPollInt=4321\n");
    // Files of the user's named like leftovers of the program's.
    writeFile(places.home + QStringLiteral("/notes.txt.solmira-tmp-keepme"), "keep me\n");
    writeFile(places.home + QStringLiteral("/settings.ini.solmira-tmp-keepme"), "keep me\n");
    ASSERT_EQ(::chown(QFile::encodeName(places.home).constData(), kUser, kUser), 0);
    for (const QString& file : QDir(places.home).entryList(QDir::Files | QDir::Hidden))
        ASSERT_EQ(::chown(QFile::encodeName(places.home + u'/' + file).constData(), kUser, kUser),
                  0);
    const QString work = places.shared + p.layout.work;
    places.day = QFileInfo(errorLogPath(work, clock.now)).fileName();

    ASSERT_EQ(testsupport::runAsUser(kOther, kOther, {}, [&] { p.layout.byTheOther(places); }), 0);
    if (p.layout.byTheUser) {
        ASSERT_EQ(testsupport::runAsUser(kUser, kUser, {}, [&] { p.layout.byTheUser(places); }), 0);
    }
    const QStringList before = treeOf(places.home);

    const bool followed = bool(p.layout.byTheUser);
    // What start-up and the first minutes of the program write, as the user.
    const int done = testsupport::runAsUser(kUser, kUser, {}, [&] {
        platform::forceDirectories(work);
        platform::removeLeftoverTemporaryFiles(work);
        platform::removeLeftoverTemporaryFiles(errorLogFolder(work));
        for (const char* name : {"solmiro.log", "solmiro.ini"})
            platform::removeLeftoverTemporaryFilesOf(work + QLatin1String(name));
        ActivityLog log;
        log.setWorkDir(work);
        // Nothing of a file another user's link leads to comes in, to go out again with
        // the next write.
        try {
            log.load();
        } catch (const std::exception&) {
        }
        platform::IniFile settings(work + QStringLiteral("solmiro.ini"));
        const int pollInt =
            settings.readInteger(QStringLiteral("General"), QStringLiteral("PollInt"), 300);
        if (log.lines().join(u'\n').contains(QStringLiteral("keep me")) != followed ||
            pollInt != (followed ? 4321 : 300)) {
            std::fprintf(stderr, "read: %s, PollInt %d\n", qPrintable(log.lines().join(u'\n')),
                         pollInt);
            std::_Exit(4);
        }
        log.write(QStringLiteral("a line"));
        const bool refused = log.lines().join(u'\n').contains(
            QStringLiteral("It is reached through a link that another user made"));
        if (refused != p.layout.logRefused) {
            std::fprintf(stderr, "log: %s\n", qPrintable(log.lines().join(u'\n')));
            std::_Exit(3);
        }
        try {
            settings.writeInteger(QStringLiteral("General"), QStringLiteral("PollInt"), 300);
        } catch (const std::exception&) {
        }
        appendErrorLog({work, QStringLiteral("1.0.0.0"), QStringLiteral("Linux")},
                       QStringLiteral("an error"));
    });
    EXPECT_EQ(done, 0);
    if (!followed) {
        EXPECT_EQ(treeOf(places.home), before);
        for (const QString& file : filesUnder(places.shared))
            EXPECT_FALSE(readFile(file).contains("keep me") || readFile(file).contains("4321"))
                << file.toStdString();
        return;
    }
    EXPECT_TRUE(readFile(places.home + QStringLiteral("/notes.txt")).endsWith("a line\r\n"));
    EXPECT_TRUE(readFile(places.home + QStringLiteral("/settings.ini")).contains("PollInt=300"));
}

const std::vector<SharedCase> kLayouts{
    {"AWorkFolderAnotherUserMade",
     [](const Places& at) {
         const QString work = at.shared + QStringLiteral("/Solmira/");
         makeFolder(work);
         makeLink(at.home + QStringLiteral("/notes.txt"), work + QStringLiteral("solmiro.log"));
         makeLink(at.home + QStringLiteral("/settings.ini"), work + QStringLiteral("solmiro.ini"));
         makeFolder(work + QStringLiteral("Error Logs"));
         makeLink(at.home + QStringLiteral("/notes.txt"),
                  work + QStringLiteral("Error Logs/") + at.day);
     },
     QStringLiteral("/Solmira/")},
    {"AnErrorLogsFolderAnotherUserLinked",
     [](const Places& at) {
         const QString work = at.shared + QStringLiteral("/Solmira/");
         makeFolder(work);
         makeLink(at.home, work + QStringLiteral("Error Logs"));
     },
     QStringLiteral("/Solmira/"), false},
    {"AWorkFolderAnotherUserLinked",
     [](const Places& at) { makeLink(at.home, at.shared + QStringLiteral("/Solmira")); },
     QStringLiteral("/Solmira/")},
    {"LinksStraightInTheSharedFolder",
     [](const Places& at) {
         makeLink(at.home + QStringLiteral("/notes.txt"),
                  at.shared + QStringLiteral("/solmiro.log"));
         makeLink(at.home + QStringLiteral("/settings.ini"),
                  at.shared + QStringLiteral("/solmiro.ini"));
     },
     QStringLiteral("/")},
    {"TheUsersOwnLinksInAFolderAnotherUserMade",
     [](const Places& at) { makeFolder(at.shared + QStringLiteral("/Solmira")); },
     QStringLiteral("/Solmira/"), false,
     [](const Places& at) {
         const QString work = at.shared + QStringLiteral("/Solmira/");
         makeLink(at.home + QStringLiteral("/notes.txt"), work + QStringLiteral("solmiro.log"));
         makeLink(at.home + QStringLiteral("/settings.ini"), work + QStringLiteral("solmiro.ini"));
     }},
};

std::vector<SharedParam> sharedParams() {
    std::vector<SharedParam> params;
    for (const SharedCase& layout : kLayouts) {
        for (const int setting : {0, 1})
            params.push_back({layout, setting});
    }
    return params;
}

INSTANTIATE_TEST_SUITE_P(Layouts, SharedFolders, ::testing::ValuesIn(sharedParams()),
                         [](const auto& info) {
                             return std::string(info.param.layout.name) + "ProtectedSymlinks" +
                                    std::to_string(info.param.protectedSymlinks);
                         });

// The group that the user and the other user share, as most systems' "users" group.
constexpr gid_t kUsers = 100;

// How the two users share a group, and the folder of theirs the other user put a link in.
struct SharedGroupCase {
    const char* name;
    // The shared folder, root's, of this group and with these permissions.
    gid_t folderGroup;
    mode_t folderMode;
    // The shared group is both users' own (primary) group, or one both are members of.
    bool primaryGroup;
};

void PrintTo(const SharedGroupCase& c, std::ostream* os) {
    *os << c.name;
}

class SharedGroup : public ::testing::TestWithParam<SharedGroupCase> {};

// A user who shares a group with the user is another user all the same: a link that user
// made in a folder both may write, owned by their common group, leads neither a save of
// the settings nor a line of the log to the user's own files. The save fails, the log
// says why, and the user's files stay as they were.
TEST_P(SharedGroup, ALinkAnotherMemberMadeLeadsNoWriteToTheUsersFiles) {
    const SharedGroupCase& c = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: links and folders of another member of the user's group";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString home = dir.path() + QStringLiteral("/home");
    const QString work = dir.path() + QStringLiteral("/shared/");
    ASSERT_EQ(::mkdir(QFile::encodeName(home).constData(), 0700), 0);
    ASSERT_EQ(::mkdir(QFile::encodeName(work).constData(), 0), 0);
    ASSERT_EQ(::chown(QFile::encodeName(work).constData(), 0, c.folderGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(work).constData(), c.folderMode), 0);
    writeFile(home + QStringLiteral("/settings.ini"), "[General]\r\nPollInt=60\r\n");
    writeFile(home + QStringLiteral("/notes.txt"), "keep me\r\n");
    for (const QString& name :
         {QString(), QStringLiteral("/settings.ini"), QStringLiteral("/notes.txt")})
        ASSERT_EQ(::chown(QFile::encodeName(home + name).constData(), kUser, kUser), 0);
    const auto as = [&c](uid_t user, const std::function<void()>& body) {
        return c.primaryGroup ? testsupport::runAsUser(user, kUsers, {}, body)
                              : testsupport::runAsUser(user, user, {kUsers}, body);
    };

    const int linked = as(kOther, [&] {
        makeLink(home + QStringLiteral("/settings.ini"), work + QStringLiteral("solmiro.ini"));
        makeLink(home + QStringLiteral("/notes.txt"), work + QStringLiteral("solmiro.log"));
    });
    ASSERT_EQ(linked, 0);
    struct stat link {};
    ASSERT_EQ(::lstat(QFile::encodeName(work + QStringLiteral("solmiro.ini")).constData(), &link),
              0);
    ASSERT_EQ(link.st_gid, kUsers) << "the link belongs to the group the two users share";
    const QStringList before = treeOf(home);

    // How the user's writes ended, as the exit code of the process that made them.
    constexpr int kRefused = 0, kSaved = 3, kNotLogged = 4;
    const int done = as(kUser, [&] {
        platform::IniFile settings(work + QStringLiteral("solmiro.ini"));
        try {
            settings.writeInteger(QStringLiteral("General"), QStringLiteral("PollInt"), 300);
            std::_Exit(kSaved);
        } catch (const std::exception&) {
        }
        ActivityLog log;
        log.setWorkDir(work);
        log.write(QStringLiteral("a line"));
        if (!log.lines().join(u'\n').contains(
                QStringLiteral("It is reached through a link that another user made")))
            std::_Exit(kNotLogged);
    });
    EXPECT_EQ(done, kRefused);
    EXPECT_EQ(treeOf(home), before);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, SharedGroup,
    ::testing::Values(
        // A folder of the group's, whose new entries take its group.
        SharedGroupCase{"AFolderOfTheirCommonPrimaryGroup", kUsers, 02775, true},
        SharedGroupCase{"AFolderOfAGroupBothAreMembersOf", kUsers, 02775, false},
        // The link takes the group of the user who made it.
        SharedGroupCase{"AFolderEveryoneMayWrite", 0, 0777, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
