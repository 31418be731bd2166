#include "app/ErrorLog.h"

#include "platform/TextFile.h"
#include "support/FifoWatchdog.h"
#include "support/FullDisk.h"
#include "support/PrivateMount.h"
#include "support/TestSupport.h"

#include <QDir>
#include <cstdio>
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

const QByteArray kUtf16LE("\xFF\xFE", 2);

struct DayFileCase {
    const char* name;
    QByteArray file;
    QByteArray rest; // what follows the refreshed header in the file, the new line before
    QString message = QStringLiteral("x");
    QByteArray entry = "13.07.09 - x\r\n";
};

void PrintTo(const DayFileCase& c, std::ostream* os) {
    *os << c.name;
}

class ErrorLogDayFiles : public ErrorLogTest, public ::testing::WithParamInterface<DayFileCase> {
protected:
    // The first four lines of a file of four lines or more, as the entry refreshes them.
    QString header() const {
        return QStringLiteral("AppVer: 1.0.0.0\r\nOS: Debian 12 64 Bit\r\nWorkdir: ") + dir.path() +
               QStringLiteral("/\r\nToday: 20160504 13.07.09\r\n");
    }
};

// Whatever the day's file holds, its first four lines are replaced and everything after
// them stays byte for byte, in the file's character set, the entry on a line of its own.
TEST_P(ErrorLogDayFiles, TheHeaderIsReplacedAndTheRestKeptAsItStands) {
    const DayFileCase& c = GetParam();
    QDir().mkpath(dir.path() + QStringLiteral("/Error Logs"));
    writeFile(dayFile(), c.file);
    appendErrorLog(context(), c.message);
    const bool utf16 = c.file.startsWith(kUtf16LE);
    const QByteArray refreshed =
        utf16 ? platform::encodeText(header().split(QStringLiteral("\r\n")).mid(0, 4),
                                     platform::TextEncoding::Utf16LE)
              : header().toUtf8();
    EXPECT_EQ(testsupport::readFile(dayFile()), refreshed + c.rest + c.entry);
}

// The fourth line's CR and LF on either side of the 64 KiB the head is read in.
const QByteArray kLongFourthLine =
    "a\r\nb\r\nc\r\n" + QByteArray(64 * 1024 - 9, 'd') + "\r\nrest\r\n";

INSTANTIATE_TEST_SUITE_P(
    Files, ErrorLogDayFiles,
    ::testing::Values(
        DayFileCase{"OtherLineEnds", "a\nb\rc\r\nd\ne\n", "e\n"},
        DayFileCase{"AFourthLineWithoutALineEnd", "a\r\nb\r\nc\r\nd", ""},
        DayFileCase{"ALastLineWithoutALineEnd", "a\r\nb\r\nc\r\nd\r\ne", "e\r\n"},
        DayFileCase{"AFourthLineEndAcrossTheFirstBlock", kLongFourthLine, "rest\r\n"},
        DayFileCase{"HugeHeaderLines", QByteArray(100 * 1024, 'a') + "\r\nb\r\nc\r\nd\r\ne\r\n",
                    "e\r\n"},
        DayFileCase{"Latin1", "a\r\nb\r\nc\r\nd\r\n\xFC\r\n", "\xFC\r\n", QStringLiteral("\u00FC"),
                    "13.07.09 - \xFC\r\n"},
        DayFileCase{"Utf8", "a\r\nb\r\nc\r\nd\r\n\xC3\xBC\r\n", "\xC3\xBC\r\n",
                    QStringLiteral("\u00FC"), "13.07.09 - \xC3\xBC\r\n"},
        DayFileCase{"Utf8CutAcrossTheBlocksItIsCheckedIn",
                    "a\r\nb\r\nc\r\nd\r\n" + QByteArray(64 * 1024 - 13, 'e') + "\xC3\xBC\r\n",
                    QByteArray(64 * 1024 - 13, 'e') + "\xC3\xBC\r\n", QStringLiteral("\u00FC"),
                    "13.07.09 - \xC3\xBC\r\n"},
        DayFileCase{"Utf16",
                    kUtf16LE + platform::encodeLines({"a", "b", "c", "d", "e"},
                                                     platform::TextEncoding::Utf16LE),
                    platform::encodeLines({"e"}, platform::TextEncoding::Utf16LE),
                    QStringLiteral("x"),
                    platform::encodeLines({"13.07.09 - x"}, platform::TextEncoding::Utf16LE)}),
    [](const auto& info) { return std::string(info.param.name); });

// The peak memory of this process so far, in bytes.
qint64 peakMemory() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Another user can leave a huge day's file in a shared work folder: an entry costs memory
// that does not grow with it, and keeps every line of it.
TEST_F(ErrorLogTest, AnEntryInAHugeDaysFileTakesLittleMemoryAndKeepsEveryLine) {
    constexpr qint64 kFile = 64 << 20;
    constexpr qint64 kAllowed = 16 << 20;
    QDir().mkpath(dir.path() + QStringLiteral("/Error Logs"));
    {
        QFile file(dayFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("AppVer: 0\r\nOS: old\r\nWorkdir: old\r\nToday: 20160504\r\n");
        const QByteArray block = QByteArray(98, 'o') + "\r\n";
        for (qint64 written = 0; written < kFile; written += block.size())
            file.write(block);
    }
    const QByteArray old = testsupport::readFile(dayFile());
    const qint64 headerEnd = old.indexOf("20160504\r\n") + 10;
    const int grown = testsupport::runInChildProcess([&] {
        const qint64 before = peakMemory();
        appendErrorLog(context(), QStringLiteral("\u00FC is checked in UTF-8 block by block"));
        const qint64 growth = peakMemory() - before;
        if (before < 0 || growth > kAllowed) {
            std::fprintf(stderr, "peak memory grew by %lld bytes\n",
                         static_cast<long long>(growth));
            std::_Exit(3);
        }
    });
    EXPECT_EQ(grown, 0);
    const QByteArray after = testsupport::readFile(dayFile());
    const QByteArray refreshed =
        "AppVer: 1.0.0.0\r\nOS: Debian 12 64 Bit\r\nWorkdir: " + dir.path().toUtf8() +
        "/\r\nToday: 20160504 13.07.09\r\n";
    EXPECT_TRUE(after.startsWith(refreshed));
    EXPECT_TRUE(QByteArrayView(after)
                    .sliced(refreshed.size())
                    .startsWith(QByteArrayView(old).sliced(headerEnd)));
    EXPECT_EQ(after.size(),
              refreshed.size() + old.size() - headerEnd +
                  qsizetype(sizeof "13.07.09 - \xC3\xBC is checked in UTF-8 block by block\r\n") -
                  1);
    EXPECT_TRUE(after.endsWith("13.07.09 - \xC3\xBC is checked in UTF-8 block by block\r\n"));
}

} // namespace
