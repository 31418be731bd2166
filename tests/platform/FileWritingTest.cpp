#include "platform/FileWriting.h"

#include "platform/Error.h"
#include "support/FifoWatchdog.h"
#include "support/FileRights.h"
#include "support/FolderFlushes.h"
#include "support/FullDisk.h"
#include "support/PrivateMount.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::readFile;
using testsupport::writeFile;

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

bool throwsError(const std::function<void()>& body) {
    try {
        body();
    } catch (const platform::Error&) {
        return true;
    }
    return false;
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

TEST(FileWriting, ReplacingKeepsPermissionsAndLeavesNoTemporaryFiles) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    writeFile(path, "old\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    platform::replaceFileAtomically(path, "new\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(readFile(path), QByteArray("new\r\n"));
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("f.txt")});
}

// A new file gets the permissions the user's umask leaves, and replacing it leaves the
// umask itself as it was.
TEST(FileWriting, ANewFileFollowsTheUmask) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.txt"));
    const mode_t saved = ::umask(027);
    platform::replaceFileAtomically(path, "new\r\n");
    const mode_t after = ::umask(saved);
    EXPECT_EQ(after, mode_t(027));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Everything under a folder as lstat sees it, with the bytes of each regular file: a
// failed write must leave all of it as it was, and add no file.
QStringList treeOf(const QString& folder) {
    QStringList tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        QString entry = QStringLiteral("%1 mode %2 inode %3 mtime %4.%5")
                            .arg(path)
                            .arg(st.st_mode, 0, 8)
                            .arg(st.st_ino)
                            .arg(st.st_mtim.tv_sec)
                            .arg(st.st_mtim.tv_nsec);
        if (S_ISREG(st.st_mode))
            entry += QStringLiteral(" bytes ") + QString::fromLatin1(readFile(path).toHex());
        else if (S_ISLNK(st.st_mode))
            entry += QStringLiteral(" -> ") + QFile::symLinkTarget(path);
        tree << entry;
    }
    tree.sort();
    return tree;
}

