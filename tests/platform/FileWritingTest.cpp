#include "platform/FileWriting.h"

#include "platform/Error.h"
#include "support/FileRights.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::readFile;
using testsupport::writeFile;

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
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

TEST(FileWriting, AFailedWriteLeavesTheOldFileWhole) {
    QTemporaryDir dir;
    const QString sub = dir.filePath(QStringLiteral("locked"));
    QDir().mkpath(sub);
    const QString path = sub + QStringLiteral("/f.txt");
    writeFile(path, "keep me\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(sub).constData(), 0500), 0);
    {
        const testsupport::WithoutFileRightsOverride asAUser;
        EXPECT_THROW(platform::replaceFileAtomically(path, "new\r\n"), platform::Error);
    }
    ::chmod(QFile::encodeName(sub).constData(), 0700);
    EXPECT_EQ(readFile(path), QByteArray("keep me\r\n"));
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
    // Names like ours that mkstemp never makes: a folder and a link.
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

} // namespace
