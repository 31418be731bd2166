#include "platform/FileWriting.h"

#include "platform/Error.h"
#include "support/FifoWatchdog.h"
#include "support/FileCalls.h"
#include "support/FileRights.h"
#include "support/FullDisk.h"
#include "support/PrivateMount.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// The new file was flushed before it took the name, and the folder that holds the name
// after: a power cut at any moment leaves the old file or the whole new one.
::testing::AssertionResult isDurableReplace(const testsupport::FileCalls& calls,
                                            const QString& path) {
    using Kind = testsupport::FileCalls::Kind;
    const int flushed = calls.indexOf(Kind::FileFlush, path);
    const int renamed = calls.indexOf(Kind::Rename, path);
    const int folder = calls.indexOf(Kind::FolderFlush, QFileInfo(path).path());
    if (flushed >= 0 && renamed > flushed && folder > renamed)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "file flushed at " << flushed << ", renamed at "
                                         << renamed << ", folder flushed at " << folder;
}

// The file was rewritten where it is, and flushed: no new file took its name.
::testing::AssertionResult isFlushedInPlace(const testsupport::FileCalls& calls,
                                            const QString& path) {
    using Kind = testsupport::FileCalls::Kind;
    if (calls.indexOf(Kind::FileFlush, path) >= 0 && calls.indexOf(Kind::Rename, path) < 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "flushed at " << calls.indexOf(Kind::FileFlush, path)
                                         << ", renamed at " << calls.indexOf(Kind::Rename, path);
}

void chmodPath(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// A replace that cannot go ahead throws and leaves the target, its folder and every file
// in it as they were: no temporary file stays behind, and a file the user may not write
// is not replaced although its folder would allow it.
TEST(FileWriting, AReplaceThatCannotGoAheadLeavesEverythingAsItWas) {
    enum class Attempt {
        AsAUser,
        OnAFullDisk,
        OnAFullDiskWithoutRoomTakenAhead,
        WithAWatchdog,
        WhileAReaderHoldsThePipe,
        AsItIs
    };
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
            return throwsError(replace);
        case Attempt::OnAFullDiskWithoutRoomTakenAhead: {
            testsupport::FileCalls calls;
            calls.setFallocateUnsupported(true);
            return throwsError(replace);
        }
        case Attempt::WithAWatchdog: {
            const testsupport::FifoWatchdog watchdog({path});
            return throwsError(replace) && !watchdog.fired();
        }
        case Attempt::WhileAReaderHoldsThePipe: {
            // With a reader at the other end, a pipe opens for writing at once: only
            // what the open found tells it from a file.
            const int reader =
                ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            const bool refused = reader >= 0 && throwsError(replace) &&
                                 !platform::appendToFile(path, {"appended\r\n"}).error.isEmpty();
            ::close(reader);
            return refused;
        }
        case Attempt::AsItIs:
            break;
        }
        return throwsError(replace);
    };
    // Each case makes its obstacle under the folder and names the file to replace. The
    // cases of a full disk make it on a small disk of their own, with 16 KiB left: room
    // neither for the temporary file nor for the file's own growth.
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
        // The temporary file is cut short by the disk, not refused its room.
        {"the disk fills up while the temporary file is written, with no room taken ahead",
         [](const QString& dir) {
             writeFile(dir + QStringLiteral("/f.txt"), "keep me\r\n");
             return dir + QStringLiteral("/f.txt");
         },
         Attempt::OnAFullDiskWithoutRoomTakenAhead},
        // The temporary file is beside the file the link leads to (whose folder is the
        // test's, and so not looked at but for what it holds), and goes from there.
        {"the disk fills up while the temporary file of a linked file is written",
         [](const QString& dir) {
             QDir().mkpath(dir + QStringLiteral("/work"));
             writeFile(dir + QStringLiteral("/f.txt"), "keep me\r\n");
             QFile::link(QStringLiteral("../f.txt"), dir + QStringLiteral("/work/f.txt"));
             return dir + QStringLiteral("/work/f.txt");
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
        QString root = dir.path();
        std::optional<testsupport::PrivateMount> disk;
        const bool full =
            c.how == Attempt::OnAFullDisk || c.how == Attempt::OnAFullDiskWithoutRoomTakenAhead;
        if (full) {
            root += QStringLiteral("/disk");
            disk.emplace(root, "size=256k");
            if (!disk->mounted()) {
                std::printf("skipped: %s: %s\n", c.name,
                            qPrintable(disk->skipReason("a small disk of the test's own")));
                continue;
            }
        }
        const QString path = c.arrange(root);
        if (full)
            testsupport::fillDisk(root, 16 * 1024);
        const QStringList before = treeOf(root);
        EXPECT_TRUE(throws(path, c.how));
        EXPECT_EQ(treeOf(root), before);
        ::chmod(QFile::encodeName(root + QStringLiteral("/locked")).constData(), 0700);
    }
}

// A disk with no inode left takes no temporary file, and a disk with less room than a
// second copy of the file no whole one; neither is a reason to lose a save that fits: the
// file is rewritten in place, and no temporary file stays.
TEST(FileWriting, AReplaceOnADiskWithoutRoomForACopyGoesInPlace) {
    QTemporaryDir dir;
    const QString disk = dir.filePath(QStringLiteral("disk"));
    const testsupport::PrivateMount mount(disk, "size=1m,nr_inodes=16");
    if (!mount.mounted())
        GTEST_SKIP() << mount.skipReason("a small disk of the test's own").toStdString();
    const QString path = disk + QStringLiteral("/f.ini");
    writeFile(path, "old\r\n");
    int files = 0;
    for (;; ++files) {
        const QByteArray name = QFile::encodeName(disk + QStringLiteral("/inode%1").arg(files));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            ASSERT_EQ(errno, ENOSPC) << std::strerror(errno);
            break;
        }
        ::close(fd);
        ASSERT_LT(files, 100) << "the disk has more inodes than it was given";
    }
    struct stat was {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &was), 0);
    const QStringList before = filesIn(disk);
    platform::replaceFileAtomically(path, "new\r\n");
    EXPECT_EQ(readFile(path), "new\r\n");
    EXPECT_EQ(filesIn(disk), before);
    // Room for the file's own growth, but not for a second copy, with and without room
    // taken ahead.
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "room taken ahead" : "no room taken ahead");
        for (const QString& file : filesIn(disk)) {
            if (file != QStringLiteral("f.ini"))
                QFile::remove(disk + u'/' + file);
        }
        writeFile(path, QByteArray(600 * 1024, 'o'));
        testsupport::fillDisk(disk, 300 * 1024);
        testsupport::FileCalls calls;
        calls.setFallocateUnsupported(!ahead);
        const QByteArray content(700 * 1024, 'n');
        platform::replaceFileAtomically(path, content);
        EXPECT_EQ(readFile(path), content);
        struct stat is {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &is), 0);
        EXPECT_EQ(is.st_ino, was.st_ino);
        const QStringList after = filesIn(disk);
        EXPECT_FALSE(std::any_of(after.cbegin(), after.cend(), platform::isTemporaryFileName));
    }
}