void chmodPath(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// A replace that cannot go ahead throws and leaves the target, its folder and every file
// in it as they were: no temporary file stays behind, and a file the user may not write
// is not replaced although its folder would allow it.
TEST(FileWriting, AReplaceThatCannotGoAheadLeavesEverythingAsItWas) {
    enum class Attempt { AsAUser, OnAFullDisk, WithAWatchdog, WhileAReaderHoldsThePipe, AsItIs };
    const auto throws = [](const QString& path, Attempt how) {
        const QByteArray content(1 << 20, 'n');
        const auto replace = [&] {
            platform::replaceFileAtomically(path, content);
        };
        switch (how) {
        case Attempt::AsAUser: {
            const testsupport::WithoutFileRightsOverride asAUser;
            return throwsError(replace);
        }
        case Attempt::OnAFullDisk:
            return testsupport::runInChildProcess([&] {
                       const testsupport::FileSizeLimit full(4096);
                       replace();
                   }) == 1;
        case Attempt::WithAWatchdog: {
            const testsupport::FifoWatchdog watchdog({path});
            return throwsError(replace) && !watchdog.fired();
        }
        case Attempt::WhileAReaderHoldsThePipe: {
            // With a reader at the other end, a pipe opens for writing at once: only
            // what the open found tells it from a file.
            const int reader =
                ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            const bool refused = reader >= 0 && throwsError(replace) && throwsError([&] {
                                     platform::appendToFile(path, 0, "appended\r\n");
                                 });
            ::close(reader);
            return refused;
        }
        case Attempt::AsItIs:
            break;
        }
        return throwsError(replace);
    };
    // Each case makes its obstacle under the folder and names the file to replace.
    const struct {
        const char* name;
        std::function<QString(const QString& dir)> arrange;
        Attempt how;
    } cases[] = {
        {"a new file in a folder that may not be written",
         [](const QString& dir) {
             QDir().mkpath(dir + QStringLiteral("/locked"));
             writeFile(dir + QStringLiteral("/locked/other.txt"), "keep me\r\n");
             chmodPath(dir + QStringLiteral("/locked"), 0500);
             return dir + QStringLiteral("/locked/f.txt");
         },
         Attempt::AsAUser},
        {"the file may not be written",
         [](const QString& dir) {
             writeFile(dir + QStringLiteral("/f.txt"), "keep me\r\n");
             chmodPath(dir + QStringLiteral("/f.txt"), 0444);
             return dir + QStringLiteral("/f.txt");
         },
         Attempt::AsAUser},
        {"a link to a file that may not be written",
         [](const QString& dir) {
             QDir().mkpath(dir + QStringLiteral("/dotfiles"));
             writeFile(dir + QStringLiteral("/dotfiles/f.txt"), "keep me\r\n");
             chmodPath(dir + QStringLiteral("/dotfiles/f.txt"), 0444);
             QFile::link(QStringLiteral("dotfiles/f.txt"), dir + QStringLiteral("/f.txt"));
             return dir + QStringLiteral("/f.txt");
         },
         Attempt::AsAUser},
        {"the disk fills up while the temporary file is written",
         [](const QString& dir) {
             writeFile(dir + QStringLiteral("/f.txt"), "keep me\r\n");
             return dir + QStringLiteral("/f.txt");
         },
         Attempt::OnAFullDisk},
        {"a named pipe stands under the name",
         [](const QString& dir) {
             testsupport::makeFifo(dir + QStringLiteral("/f.txt"));
             return dir + QStringLiteral("/f.txt");
         },
         Attempt::WithAWatchdog},
        {"a named pipe that a reader holds open stands under the name",
         [](const QString& dir) {
             testsupport::makeFifo(dir + QStringLiteral("/f.txt"));
             return dir + QStringLiteral("/f.txt");
         },
         Attempt::WhileAReaderHoldsThePipe},
        {"a folder stands under the name",
         [](const QString& dir) {
             QDir().mkpath(dir + QStringLiteral("/f.txt/inside"));
             return dir + QStringLiteral("/f.txt");
         },
         Attempt::AsItIs},
        {"a link that leads round in a circle",
         [](const QString& dir) {
             QFile::link(QStringLiteral("b"), dir + QStringLiteral("/a"));
             QFile::link(QStringLiteral("a"), dir + QStringLiteral("/b"));
             return dir + QStringLiteral("/a");
         },
         Attempt::AsItIs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = c.arrange(dir.path());
        const QStringList before = treeOf(dir.path());
        EXPECT_TRUE(throws(path, c.how));
        EXPECT_EQ(treeOf(dir.path()), before);
        ::chmod(QFile::encodeName(dir.path() + QStringLiteral("/locked")).constData(), 0700);
    }
}

// A process that dies while it writes the temporary file (here: it outgrows its file
// size limit) leaves the target as it was and a temporary file named after it.
TEST(FileWriting, ACrashDuringAReplaceLeavesTheOldFileAndItsOwnTemporaryFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("solmiro.log"));
    writeFile(path, "old\r\n");
    const auto writeUntilTheLimitKills = [&] {
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
        platform::replaceFileAtomically(path, QByteArray(1 << 20, 'n'));
        std::_Exit(0);
    };
    EXPECT_EXIT(writeUntilTheLimitKills(), ::testing::KilledBySignal(SIGXFSZ), "");
    EXPECT_EQ(readFile(path), QByteArray("old\r\n"));
    const QStringList files = filesIn(dir.path());
    ASSERT_EQ(files.size(), 2) << files.join(u' ').toStdString();
    EXPECT_TRUE(files[1].startsWith(QStringLiteral("solmiro.log.solmira-tmp-")));
    EXPECT_TRUE(platform::isTemporaryFileName(files[1]));
    platform::removeLeftoverTemporaryFiles(dir.path());
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("solmiro.log")});
}

struct NameCase {
    const char* name;
    bool temporary;
};

class TemporaryFileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(TemporaryFileNames, OnlyTheProgramsOwnPatternCounts) {
    EXPECT_EQ(platform::isTemporaryFileName(QString::fromUtf8(GetParam().name)),
              GetParam().temporary);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TemporaryFileNames,
    ::testing::Values(NameCase{"solmiro.log.solmira-tmp-aZ09xY", true},
                      NameCase{"solmiro.ini.solmira-tmp-000000", true},
                      NameCase{"2016-05-04.txt.solmira-tmp-Qq1Ww2", true},
                      NameCase{".solmira-tmp-aZ09xY", false},             // no target
                      NameCase{"solmiro.log.solmira-tmp-aZ09x", false},   // five
                      NameCase{"solmiro.log.solmira-tmp-aZ09xYz", false}, // seven
                      NameCase{"solmiro.log.solmira-tmp-aZ09x-", false},  // not a letter
                      NameCase{"solmiro.log.solmira-tmp-aZ09x\xC3\xA9", false},
                      NameCase{"solmiro.log.aZ09xY", false}, // older temporaries
                      NameCase{"solmiro.log.tmp", false}, NameCase{"solmiro.log", false}));

TEST(FileWriting, LeftoverTemporaryFilesAreRemovedAndNothingElse) {
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    const QStringList kept{QStringLiteral("notes.txt"), QStringLiteral("solmiro.log"),
                           QStringLiteral("solmiro.log.bak"),
                           QStringLiteral("solmiro.log.solmira-tmp-short")};
    for (const QString& name : kept)
        writeFile(folder + name, "keep");
    writeFile(folder + QStringLiteral("solmiro.log.solmira-tmp-Ab12Cd"), "partial");
    writeFile(folder + QStringLiteral("solmiro.ini.solmira-tmp-Zz9Yy8"), "");
    // Names like ours that a replace never makes: a folder and a link.
    QDir().mkpath(folder + QStringLiteral("dir.solmira-tmp-aaaaaa"));
    QFile::link(folder + QStringLiteral("notes.txt"),
                folder + QStringLiteral("ln.solmira-tmp-bbbbbb"));
    // A subfolder is not looked into.
    QDir().mkpath(folder + QStringLiteral("sub"));
    writeFile(folder + QStringLiteral("sub/x.solmira-tmp-cccccc"), "");

    platform::removeLeftoverTemporaryFiles(folder);
    EXPECT_EQ(
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name),
        (QStringList{QStringLiteral("dir.solmira-tmp-aaaaaa"),
                     QStringLiteral("ln.solmira-tmp-bbbbbb"), QStringLiteral("notes.txt"),
                     QStringLiteral("solmiro.log"), QStringLiteral("solmiro.log.bak"),
                     QStringLiteral("solmiro.log.solmira-tmp-short"), QStringLiteral("sub")}));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("sub/x.solmira-tmp-cccccc")));
    EXPECT_EQ(readFile(folder + QStringLiteral("notes.txt")), QByteArray("keep"));
}

TEST(FileWriting, AnAppendOnlyGoesToTheFileLeftAsExpected) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.log"));
    writeFile(path, "one\r\n");
    EXPECT_TRUE(platform::appendToFile(path, 5, "two\r\n"));
    EXPECT_EQ(readFile(path), QByteArray("one\r\ntwo\r\n"));
    // Another size than expected: someone else changed the file.
    EXPECT_FALSE(platform::appendToFile(path, 5, "three\r\n"));
    EXPECT_EQ(readFile(path), QByteArray("one\r\ntwo\r\n"));
    EXPECT_FALSE(platform::appendToFile(dir.filePath(QStringLiteral("none.log")), 0, "x"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.log"))));
}

// An append to a file the user may not write, or to something that is no file, fails at
// its open and writes nothing; one the disk cuts short takes its bytes back.
TEST(FileWriting, AnAppendThatCannotGoAheadThrowsAndLeavesTheFileAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.log"));
    writeFile(path, "one\r\n");
    chmodPath(path, 0444);
    {
        const testsupport::WithoutFileRightsOverride asAUser;
        EXPECT_THROW(platform::appendToFile(path, 5, "two\r\n"), platform::Error);
    }
    chmodPath(path, 0644);
    EXPECT_EQ(testsupport::runInChildProcess([&] {
                  const testsupport::FileSizeLimit full(8);
                  platform::appendToFile(path, 5, "two\r\n");
              }),
              1);
    EXPECT_EQ(readFile(path), QByteArray("one\r\n"));

    const QString fifo = dir.filePath(QStringLiteral("fifo.log"));
    ASSERT_TRUE(testsupport::makeFifo(fifo));
    const testsupport::FifoWatchdog watchdog({fifo});
    EXPECT_THROW(platform::appendToFile(fifo, 0, "two\r\n"), platform::Error);
    EXPECT_FALSE(watchdog.fired());
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"f.log", "fifo.log"}));
}

