#include "app/ErrorLog.h"

#include "support/FifoWatchdog.h"
#include "support/FullDisk.h"
#include "support/PrivateMount.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using testsupport::readLines;
using testsupport::writeFile;

class ErrorLogTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    testsupport::FakeClock clock{QDateTime(QDate(2016, 5, 4), QTime(13, 7, 9))};
    testsupport::ScopedFormatSettings separators{{u'.', u'.', u'.'}};
    ErrorLogContext context() const {
        return {dir.path() + u'/', QStringLiteral("1.0.0.0"), QStringLiteral("Debian 12 64 Bit")};
    }
    QString dayFile() const { return dir.path() + QStringLiteral("/Error Logs/2016-05-04.txt"); }
};

TEST_F(ErrorLogTest, TheFirstErrorOfADayStartsTheFileWithItsHeader) {
    appendErrorLog(context(), QStringLiteral("first"));
    EXPECT_EQ(
        readLines(dayFile()),
        (QStringList{QStringLiteral("AppVer: 1.0.0.0"), QStringLiteral("OS: Debian 12 64 Bit"),
                     QStringLiteral("Workdir: ") + dir.path() + u'/',
                     QStringLiteral("Today: 20160504"), QString(68, u'*'),
                     QStringLiteral("13.07.09 - first")}));
}

TEST_F(ErrorLogTest, ASecondErrorRefreshesTheHeaderWithDateAndTime) {
    appendErrorLog(context(), QStringLiteral("first"));
    clock.now = clock.now.addSecs(3600);
    auto ctx = context();
    ctx.appVer = QStringLiteral("2.0.0.0");
    appendErrorLog(ctx, QStringLiteral("second"));
    const QStringList lines = readLines(dayFile());
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("AppVer: 2.0.0.0"));
    EXPECT_EQ(lines[3], QStringLiteral("Today: 20160504 14.07.09"));
    EXPECT_EQ(lines[4], QString(68, u'*'));
    EXPECT_EQ(lines[5], QStringLiteral("13.07.09 - first"));
    EXPECT_EQ(lines[6], QStringLiteral("14.07.09 - second"));
}

// A full disk takes no error, and leaves no empty day's file in its place: the file the
// failed write made goes again.
TEST_F(ErrorLogTest, AFullDiskLeavesNoEmptyDayFile) {
    const QString disk = dir.path() + QStringLiteral("/disk");
    const testsupport::PrivateMount mount(disk, "size=64k");
    if (!mount.mounted())
        GTEST_SKIP() << "no disk of the test's own: " << mount.why().toStdString();
    QDir().mkpath(disk + QStringLiteral("/Error Logs"));
    testsupport::fillDisk(disk);
    ErrorLogContext onTheDisk = context();
    onTheDisk.workDir = disk + u'/';
    appendErrorLog(onTheDisk, QStringLiteral("first"));
    EXPECT_EQ(QDir(disk + QStringLiteral("/Error Logs"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(ErrorLogTest, AFileOfFewerThanFourLinesIsOnlyAppendedTo) {
    QDir().mkpath(dir.path() + QStringLiteral("/Error Logs"));
    writeFile(dayFile(), "a\r\nb\r\nc\r\n");
    appendErrorLog(context(), QStringLiteral("x"));
    EXPECT_EQ(readLines(dayFile()), (QStringList{"a", "b", "c", QStringLiteral("13.07.09 - x")}));
}

TEST_F(ErrorLogTest, ANewDayStartsANewFile) {
    appendErrorLog(context(), QStringLiteral("today"));
    clock.now = clock.now.addDays(1);
    appendErrorLog(context(), QStringLiteral("tomorrow"));
    EXPECT_EQ(readLines(dir.path() + QStringLiteral("/Error Logs/2016-05-05.txt")).size(), 6);
    EXPECT_EQ(readLines(dayFile()).size(), 6);
}

TEST_F(ErrorLogTest, NothingIsWrittenWithoutAWorkFolder) {
    auto ctx = context();
    ctx.workDir.clear();
    appendErrorLog(ctx, QStringLiteral("lost"));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(ErrorLogTest, AFailureIsSwallowed) {
    writeFile(dir.path() + QStringLiteral("/Error Logs"), "a file, not a folder");
    appendErrorLog(context(), QStringLiteral("nowhere to go")); // must not throw
    EXPECT_FALSE(QFile::exists(dayFile()));
}

// A named pipe under the day's name is no file to read: the error is lost, as in any
// failed write, and nothing waits on the pipe.
TEST_F(ErrorLogTest, ANamedPipeForTheDayIsLeftAlone) {
    QDir().mkpath(dir.path() + QStringLiteral("/Error Logs"));
    ASSERT_TRUE(testsupport::makeFifo(dayFile()));
    const testsupport::FifoWatchdog watchdog({dayFile()});
    appendErrorLog(context(), QStringLiteral("lost"));
    EXPECT_FALSE(watchdog.fired());
    EXPECT_TRUE(testsupport::isFifo(dayFile()));
}

// Text from outside (a downloaded version list) cannot start a line of its own.
TEST_F(ErrorLogTest, LineBreaksInAMessageBecomeBlanks) {
    appendErrorLog(context(),
                   QStringLiteral("GetLatestWebVer - VersionString:1\r\n13.07.09 - forged\rx"));
    const QStringList lines = readLines(dayFile());
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[5],
              QStringLiteral("13.07.09 - GetLatestWebVer - VersionString:1  13.07.09 - forged x"));
}

// A work folder named in another script is written as it is named (UTF-8, the locale's
// character set) and reads back so when the header is refreshed.
TEST_F(ErrorLogTest, ANonLatinWorkFolderRoundTrips) {
    auto ctx = context();
    ctx.workDir = dir.path() + QStringLiteral("/Документы/Solmira/");
    const QString file = errorLogPath(ctx.workDir, clock.now);
    const auto linesOfFile = [&] {
        return QString::fromUtf8(testsupport::readFile(file)).split(QStringLiteral("\r\n"));
    };
    appendErrorLog(ctx, QStringLiteral("first"));
    EXPECT_EQ(linesOfFile().value(2), QStringLiteral("Workdir: ") + ctx.workDir);
    appendErrorLog(ctx, QStringLiteral("second"));
    const QStringList lines = linesOfFile();
    ASSERT_EQ(lines.size(), 8); // seven lines and the end of the last
    EXPECT_EQ(lines[2], QStringLiteral("Workdir: ") + ctx.workDir);
    EXPECT_EQ(lines[6], QStringLiteral("13.07.09 - second"));
}

} // namespace