// A process that dies while it writes the temporary file leaves the target as it was and a
// temporary file named after it.
TEST(FileWriting, ACrashDuringAReplaceLeavesTheOldFileAndItsOwnTemporaryFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("solmiro.log"));
    writeFile(path, "old\r\n");
    const auto dieWhileWriting = [&] {
        testsupport::FileCalls calls;
        calls.endProcessAfterWriting(4096);
        platform::replaceFileAtomically(path, QByteArray(1 << 20, 'n'));
        std::_Exit(0);
    };
    EXPECT_EXIT(dieWhileWriting(), ::testing::KilledBySignal(SIGKILL), "");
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

// In a folder two users may write (a group's, or anyone's), another user's temporary file
// is that user's replace, perhaps under way: the clean-up, here or beside a linked file,
// removes only the user's own.
TEST(FileWriting, AnotherUsersLeftoversStay) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: files owned by other users";
    constexpr uid_t kUser = 2001;
    constexpr uid_t kOther = 2002;
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString shared = dir.path() + QStringLiteral("/shared/");
    const QString kept = dir.path() + QStringLiteral("/kept/");
    for (const QString& folder : {shared, kept}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    }
    writeFile(kept + QStringLiteral("solmiro.log"), "log\r\n");
    ASSERT_TRUE(
        QFile::link(kept + QStringLiteral("solmiro.log"), shared + QStringLiteral("solmiro.log")));
    const auto make = [](const QString& path, uid_t owner) {
        writeFile(path, "partial");
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0);
    };
    for (const QString& folder : {shared, kept}) {
        make(folder + QStringLiteral("solmiro.log.solmira-tmp-Us3r01"), kUser);
        make(folder + QStringLiteral("solmiro.log.solmira-tmp-0th3r2"), kOther);
    }
    ASSERT_EQ(::lchown(QFile::encodeName(shared + QStringLiteral("solmiro.log")).constData(), kUser,
                       kUser),
              0);
    ASSERT_EQ(testsupport::runAsUser(kUser, kUser, {},
                                     [&] {
                                         platform::removeLeftoverTemporaryFiles(shared);
                                         platform::removeLeftoverTemporaryFilesOf(
                                             shared + QStringLiteral("solmiro.log"));
                                     }),
              0);
    for (const QString& folder : {shared, kept}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("solmiro.log.solmira-tmp-Us3r01")));
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("solmiro.log.solmira-tmp-0th3r2")));
    }
}

// A joint as a text log's: "M" (a mark) into an empty file, a line end after a last line
// without one.
QByteArray testJoint(QByteArrayView end, qint64 size) {
    if (size == 0)
        return "M";
    return size > 0 && !end.endsWith('\n') ? "\r\n" : "";
}

struct AppendTarget {
    const char* name;
    std::optional<QByteArray> file; // none: nothing under the name
    QByteArray after;               // the file after "two" and "three" are appended
};

void PrintTo(const AppendTarget& target, std::ostream* os) {
    *os << target.name;
}

class FileWritingAppends : public ::testing::TestWithParam<AppendTarget> {};