// Where a replace of work/solmiro.ini goes when the name leads elsewhere. Each layout is
// made under the test's folder: the links (name, then what it points to; "@" stands for
// the test's folder) and the file they end at. That file's folder is the one written,
// where start-up cleans its leftovers, and the one flushed after the rename; none at all
// when the kernel refuses the way.
struct LinkLayout {
    const char* name = "";
    std::vector<std::pair<QString, QString>> links = {};
    QString target = {}; // empty: the kernel refuses to follow the links
    bool targetExists = true;
    // Leftovers named like ours that are not beside the target: they stay.
    QStringList strangers = {};
    // shared/ is a file system mounted nosymfollow, as a shared folder may be.
    bool sharedWithoutLinks = false;
};

void PrintTo(const LinkLayout& layout, std::ostream* os) {
    *os << layout.name;
}

class FileWritingLinks : public ::testing::TestWithParam<LinkLayout> {};

TEST_P(FileWritingLinks, TheFileTheKernelReachesIsWrittenCleanedBesideAndFlushed) {
    const LinkLayout& layout = GetParam();
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    for (const char* folder : {"work", "dotfiles", "links", "real/solar/current",
                               "real/solar/archive", "archive", "home"}) {
        bool isLink = false;
        for (const auto& link : layout.links)
            isLink = isLink || link.first == QLatin1String(folder);
        if (!isLink)
            QDir(root).mkpath(QLatin1String(folder));
    }
    std::optional<testsupport::PrivateMount> shared;
    if (layout.sharedWithoutLinks) {
        shared.emplace(root + QStringLiteral("shared"), "size=64k", MS_NOSYMFOLLOW);
        if (!shared->mounted())
            GTEST_SKIP() << "no nosymfollow mount: " << shared->why().toStdString();
    }
    // What the links of the refused layout aim at, standing for a file of the user's.
    writeFile(root + QStringLiteral("home/.bashrc"), "keep me\r\n");
    const QString target = root + layout.target;
    if (!layout.target.isEmpty() && layout.targetExists) {
        writeFile(target, "old\r\n");
        chmodPath(target, 0640);
    }
    for (const auto& [name, to] : layout.links)
        ASSERT_TRUE(QFile::link(QString(to).replace(u'@', dir.path()), root + name))
            << name.toStdString();
    // Everything but the target and the folder it is renamed in stays as it was: the
    // links stay links, and nothing is added anywhere else.
    const auto allButTheTarget = [&] {
        QStringList tree = treeOf(dir.path());
        if (!layout.target.isEmpty())
            tree.removeIf([&](const QString& entry) {
                return entry.startsWith(target + u' ') ||
                       entry.startsWith(QFileInfo(target).path() + u' ');
            });
        return tree;
    };
    const QStringList before = allButTheTarget();
    const QString name = root + QStringLiteral("work/solmiro.ini");

    const mode_t savedMask = ::umask(022);
    const testsupport::FolderFlushes flushes;
    QString failure;
    try {
        platform::replaceFileAtomically(name, "new\r\n");
    } catch (const platform::Error& e) {
        failure = e.message();
    }
    ::umask(savedMask);
    if (layout.target.isEmpty()) {
        EXPECT_TRUE(failure.contains(QString::fromLocal8Bit(std::strerror(ELOOP))))
            << failure.toStdString();
        EXPECT_EQ(allButTheTarget(), before);
        EXPECT_EQ(flushes.count(), 0);
    } else {
        EXPECT_EQ(failure, QString());
        EXPECT_EQ(readFile(target), QByteArray("new\r\n"));
        EXPECT_EQ(modeOf(target), layout.targetExists ? 0640u : 0644u);
        EXPECT_EQ(allButTheTarget(), before);
        const QString folder = QFileInfo(target).path();
        EXPECT_EQ(filesIn(folder), QStringList{QFileInfo(target).fileName()});
        EXPECT_TRUE(flushes.includes(folder));
        EXPECT_EQ(flushes.count(), 1);
    }

    // What a crash in the middle of such a replace would have left, and names like it
    // elsewhere.
    QStringList strangers = layout.strangers;
    strangers << QStringLiteral("home/.bashrc.solmira-tmp-cccccc");
    for (const QString& stranger : std::as_const(strangers))
        writeFile(root + stranger, "not ours");
    const QString leftover = target + QStringLiteral(".solmira-tmp-aaaaaa");
    if (!layout.target.isEmpty())
        writeFile(leftover, "partial");
    platform::removeLeftoverTemporaryFilesOf(name);
    EXPECT_FALSE(QFile::exists(leftover));
    for (const QString& stranger : std::as_const(strangers))
        EXPECT_TRUE(QFile::exists(root + stranger)) << stranger.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, FileWritingLinks,
    ::testing::Values(
        LinkLayout{.name = "Absolute",
                   .links = {{"work/solmiro.ini", "@/dotfiles/solmiro.ini"}},
                   .target = "dotfiles/solmiro.ini"},
        LinkLayout{.name = "Relative",
                   .links = {{"work/solmiro.ini", "../dotfiles/solmiro.ini"}},
                   .target = "dotfiles/solmiro.ini"},
        LinkLayout{.name = "AChainThroughAnotherFolder",
                   .links = {{"work/solmiro.ini", "../links/solmiro.ini"},
                             {"links/solmiro.ini", "../dotfiles/solmiro.ini"}},
                   .target = "dotfiles/solmiro.ini",
                   .strangers = {"links/solmiro.ini.solmira-tmp-bbbbbb"}},
        // The work folder is itself a link: ".." is taken from where it leads, not from
        // the name as text.
        LinkLayout{.name = "DotDotUnderALinkedFolder",
                   .links = {{"work", "real/solar/current"},
                             {"real/solar/current/solmiro.ini", "../archive/solmiro.ini"}},
                   .target = "real/solar/archive/solmiro.ini",
                   .strangers = {"archive/solmiro.ini.solmira-tmp-bbbbbb"}},
        LinkLayout{.name = "PointingNowhereYet",
                   .links = {{"work/solmiro.ini", "../dotfiles/solmiro.ini"}},
                   .target = "dotfiles/solmiro.ini",
                   .targetExists = false},
        // Another user has made the link in the shared folder lead to the user's own file.
        LinkLayout{.name = "RefusedByTheKernel",
                   .links = {{"work/solmiro.ini", "../shared/solar.ini"},
                             {"shared/solar.ini", "@/home/.bashrc"}},
                   .sharedWithoutLinks = true}),
    [](const auto& info) { return std::string(info.param.name); });