// Records go to whatever file the name holds, whatever another program made of it, after
// the joint that file needs; a name with nothing under it takes none and gets no file.
TEST_P(FileWritingAppends, GoToWhateverFileTheNameHoldsAfterTheJointItNeeds) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.log"));
    if (GetParam().file)
        writeFile(path, *GetParam().file);
    const platform::AppendResult result =
        platform::appendToFile(path, {"two\r\n", "three\r\n"}, testJoint);
    EXPECT_EQ(result.fileFound, GetParam().file.has_value());
    EXPECT_EQ(result.appended, GetParam().file ? 2 : 0);
    EXPECT_EQ(result.error.isEmpty(), GetParam().file.has_value()) << result.error.toStdString();
    EXPECT_EQ(QFile::exists(path), GetParam().file.has_value());
    EXPECT_EQ(readFile(path), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileWritingAppends,
    ::testing::Values(AppendTarget{"EndsInCrLf", QByteArray("one\r\n"), "one\r\ntwo\r\nthree\r\n"},
                      AppendTarget{"EndsInLf", QByteArray("one\n"), "one\ntwo\r\nthree\r\n"},
                      AppendTarget{"EndsWithoutALineEnd", QByteArray("one"),
                                   "one\r\ntwo\r\nthree\r\n"},
                      AppendTarget{"Empty", QByteArray(""), "Mtwo\r\nthree\r\n"},
                      AppendTarget{"Missing", std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

const QList<QByteArray> kThreeRecords{"aaaa\r\n", "bbbb\r\n", "cccc\r\n"};

struct TornAppend {
    const char* name;
    qint64 limit;    // the file may grow to this size
    bool appendOnly; // and may not be cut back
    qsizetype appended;
    QByteArray after; // the file after the failed append
    // Before it: another program's last line, without its line end, so that the append
    // starts with a joint; or a file that ends in one and needs none.
    QByteArray file = "one";
    QList<QByteArray> records = kThreeRecords;
};

void PrintTo(const TornAppend& torn, std::ostream* os) {
    *os << torn.name;
}

class FileWritingTornAppends : public ::testing::TestWithParam<TornAppend> {};

// A disk that fills up part way through an append keeps the whole records that went in,
// in every chunk of the append up to the torn one, and takes back a torn last one, so
// that the file ends in a whole line; a file that may not be cut back keeps the torn
// part, and the next append stands on a line of its own. The count tells exactly which
// records are in: the next append of the others gives every record once.
TEST_P(FileWritingTornAppends, KeepTheWholeRecordsAndNoTornOneWhereTheFileMayBeCut) {
    const TornAppend& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.log"));
    writeFile(path, c.file);
    std::optional<testsupport::AppendOnly> appendOnly;
    if (c.appendOnly) {
        appendOnly.emplace(path);
        if (!appendOnly->isSet())
            GTEST_SKIP() << appendOnly->skipReason("an append-only file").toStdString();
    }
    platform::AppendResult result;
    {
        const testsupport::FileSizeLimit full(rlim_t(c.limit));
        result = platform::appendToFile(path, c.records, testJoint);
    }
    EXPECT_TRUE(result.fileFound);
    EXPECT_EQ(result.appended, c.appended);
    EXPECT_TRUE(result.error.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << result.error.toStdString();
    EXPECT_EQ(readFile(path), c.after);

    // The records that did not go in go with the next append.
    const QList<QByteArray> rest = c.records.mid(result.appended);
    EXPECT_EQ(platform::appendToFile(path, rest, testJoint).appended, rest.size());
    EXPECT_EQ(readFile(path), c.after + testJoint(c.after.right(4), c.after.size()) + rest.join());
}

// Records of 100 bytes: twenty fill an append's chunk of 2 KiB, joint and all.
QList<QByteArray> hundredByteRecords() {
    QList<QByteArray> records;
    for (int i = 0; i < 60; ++i)
        records << QByteArray("record " + QByteArray::number(i)).leftJustified(98, '.') + "\r\n";
    return records;
}

std::vector<TornAppend> tornAppends() {
    const QList<QByteArray> many = hundredByteRecords();
    const auto first = [&many](qsizetype count) {
        return many.first(count).join();
    };
    const qint64 joined = 5; // "one" and its joint
    return {
        {"InsideTheJoint", 4, false, 0, "one"},
        {"AtTheEndOfTheJoint", 5, false, 0, "one\r\n"},
        {"InsideTheFirstRecord", 8, false, 0, "one\r\n"},
        {"AtTheEndOfTheFirstRecord", 11, false, 1, "one\r\naaaa\r\n"},
        {"AfterTwoRecordsAndAHalf", 18, false, 2, "one\r\naaaa\r\nbbbb\r\n"},
        {"WithoutAJointInsideTheFirstRecord", 8, false, 0, "one\r\n", "one\r\n"},
        {"WithoutAJointAtTheEndOfTheFirstRecord", 11, false, 1, "one\r\naaaa\r\n", "one\r\n"},
        {"WithoutAJointAfterTwoRecordsAndAHalf", 20, false, 2, "one\r\naaaa\r\nbbbb\r\n",
         "one\r\n"},
        {"InsideALaterChunk", joined + 4550, false, 45, "one\r\n" + first(45), "one", many},
        {"AtALinesEndInsideALaterChunk", joined + 4500, false, 45, "one\r\n" + first(45), "one",
         many},
        {"AtTheEndOfAChunk", joined + 4000, false, 40, "one\r\n" + first(40), "one", many},
        {"WithoutAJointInsideALaterChunk", joined + 4550, false, 45, "one\r\n" + first(45),
         "one\r\n", many},
        {"WithoutAJointAtTheEndOfAChunk", joined + 4000, false, 40, "one\r\n" + first(40),
         "one\r\n", many},
        {"InsideTheJointOfAnAppendOnlyFile", 4, true, 0, "one\r"},
        {"AfterTwoRecordsAndAHalfOfAnAppendOnlyFile", 18, true, 2, "one\r\naaaa\r\nbbbb\r\nc"},
        {"InsideALaterChunkOfAnAppendOnlyFile", joined + 4550, true, 45,
         "one\r\n" + first(45) + many[45].first(50), "one", many},
    };
}

INSTANTIATE_TEST_SUITE_P(Limits, FileWritingTornAppends, ::testing::ValuesIn(tornAppends()),
                         [](const auto& info) { return std::string(info.param.name); });

// A record longer than an append's chunk goes in a write of its own, whole and in its
// place among the others; a disk that fills up inside it takes it back whole. Each append
// runs in a child process, so that one that never ends fails the test (after a minute)
// rather than holding it.
TEST(FileWriting, ARecordLongerThanAChunkIsAppendedWhole) {
    const QByteArray longRecord = QByteArray(5000, 'L') + "\r\n";
    const struct {
        const char* name;
        QByteArray file;
        QList<QByteArray> records;
        qint64 room; // how much the file may grow; -1: as much as it takes
        qsizetype appended;
    } cases[] = {
        {"alone", "one\r\n", {longRecord}, -1, 1},
        {"after a joint", "one", {longRecord}, -1, 1},
        {"between short records", "one\r\n", {"two\r\n", longRecord, "three\r\n"}, -1, 3},
        {"two in a row", "one\r\n", {longRecord, longRecord, "three\r\n"}, -1, 3},
        {"torn by a full disk", "one\r\n", {"two\r\n", longRecord, "three\r\n"}, 3000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.log"));
        writeFile(path, c.file);
        // The child's exit code is 10 and the count of records appended.
        const int exit = testsupport::runInChildProcess([&] {
            std::optional<testsupport::FileSizeLimit> full;
            if (c.room >= 0)
                full.emplace(rlim_t(c.file.size() + c.room));
            std::_Exit(int(10 + platform::appendToFile(path, c.records, testJoint).appended));
        });
        ASSERT_NE(exit, -1) << "the append did not end within a minute";
        EXPECT_EQ(exit, 10 + c.appended);
        const QByteArray expected =
            c.file + testJoint(c.file.right(4), c.file.size()) + c.records.first(c.appended).join();
        const QByteArray after = readFile(path);
        EXPECT_TRUE(after == expected) << after.size() << " bytes, not " << expected.size();
    }
}

// An append to a file the user may not write, or to something that is no file, fails at
// its open and writes nothing.
TEST(FileWriting, AnAppendThatCannotGoAheadFailsAndLeavesTheFileAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.log"));
    writeFile(path, "one\r\n");
    chmodPath(path, 0444);
    {
        const testsupport::WithoutFileRightsOverride asAUser;
        const platform::AppendResult result = platform::appendToFile(path, {"two\r\n"});
        EXPECT_TRUE(result.fileFound);
        EXPECT_EQ(result.appended, 0);
        EXPECT_TRUE(result.error.contains(QString::fromLocal8Bit(std::strerror(EACCES))))
            << result.error.toStdString();
    }
    EXPECT_EQ(readFile(path), QByteArray("one\r\n"));

    const QString fifo = dir.filePath(QStringLiteral("fifo.log"));
    ASSERT_TRUE(testsupport::makeFifo(fifo));
    const testsupport::FifoWatchdog watchdog({fifo});
    const platform::AppendResult result = platform::appendToFile(fifo, {"two\r\n"});
    EXPECT_TRUE(result.fileFound);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_FALSE(watchdog.fired());
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"f.log", "fifo.log"}));
}

// A disk that is full costs an append one small write, however many records wait.
TEST(FileWriting, AnAppendToAFullDiskHandsTheKernelOneSmallWrite) {
    QTemporaryDir dir;
    const QString disk = dir.filePath(QStringLiteral("disk"));
    const testsupport::PrivateMount mount(disk, "size=64k");
    if (!mount.mounted())
        GTEST_SKIP() << mount.skipReason("a small disk of the test's own").toStdString();
    const QString path = disk + QStringLiteral("/f.log");
    // A whole page: the file's last page has no room left in it either.
    const QByteArray old = QByteArray(4094, 'o') + "\r\n";
    writeFile(path, old);
    testsupport::fillDisk(disk);
    const QList<QByteArray> records(1000, QByteArray(99, 'x') + '\n');
    const testsupport::FileCalls calls;
    const platform::AppendResult result = platform::appendToFile(path, records);
    EXPECT_EQ(result.appended, 0);
    EXPECT_TRUE(result.error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << result.error.toStdString();
    EXPECT_LE(calls.bytesHandedToWrite(), 4096);
    EXPECT_EQ(readFile(path), old);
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
            GTEST_SKIP() << shared->skipReason("a nosymfollow mount").toStdString();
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
    const testsupport::FileCalls calls;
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
        EXPECT_TRUE(calls.calls().empty());
    } else {
        EXPECT_EQ(failure, QString());
        EXPECT_EQ(readFile(target), QByteArray("new\r\n"));
        EXPECT_EQ(modeOf(target), layout.targetExists ? 0640u : 0644u);
        EXPECT_EQ(allButTheTarget(), before);
        const QString folder = QFileInfo(target).path();
        EXPECT_EQ(filesIn(folder), QStringList{QFileInfo(target).fileName()});
        EXPECT_TRUE(isDurableReplace(calls, target));
        EXPECT_EQ(calls.folderFlushes(), 1);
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

// The extended attributes of a file (its ACL among them), name and value.
QStringList attributesOf(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    QByteArray list(64 * 1024, '\0');
    const ssize_t size = ::listxattr(name.constData(), list.data(), size_t(list.size()));
    QStringList attributes;
    for (const QByteArray& attribute : list.left(qMax<ssize_t>(size, 0)).split('\0')) {
        if (attribute.isEmpty())
            continue;
        QByteArray value(64 * 1024, '\0');
        const ssize_t length =
            ::getxattr(name.constData(), attribute.constData(), value.data(), size_t(value.size()));
        attributes << QString::fromLatin1(attribute + '=' + value.left(length).toHex());
    }
    attributes.sort();
    return attributes;
}

// An access ACL as the kernel keeps it (system.posix_acl_access): entries of tag,
// permissions and id after the version.
QByteArray acl(std::initializer_list<std::tuple<quint16, quint16, quint32>> entries) {
    QByteArray bytes;
    const auto put = [&bytes](auto value) {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    put(quint32(2));
    for (const auto& [tag, permissions, id] : entries) {
        put(tag);
        put(permissions);
        put(id);
    }
    return bytes;
}

constexpr quint16 kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
constexpr quint32 kNoId = 0xFFFFFFFF;
constexpr quint32 kDaemon = 1;

bool setAttribute(const QString& path, const char* name, const QByteArray& value) {
    return ::setxattr(QFile::encodeName(path).constData(), name, value.constData(),
                      size_t(value.size()), 0) == 0;
}

// Owner, group, permissions and inode of a file: what a rewrite in place keeps.
struct Identity {
    ino_t inode = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    nlink_t links = 0;
    bool operator==(const Identity&) const = default;
};

void PrintTo(const Identity& id, std::ostream* os) {
    *os << "inode " << id.inode << ", mode " << std::oct << id.mode << std::dec << ", owner "
        << id.owner << ':' << id.group << ", " << id.links << " links";
}

Identity identityOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return {st.st_ino, st.st_mode & 07777, st.st_uid, st.st_gid, st.st_nlink};
}

void chownPath(const QString& path, uid_t owner, gid_t group) {
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, group), 0) << path.toStdString();
}

// Users and groups of the shared-folder cases; no such accounts need to exist.
constexpr uid_t kOwner = 2001;
constexpr uid_t kOtherMember = 2002;
constexpr gid_t kSharedGroup = 3000;

// What a case made stand in the way of a replace, under the test's folder.
struct Arranged {
    QString name;                   // what is replaced
    QString file;                   // the file it leads to
    std::shared_ptr<void> obstacle; // keeps the obstacle in place (a mount, an inode flag)
    QString skip;                   // why the obstacle cannot be made here
};

// A case only root can arrange, naming what it needs.
Arranged needsRoot(const char* what) {
    return {{}, {}, nullptr, QStringLiteral("needs root: ") + QString::fromUtf8(what)};
}

enum class Who { Root, AUser, TheOtherMember, TheOwner };

// Replaces the file as that user; false when the replace failed.
bool replaceAs(Who who, const QString& name, const QByteArray& content) {
    const auto replace = [&] {
        platform::replaceFileAtomically(name, content);
    };
    switch (who) {
    case Who::Root:
        return !throwsError(replace);
    case Who::AUser: {
        const testsupport::WithoutFileRightsOverride asAUser;
        return !throwsError(replace);
    }
    case Who::TheOtherMember:
        return testsupport::runAsUser(kOtherMember, kOtherMember, {kSharedGroup}, replace) == 0;
    case Who::TheOwner:
        return testsupport::runAsUser(kOwner, kOwner, {kSharedGroup}, replace) == 0;
    }
    return false;
}

// A folder root:3000 that the group may write, holding a file 2001:3000 that the owner
// and the group may read and write: a settings file a group of users shares.
Arranged sharedFile(const QString& dir) {
    if (::geteuid() != 0)
        return needsRoot("files of other users sharing a group");
    chmodPath(dir, 0755); // the users must reach into the test's folder
    const QString shared = dir + QStringLiteral("/shared");
    QDir().mkpath(shared);
    chownPath(shared, 0, kSharedGroup);
    chmodPath(shared, 0775);
    const QString file = shared + QStringLiteral("/f.ini");
    writeFile(file, "a longer old content\r\n");
    chownPath(file, kOwner, kSharedGroup);
    chmodPath(file, 0660);
    return {file, file, nullptr, {}};
}

struct InPlaceCase {
    const char* name;
    std::function<Arranged(const QString& dir)> arrange;
    Who who = Who::Root;
    // No temporary file may be made at all: it could not be removed again.
    bool noTemporaryFile = false;
};

void PrintTo(const InPlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class FileWritingInPlace : public ::testing::TestWithParam<InPlaceCase> {};

// Where a replace through a temporary file cannot be made, or would change the file for
// others, the file is rewritten in place: the same file, with its owner, group and
// permissions, takes the new content, shorter or longer, and is flushed; nothing new is
// left in its folder.
TEST_P(FileWritingInPlace, TheSameFileTakesTheNewContent) {
    const InPlaceCase& c = GetParam();
    QTemporaryDir dir;
    const Arranged arranged = c.arrange(dir.path());
    if (!arranged.skip.isEmpty())
        GTEST_SKIP() << arranged.skip.toStdString();
    const QString folder = QFileInfo(arranged.file).path();
    const Identity was = identityOf(arranged.file);
    const QStringList attributes = attributesOf(arranged.file);
    const QStringList before = filesIn(folder);
    testsupport::TemporaryFilesMade made(folder);
    ASSERT_TRUE(made.watching());
    {
        const testsupport::FileCalls calls;
        ASSERT_TRUE(replaceAs(c.who, arranged.name, "new\r\n"));
        EXPECT_EQ(readFile(arranged.file), QByteArray("new\r\n"));
        if (c.who == Who::Root || c.who == Who::AUser) { // the calls of this process
            EXPECT_TRUE(isFlushedInPlace(calls, arranged.file));
        }
    }
    ASSERT_TRUE(replaceAs(c.who, arranged.name, "newer and much longer\r\n"));
    EXPECT_EQ(readFile(arranged.file), QByteArray("newer and much longer\r\n"));
    EXPECT_EQ(identityOf(arranged.file), was);
    EXPECT_EQ(attributesOf(arranged.file), attributes);
    EXPECT_EQ(filesIn(folder), before);
    if (c.noTemporaryFile) {
        EXPECT_EQ(made.count(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, FileWritingInPlace,
    ::testing::Values(
        // One an administrator keeps.
        InPlaceCase{"AFolderTheUserMayNotWrite",
                    [](const QString& dir) {
                        const QString file = dir + QStringLiteral("/locked/f.ini");
                        QDir().mkpath(dir + QStringLiteral("/locked"));
                        writeFile(file, "a longer old content\r\n");
                        chmodPath(dir + QStringLiteral("/locked"), 0500);
                        return Arranged{file, file, nullptr, {}};
                    },
                    Who::AUser},
        InPlaceCase{"ThroughALinkFromAFolderTheUserMayWrite",
                    [](const QString& dir) {
                        const QString file = dir + QStringLiteral("/locked/f.ini");
                        QDir().mkpath(dir + QStringLiteral("/locked"));
                        writeFile(file, "a longer old content\r\n");
                        QFile::link(QStringLiteral("locked/f.ini"), dir + QStringLiteral("/f.ini"));
                        chmodPath(dir + QStringLiteral("/locked"), 0500);
                        return Arranged{dir + QStringLiteral("/f.ini"), file, nullptr, {}};
                    },
                    Who::AUser},
        InPlaceCase{"AnImmutableFolder",
                    [](const QString& dir) {
                        const QString file = dir + QStringLiteral("/f.ini");
                        writeFile(file, "a longer old content\r\n");
                        auto flag = std::make_shared<testsupport::Immutable>(dir);
                        return Arranged{file, file, flag,
                                        flag->isSet() ? QString()
                                                      : flag->skipReason("an immutable folder")};
                    },
                    Who::Root, true},
        InPlaceCase{"AnAppendOnlyFolder",
                    [](const QString& dir) {
                        const QString file = dir + QStringLiteral("/f.ini");
                        writeFile(file, "a longer old content\r\n");
                        auto flag = std::make_shared<testsupport::AppendOnly>(dir);
                        return Arranged{file, file, flag,
                                        flag->isSet() ? QString()
                                                      : flag->skipReason("an append-only folder")};
                    },
                    Who::Root, true},
        // One the user may add to but not list, as a drop folder is: it is open only to
        // pass through, and its flags must still be seen.
        InPlaceCase{"AnAppendOnlyFolderTheUserMayNotList",
                    [](const QString& dir) {
                        const QString folder = dir + QStringLiteral("/drop");
                        const QString file = folder + QStringLiteral("/f.ini");
                        QDir().mkpath(folder);
                        writeFile(file, "a longer old content\r\n");
                        chmodPath(folder, 0300);
                        auto flag = std::make_shared<testsupport::AppendOnly>(folder);
                        return Arranged{file, file, flag,
                                        flag->isSet() ? QString()
                                                      : flag->skipReason("an append-only folder")};
                    },
                    Who::AUser, true},
        // A shared folder such as /tmp, holding a file of another user's, in a folder of a
        // third user's.
        InPlaceCase{"AnotherUsersFileInAStickyFolder",
                    [](const QString& dir) {
                        if (::geteuid() != 0)
                            return needsRoot("another user's file in a sticky folder");
                        const QString file = dir + QStringLiteral("/f.ini");
                        writeFile(file, "a longer old content\r\n");
                        chmodPath(file, 0666);
                        chownPath(file, kOwner, kSharedGroup);
                        chownPath(dir, kOtherMember, kOtherMember);
                        chmodPath(dir, 01777);
                        return Arranged{file, file, nullptr, {}};
                    },
                    Who::Root, true},
        // As a container is given a file of its host's.
        InPlaceCase{
            "AFileMountedOverTheName",
            [](const QString& dir) {
                const QString file = dir + QStringLiteral("/work/f.ini");
                QDir().mkpath(dir + QStringLiteral("/work"));
                writeFile(file, "");
                writeFile(dir + QStringLiteral("/host.ini"), "a longer old content\r\n");
                auto mount = std::make_shared<testsupport::PrivateMount>(
                    file, testsupport::PrivateMount::BindOf{dir + QStringLiteral("/host.ini")});
                return Arranged{file, file, mount, mount->skipReason("a file mounted in place")};
            }},
        // A rename would leave the other name with the old content.
        InPlaceCase{"AFileWithAnotherName",
                    [](const QString& dir) {
                        const QString file = dir + QStringLiteral("/f.ini");
                        writeFile(file, "a longer old content\r\n");
                        ::link(QFile::encodeName(file).constData(),
                               QFile::encodeName(dir + QStringLiteral("/also.ini")).constData());
                        return Arranged{file, dir + QStringLiteral("/also.ini"), nullptr, {}};
                    },
                    Who::Root, true},
        // The temporary file could not be given the owner: the file would be taken from
        // its owner.
        InPlaceCase{"ASharedFileAnotherMemberOfItsGroupSaves", sharedFile, Who::TheOtherMember},
        // The user's own file, in the user's own folder, carries an attribute that only an
        // administrator may give a file (a security label): the temporary file cannot
        // take it, and a save must not drop it.
        InPlaceCase{"AnAttributeTheUserMayNotGive",
                    [](const QString& dir) {
                        if (::geteuid() != 0)
                            return needsRoot("a file with an attribute only root may give");
                        chmodPath(dir, 0755);
                        const QString folder = dir + QStringLiteral("/own");
                        const QString file = folder + QStringLiteral("/f.ini");
                        QDir().mkpath(folder);
                        chownPath(folder, kOwner, kOwner);
                        writeFile(file, "a longer old content\r\n");
                        chownPath(file, kOwner, kOwner);
                        const bool set =
                            setAttribute(file, "security.solmira", "given by the administrator");
                        return Arranged{file, file, nullptr,
                                        set ? QString()
                                            : QStringLiteral("no security attribute here")};
                    },
                    Who::TheOwner}),
    [](const auto& info) { return std::string(info.param.name); });

struct KeptCase {
    const char* name;
    std::function<Arranged(const QString& dir)> arrange;
    Who who = Who::Root;
};

void PrintTo(const KeptCase& c, std::ostream* os) {
    *os << c.name;
}

class FileWritingKeeps : public ::testing::TestWithParam<KeptCase> {};

// A replace through a temporary file gives the new file what the old one had: owner,
// group, permissions, ACL and extended attributes, no more and no fewer, so that a save
// neither widens nor narrows who may use it.
TEST_P(FileWritingKeeps, OwnerGroupPermissionsAndAttributes) {
    const KeptCase& c = GetParam();
    QTemporaryDir dir;
    const Arranged arranged = c.arrange(dir.path());
    if (!arranged.skip.isEmpty())
        GTEST_SKIP() << arranged.skip.toStdString();
    const Identity was = identityOf(arranged.file);
    const QStringList attributes = attributesOf(arranged.file);
    ASSERT_TRUE(replaceAs(c.who, arranged.name, "new\r\n"));
    EXPECT_EQ(readFile(arranged.file), QByteArray("new\r\n"));
    Identity is = identityOf(arranged.file);
    EXPECT_NE(is.inode, was.inode); // a new file took the name
    is.inode = was.inode;
    EXPECT_EQ(is, was);
    EXPECT_EQ(attributesOf(arranged.file), attributes);
    EXPECT_EQ(filesIn(QFileInfo(arranged.file).path()),
              QStringList{QFileInfo(arranged.file).fileName()});
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileWritingKeeps,
    ::testing::Values(
        KeptCase{"ASharedFileItsOwnerSaves", sharedFile, Who::TheOwner},
        // The named user keeps access, and the owning group gains none: the
        // permissions' group bits are the ACL's mask.
        KeptCase{"AnAclAndAnAttribute",
                 [](const QString& dir) {
                     const QString file = dir + QStringLiteral("/f.ini");
                     writeFile(file, "old\r\n");
                     const bool set =
                         setAttribute(file, "system.posix_acl_access",
                                      acl({{kUserObj, 6, kNoId},
                                           {kUser, 6, kDaemon},
                                           {kGroupObj, 4, kNoId},
                                           {kMask, 6, kNoId},
                                           {kOther, 0, kNoId}})) &&
                         setAttribute(file, "user.origin", "kept by the administrator");
                     chmodPath(file, 0640);
                     return Arranged{file, file, nullptr,
                                     set ? QString() : QStringLiteral("no ACL here")};
                 }},
        // The folder's default ACL would give the new file an ACL the old one lacks.
        KeptCase{"NoAclInAFolderThatGivesOne",
                 [](const QString& dir) {
                     const QString file = dir + QStringLiteral("/f.ini");
                     writeFile(file, "old\r\n");
                     chmodPath(file, 0600);
                     const bool set = setAttribute(dir, "system.posix_acl_default",
                                                   acl({{kUserObj, 7, kNoId},
                                                        {kUser, 7, kDaemon},
                                                        {kGroupObj, 5, kNoId},
                                                        {kMask, 7, kNoId},
                                                        {kOther, 5, kNoId}}));
                     return Arranged{file, file, nullptr,
                                     set ? QString() : QStringLiteral("no default ACL here")};
                 }},
        // The user's own file in a shared sticky folder such as /tmp, which
        // is another user's: the user may put a new file in its place.
        KeptCase{"TheUsersOwnFileInAStickyFolder",
                 [](const QString& dir) {
                     if (::geteuid() != 0)
                         return needsRoot(
                             "a sticky folder of another user's, holding the user's file");
                     chmodPath(dir, 0755);
                     const QString shared = dir + QStringLiteral("/tmp");
                     const QString file = shared + QStringLiteral("/f.ini");
                     QDir().mkpath(shared);
                     chownPath(shared, kOtherMember, kOtherMember);
                     chmodPath(shared, 01777);
                     writeFile(file, "old\r\n");
                     chownPath(file, kOwner, kOwner);
                     chmodPath(file, 0640);
                     return Arranged{file, file, nullptr, {}};
                 },
                 Who::TheOwner}),
    [](const auto& info) { return std::string(info.param.name); });

// A rewrite in place that makes the file longer, on a disk without room for it, leaves
// the old file whole, whether or not the file system can take room ahead, and where it
// cannot, also where it tells of room it does not have: the part beyond the old end is
// written first, and cut back. With room it goes through.
TEST(FileWriting, ARewriteInPlaceOnAFullDiskLeavesTheOldFileWhole) {
    enum class Disk { TakesRoomAhead, TakesNoRoomAhead, TellsOfRoomItLacks };
    for (const Disk kind :
         {Disk::TakesRoomAhead, Disk::TakesNoRoomAhead, Disk::TellsOfRoomItLacks}) {
        SCOPED_TRACE(int(kind));
        QTemporaryDir dir;
        const QString disk = dir.filePath(QStringLiteral("disk"));
        const testsupport::PrivateMount mount(disk, "size=256k");
        if (!mount.mounted())
            GTEST_SKIP() << mount.skipReason("a small disk of the test's own").toStdString();
        const QString locked = disk + QStringLiteral("/locked");
        QDir().mkpath(locked);
        const QString file = locked + QStringLiteral("/f.ini");
        QByteArray old;
        for (int i = 0; i < 2000; ++i)
            old += "Key" + QByteArray::number(i) + "=old\r\n";
        writeFile(file, old);
        chmodPath(locked, 0500);
        const QString filler = testsupport::fillDisk(disk, 16 * 1024);
        const QByteArray longer = QByteArray(64 * 1024, 'n');
        const QStringList before = treeOf(locked);
        testsupport::FileCalls calls;
        calls.setFallocateUnsupported(kind != Disk::TakesRoomAhead);
        if (kind == Disk::TellsOfRoomItLacks)
            calls.setReportedRoom(1 << 30);
        {
            const testsupport::WithoutFileRightsOverride asAUser;
            EXPECT_TRUE(throwsError([&] { platform::replaceFileAtomically(file, longer); }));
            EXPECT_EQ(readFile(file), old);
            // Refused its room, or told there is none, the rewrite does not touch the file
            // at all.
            if (kind != Disk::TellsOfRoomItLacks) {
                EXPECT_EQ(calls.bytesHandedToWrite(), 0);
                EXPECT_EQ(treeOf(locked), before);
            }
            QFile::remove(filler);
            platform::replaceFileAtomically(file, longer);
        }
        EXPECT_EQ(readFile(file), longer);
        chmodPath(locked, 0700);
    }
}

void giveAnotherName(const QString& path, const QString& other) {
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
}

// A file system that writes every overwritten block anew (copy on write, as btrfs does)
// needs room for the whole new content to rewrite a file in place, however little it
// grows: without that room the rewrite is not begun, and the file stays as it was.
TEST(FileWriting, ARewriteInPlaceOnACopyOnWriteDiskIsBegunOnlyWithRoomForAllOfIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.ini"));
    const QByteArray old(100 * 1024, 'o');
    const QByteArray content(88 * 1024, 'n'); // whole blocks, as the disk tells its room
    for (const qint64 room : {content.size() - 4096, qint64(content.size())}) {
        SCOPED_TRACE(room);
        writeFile(path, old);
        // Another name makes the replace go in place.
        const QString other = dir.filePath(QStringLiteral("other name"));
        QFile::remove(other);
        giveAnotherName(path, other);
        testsupport::FileCalls calls;
        calls.setReportedRoom(room, true);
        const bool fits = room >= content.size();
        QString failure;
        try {
            platform::replaceFileAtomically(path, content);
        } catch (const platform::Error& e) {
            failure = e.message();
        }
        EXPECT_EQ(failure.isEmpty(), fits) << failure.toStdString();
        EXPECT_EQ(readFile(other), fits ? content : old);
        if (!fits) {
            EXPECT_TRUE(failure.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))));
            EXPECT_EQ(calls.bytesHandedToWrite(), 0);
        }
    }
}

// How a replace keeps part of the file as it stands: the head before it grows or
// shrinks, so the kept part moves towards the end or the start of the file, by more or
// less than the blocks it is copied in, through a temporary file or in place, where the
// file system can take room ahead or not.
struct KeptPart {
    const char* name;
    qsizetype head;
    qint64 keptFrom;
    bool inPlace = false;
    bool fallocate = true;
};

void PrintTo(const KeptPart& c, std::ostream* os) {
    *os << c.name;
}

class FileWritingKeptParts : public ::testing::TestWithParam<KeptPart> {};

TEST_P(FileWritingKeptParts, LandWhereTheContentSaysWholeAndInOrder) {
    const KeptPart& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    QByteArray old;
    for (int i = 0; old.size() < 300 * 1024; ++i)
        old += QByteArray::number(i).rightJustified(9, '0') + '\n';
    writeFile(path, old);
    if (c.inPlace) { // a file with another name is rewritten in place
        giveAnotherName(path, dir.filePath(QStringLiteral("also.txt")));
    }
    const ino_t inode = identityOf(path).inode;
    testsupport::FileCalls calls;
    calls.setFallocateUnsupported(!c.fallocate);
    platform::replaceFileAtomically(path, [&](const platform::FoundFile& file) {
        EXPECT_GE(file.fd, 0);
        EXPECT_EQ(file.size, old.size());
        EXPECT_FALSE(file.made);
        return platform::FileContent{QByteArray(c.head, 'H'), c.keptFrom, old.size(), "tail\n"};
    });
    EXPECT_EQ(readFile(path), QByteArray(c.head, 'H') + old.mid(c.keptFrom) + "tail\n");
    EXPECT_EQ(identityOf(path).inode == inode, c.inPlace);
}

INSTANTIATE_TEST_SUITE_P(Moves, FileWritingKeptParts,
                         ::testing::Values(KeptPart{"TowardsTheEnd", 100 * 1000, 10},
                                           KeptPart{"TowardsTheStart", 10, 100 * 1000},
                                           KeptPart{"NowhereInPlace", 4000, 4000, true},
                                           KeptPart{"TowardsTheEndInPlace", 100 * 1000, 10, true},
                                           KeptPart{"ALittleTowardsTheEndInPlace", 30, 10, true},
                                           KeptPart{"TowardsTheStartInPlace", 10, 100 * 1000, true},
                                           KeptPart{"ALittleTowardsTheStartInPlace", 10, 30, true},
                                           KeptPart{"TowardsTheEndInPlaceWithoutRoomAhead",
                                                    100 * 1000, 10, true, false},
                                           KeptPart{"TowardsTheStartInPlaceWithoutRoomAhead", 10,
                                                    100 * 1000, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Content that the file-size limit (ulimit -f) cannot take is refused before the file is
// touched, through a temporary file or in place: the kernel lets room be taken ahead
// beyond the limit, and a rewrite in place would stop part way, the file torn.
TEST(FileWriting, ContentBeyondTheFileSizeLimitIsRefusedAndTheFileStaysWhole) {
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "through a temporary file");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.log"));
        const QByteArray old = QByteArray(64 * 1024, 'o');
        writeFile(path, old);
        if (inPlace) {
            giveAnotherName(path, dir.filePath(QStringLiteral("also.log")));
        }
        const QStringList before = filesIn(dir.path());
        QString failure;
        {
            const testsupport::FileSizeLimit limit(48 * 1024);
            try {
                platform::replaceFileAtomically(path, QByteArray(56 * 1024, 'n'));
            } catch (const platform::Error& e) {
                failure = e.message();
            }
        }
        EXPECT_TRUE(failure.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
            << failure.toStdString();
        EXPECT_EQ(readFile(path), old);
        EXPECT_EQ(filesIn(dir.path()), before);
    }
}

// The file-size limit is held against the new content, whatever size the old file has:
// content up to the limit is written, and content beyond it is refused before a byte of
// it is handed to the kernel, an old file (under the limit) whole and no empty file left
// where there was none. Through a temporary file, also where the file system cannot take
// room ahead (nothing then stops the temporary file at the limit but the check), and in
// place (in a folder the user may not write), where a write stopped at the limit would
// tear the file.
struct SizeLimitCase {
    const char* name;
    enum class Route { TemporaryFile, TemporaryFileWithoutRoomAhead, InPlace } route;
    bool oldFile; // an old file stands under the name, smaller than the limit
    qsizetype content;
};

void PrintTo(const SizeLimitCase& c, std::ostream* os) {
    *os << c.name;
}

class FileWritingSizeLimit : public ::testing::TestWithParam<SizeLimitCase> {
protected:
    static constexpr rlim_t kLimit = 48 * 1024;
    // The file holds these bytes; told briefly where it does not, since they are many.
    static ::testing::AssertionResult holds(const QString& path, const QByteArray& expected) {
        const QByteArray bytes = readFile(path);
        if (bytes == expected)
            return ::testing::AssertionSuccess();
        qsizetype same = 0;
        while (same < qMin(bytes.size(), expected.size()) && bytes[same] == expected[same])
            ++same;
        return ::testing::AssertionFailure()
               << "the file holds " << bytes.size() << " bytes, " << bytes.count('n')
               << " of them new content, against " << expected.size()
               << " expected; they differ from byte " << same;
    }
};

TEST_P(FileWritingSizeLimit, IsHeldAgainstTheNewContent) {
    using Route = SizeLimitCase::Route;
    const SizeLimitCase& c = GetParam();
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("work"));
    const QString path = folder + QStringLiteral("/f.log");
    QDir().mkpath(folder);
    const QByteArray old = c.oldFile ? QByteArray(40 * 1024, 'o') : QByteArray();
    if (c.oldFile) {
        writeFile(path, old);
    }
    if (c.route == Route::InPlace) {
        chmodPath(folder, 0500);
    }
    const QStringList before = filesIn(folder);
    const QByteArray content(c.content, 'n');
    // How the replace ended, as the exit code of the child process that made it: the
    // limit is the process's own.
    constexpr int kWritten = 0, kRefusedBeforeWriting = 3, kRefusedAfterWriting = 4,
                  kRefusedOtherwise = 5;
    const int outcome = testsupport::runInChildProcess([&] {
        std::optional<testsupport::WithoutFileRightsOverride> asAUser;
        if (c.route == Route::InPlace)
            asAUser.emplace();
        testsupport::FileCalls calls;
        calls.setFallocateUnsupported(c.route == Route::TemporaryFileWithoutRoomAhead);
        const testsupport::FileSizeLimit limit(kLimit);
        try {
            platform::replaceFileAtomically(path, content);
        } catch (const platform::Error& e) {
            if (!e.message().contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
                std::_Exit(kRefusedOtherwise);
            std::_Exit(calls.bytesHandedToWrite() == 0 ? kRefusedBeforeWriting
                                                       : kRefusedAfterWriting);
        }
    });
    chmodPath(folder, 0700);
    if (qsizetype(kLimit) >= c.content) {
        EXPECT_EQ(outcome, kWritten);
        EXPECT_TRUE(holds(path, content));
        return;
    }
    EXPECT_EQ(outcome, kRefusedBeforeWriting);
    EXPECT_TRUE(holds(path, old));
    EXPECT_EQ(filesIn(folder), before);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, FileWritingSizeLimit,
    ::testing::Values(
        SizeLimitCase{"BeyondThroughATemporaryFile", SizeLimitCase::Route::TemporaryFile, true,
                      56 * 1024},
        SizeLimitCase{"AtThroughATemporaryFile", SizeLimitCase::Route::TemporaryFile, true,
                      48 * 1024},
        SizeLimitCase{"BeyondThroughATemporaryFileWithoutRoomAhead",
                      SizeLimitCase::Route::TemporaryFileWithoutRoomAhead, true, 56 * 1024},
        SizeLimitCase{"BeyondInPlace", SizeLimitCase::Route::InPlace, true, 56 * 1024},
        SizeLimitCase{"AtInPlace", SizeLimitCase::Route::InPlace, true, 48 * 1024},
        SizeLimitCase{"BeyondAsANewFile", SizeLimitCase::Route::TemporaryFile, false, 56 * 1024},
        SizeLimitCase{"AtAsANewFile", SizeLimitCase::Route::TemporaryFile, false, 48 * 1024}),
    [](const auto& info) { return std::string(info.param.name); });

// A system without /proc (a chroot, a container that does not mount it): every file is
// written, in a plain folder or through a link, new and old, replaced and appended, and
// a linked file's leftovers are found beside it.
TEST(FileWriting, WithoutProcEveryFileIsWritten) {
    QTemporaryDir dir;
    const QString work = dir.filePath(QStringLiteral("work/"));
    const QString dotfiles = dir.filePath(QStringLiteral("dotfiles/"));
    QDir().mkpath(work);
    QDir().mkpath(dotfiles);
    writeFile(work + QStringLiteral("old.ini"), "old\r\n");
    writeFile(dotfiles + QStringLiteral("linked.ini"), "old\r\n");
    QFile::link(QStringLiteral("../dotfiles/linked.ini"), work + QStringLiteral("linked.ini"));
    QFile::link(QStringLiteral("../dotfiles/none.ini"), work + QStringLiteral("dangling.ini"));
    const testsupport::PrivateMount noProc(QStringLiteral("/proc"), "size=4k");
    if (!noProc.mounted())
        GTEST_SKIP() << noProc.skipReason("/proc hidden by a mount").toStdString();
    ASSERT_FALSE(QFile::exists(QStringLiteral("/proc/self/fd")));

    const testsupport::FileCalls calls;
    platform::replaceFileAtomically(work + QStringLiteral("old.ini"), "new\r\n");
    EXPECT_EQ(readFile(work + QStringLiteral("old.ini")), QByteArray("new\r\n"));
    EXPECT_TRUE(isDurableReplace(calls, work + QStringLiteral("old.ini")));
    platform::replaceFileAtomically(work + QStringLiteral("new.ini"), "new\r\n");
    EXPECT_EQ(readFile(work + QStringLiteral("new.ini")), QByteArray("new\r\n"));
    EXPECT_EQ(platform::appendToFile(work + QStringLiteral("new.ini"), {"more\r\n"}).appended, 1);
    EXPECT_EQ(readFile(work + QStringLiteral("new.ini")), QByteArray("new\r\nmore\r\n"));

    platform::replaceFileAtomically(work + QStringLiteral("linked.ini"), "new\r\n");
    EXPECT_EQ(readFile(dotfiles + QStringLiteral("linked.ini")), QByteArray("new\r\n"));
    EXPECT_TRUE(isDurableReplace(calls, dotfiles + QStringLiteral("linked.ini")));
    EXPECT_EQ(platform::appendToFile(work + QStringLiteral("linked.ini"), {"more\r\n"}).appended,
              1);
    EXPECT_EQ(readFile(dotfiles + QStringLiteral("linked.ini")), QByteArray("new\r\nmore\r\n"));
    platform::replaceFileAtomically(work + QStringLiteral("dangling.ini"), "new\r\n");
    EXPECT_EQ(readFile(dotfiles + QStringLiteral("none.ini")), QByteArray("new\r\n"));
    EXPECT_TRUE(QFileInfo(work + QStringLiteral("dangling.ini")).isSymLink());

    const QString leftover = dotfiles + QStringLiteral("linked.ini.solmira-tmp-aaaaaa");
    writeFile(leftover, "partial");
    platform::removeLeftoverTemporaryFilesOf(work + QStringLiteral("linked.ini"));
    EXPECT_FALSE(QFile::exists(leftover));
}

// No descriptor stays open after a replace, an append or a rewrite in place, whether it
// went through or failed, so that a program that writes its log for months does not run
// out of them.
TEST(FileWriting, NoDescriptorStaysOpen) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.log"));
    writeFile(path, "one\r\n");
    const QString locked = dir.filePath(QStringLiteral("locked"));
    QDir().mkpath(locked);
    writeFile(locked + QStringLiteral("/f.ini"), "old\r\n");
    chmodPath(locked, 0500);
    const struct {
        const char* name;
        std::function<void()> body;
    } cases[] = {
        {"a replace",
         [&] {
             platform::replaceFileAtomically(path, "new\r\n");
         }},
        {"a new file",
         [&] {
             platform::replaceFileAtomically(path + QStringLiteral(".new"), "x");
         }},
        {"a replace that fails",
         [&] {
             const testsupport::FileSizeLimit full(2);
             throwsError([&] { platform::replaceFileAtomically(path, "longer\r\n"); });
         }},
        {"a replace of a missing folder",
         [&] {
             throwsError([&] { platform::replaceFileAtomically(path + "/x/y", "x"); });
         }},
        {"a rewrite in place",
         [&] {
             const testsupport::WithoutFileRightsOverride asAUser;
             platform::replaceFileAtomically(locked + QStringLiteral("/f.ini"), "new\r\n");
         }},
        {"a rewrite in place that fails",
         [&] {
             const testsupport::WithoutFileRightsOverride asAUser;
             const testsupport::FileSizeLimit full(2);
             throwsError([&] {
                 platform::replaceFileAtomically(locked + QStringLiteral("/f.ini"), "longer\r\n");
             });
         }},
        {"an append",
         [&] {
             platform::appendToFile(path, {"two\r\n"}, testJoint);
         }},
        {"an append that fails",
         [&] {
             const testsupport::FileSizeLimit full(2);
             platform::appendToFile(path, {"two\r\n"}, testJoint);
         }},
        {"an append to nothing",
         [&] {
             platform::appendToFile(path + QStringLiteral(".none"), {"two\r\n"});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = testsupport::openDescriptorCount();
        c.body();
        EXPECT_EQ(testsupport::openDescriptorCount(), before);
    }
    chmodPath(locked, 0700);
}

// A new file is made only where the name holds nothing: where someone made one first it
// is left as it is, and a link that points nowhere gets its file, as a replace gives it
// one; on a disk without room for the content no part of it stays.
TEST(FileWriting, ANewFileIsMadeWholeOnlyWhereNothingIs) {
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("made.txt"));
    EXPECT_TRUE(platform::createFile(made, "new\r\n"));
    EXPECT_EQ(readFile(made), "new\r\n");
    EXPECT_FALSE(platform::createFile(made, "other\r\n"));
    EXPECT_EQ(readFile(made), "new\r\n");
    const QString dangling = dir.filePath(QStringLiteral("dangling.txt"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), dangling));
    EXPECT_TRUE(platform::createFile(dangling, "linked\r\n"));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("nowhere"))), "linked\r\n");
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());

    const QString disk = dir.filePath(QStringLiteral("disk"));
    const testsupport::PrivateMount mount(disk, "size=256k");
    if (!mount.mounted())
        GTEST_SKIP() << mount.skipReason("a small disk of the test's own").toStdString();
    testsupport::fillDisk(disk, 16 * 1024);
    const QStringList before = filesIn(disk);
    EXPECT_TRUE(throwsError([&] {
        platform::createFile(disk + QStringLiteral("/big.txt"), QByteArray(64 * 1024, 'b'));
    }));
    EXPECT_EQ(filesIn(disk), before);
}

// A file that may only be appended to (chattr +a) takes appends, and no replace: neither
// a new file under its name nor a rewrite.
TEST(FileWriting, AnAppendOnlyFileTakesAppendsAndNoReplace) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.log"));
    writeFile(path, "one\r\n");
    const testsupport::AppendOnly appendOnly(path);
    if (!appendOnly.isSet())
        GTEST_SKIP() << appendOnly.skipReason("an append-only file").toStdString();
    const QStringList before = treeOf(dir.path());
    EXPECT_TRUE(throwsError([&] { platform::replaceFileAtomically(path, "new\r\n"); }));
    EXPECT_EQ(treeOf(dir.path()), before);
    EXPECT_EQ(platform::appendToFile(path, {"two\r\n"}).appended, 1);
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