// A file the user may write, in a folder the user may not (one an administrator owns),
// takes no temporary file beside it: it is rewritten in place, also through a link from
// a folder the user may write.
TEST(FileWriting, AFileThatMayBeWrittenInAFolderThatMayNotIsRewrittenInPlace) {
    for (const bool throughALink : {false, true}) {
        SCOPED_TRACE(throughALink ? "through a link" : "by its name");
        QTemporaryDir dir;
        const QString locked = dir.filePath(QStringLiteral("locked"));
        const QString file = locked + QStringLiteral("/f.ini");
        QDir().mkpath(locked);
        writeFile(file, "a longer old content\r\n");
        QString name = file;
        if (throughALink) {
            name = dir.filePath(QStringLiteral("f.ini"));
            ASSERT_TRUE(QFile::link(QStringLiteral("locked/f.ini"), name));
        }
        chmodPath(locked, 0500);
        struct stat was {};
        ::stat(QFile::encodeName(file).constData(), &was);
        {
            const testsupport::WithoutFileRightsOverride asAUser;
            if (QFile(locked + QStringLiteral("/probe")).open(QIODevice::WriteOnly))
                GTEST_SKIP() << "the folder can still be written";
            // Shorter, then longer than what is there.
            platform::replaceFileAtomically(name, "new\r\n");
            EXPECT_EQ(readFile(file), QByteArray("new\r\n"));
            platform::replaceFileAtomically(name, "newer and much longer\r\n");
        }
        EXPECT_EQ(readFile(file), QByteArray("newer and much longer\r\n"));
        struct stat is {};
        ::stat(QFile::encodeName(file).constData(), &is);
        EXPECT_EQ(is.st_ino, was.st_ino);
        EXPECT_EQ(is.st_mode, was.st_mode);
        EXPECT_EQ(filesIn(locked), QStringList{QStringLiteral("f.ini")});
        chmodPath(locked, 0700);
    }
}

// A file that may only be appended to (chattr +a) takes appends, and no replace: neither
// a new file under its name nor a rewrite.
TEST(FileWriting, AnAppendOnlyFileTakesAppendsAndNoReplace) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.log"));
    writeFile(path, "one\r\n");
    const testsupport::AppendOnly appendOnly(path);
    if (!appendOnly.isSet())
        GTEST_SKIP() << "the file cannot be made append-only here";
    const QStringList before = treeOf(dir.path());
    EXPECT_TRUE(throwsError([&] { platform::replaceFileAtomically(path, "new\r\n"); }));
    EXPECT_EQ(treeOf(dir.path()), before);
    EXPECT_TRUE(platform::appendToFile(path, 5, "two\r\n"));
    EXPECT_EQ(readFile(path), QByteArray("one\r\ntwo\r\n"));
}

// Replaces of a file that a link points to leave their temporary files beside that file,
// in a folder that is not the program's: only names made from that file's own name go.
TEST(FileWriting, LeftoversOfALinkedFileAreRemovedBesideItAndNothingElse) {
    QTemporaryDir dir;
    const QString work = dir.filePath(QStringLiteral("work/"));
    const QString dotfiles = dir.filePath(QStringLiteral("dotfiles/"));
    QDir().mkpath(work);
    QDir().mkpath(dotfiles);
    writeFile(dotfiles + QStringLiteral("solmira.conf"), "x");
    ASSERT_TRUE(QFile::link(QStringLiteral("../dotfiles/solmira.conf"),
                            work + QStringLiteral("solmiro.ini")));
    const QStringList kept{QStringLiteral("solmira.conf"),
                           QStringLiteral("other.conf.solmira-tmp-Ab12Cd"),
                           QStringLiteral("solmiro.ini.solmira-tmp-Ab12Cd"),
                           QStringLiteral("solmira.conf.solmira-tmp-short"),
                           QStringLiteral("solmira.conf.solmira-tmp-Ab12Cd7")};
    for (const QString& name : kept.mid(1))
        writeFile(dotfiles + name, "keep");
    writeFile(dotfiles + QStringLiteral("solmira.conf.solmira-tmp-Zz9Yy8"), "partial");
    QFile::link(dotfiles + QStringLiteral("solmira.conf"),
                dotfiles + QStringLiteral("solmira.conf.solmira-tmp-linked"));

    platform::removeLeftoverTemporaryFilesOf(work + QStringLiteral("solmiro.ini"));
    QStringList expected = kept + QStringList{QStringLiteral("solmira.conf.solmira-tmp-linked")};
    expected.sort();
    EXPECT_EQ(QDir(dotfiles).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                           QDir::NoDotAndDotDot,
                                       QDir::Name),
              expected);
    // A missing file, or a circle of links, has nothing to clean.
    platform::removeLeftoverTemporaryFilesOf(work + QStringLiteral("none.ini"));
    QFile::link(QStringLiteral("b"), work + QStringLiteral("a"));
    QFile::link(QStringLiteral("a"), work + QStringLiteral("b"));
    platform::removeLeftoverTemporaryFilesOf(work + QStringLiteral("a"));
}

} // namespace
