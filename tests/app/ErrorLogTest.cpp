#include "app/ErrorLog.h"

#include "platform/TextFile.h"
#include "support/FifoWatchdog.h"
#include "support/FileCalls.h"
#include "support/FileRights.h"
#include "support/FullDisk.h"
#include "support/PrivateMount.h"
#include "support/TestSupport.h"

#include <QDir>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
        GTEST_SKIP() << mount.skipReason("a small disk of the test's own").toStdString();
    QDir().mkpath(disk + QStringLiteral("/Error Logs"));
    testsupport::fillDisk(disk);
    ErrorLogContext onTheDisk = context();
    onTheDisk.workDir = disk + u'/';
    appendErrorLog(onTheDisk, QStringLiteral("first"));
    EXPECT_EQ(QDir(disk + QStringLiteral("/Error Logs"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList());
}

// Another program empties the day's file: the entries after that are its lines, and no
// later entry takes them for the header, however many there are.
TEST_F(ErrorLogTest, AFileEmptiedByAnotherProgramKeepsEveryEntryAfterIt) {
    appendErrorLog(context(), QStringLiteral("before"));
    writeFile(dayFile(), "");
    QStringList entries;
    for (int i = 0; i < 6; ++i) {
        clock.now = clock.now.addSecs(1);
        appendErrorLog(context(), QStringLiteral("entry %1").arg(i));
        entries << platform::FormatDateTime(QStringLiteral("HH:NN:SS"), clock.now) +
                       QStringLiteral(" - entry %1").arg(i);
    }
    const QStringList lines = readLines(dayFile());
    ASSERT_EQ(lines.size(), 5 + entries.size());
    EXPECT_EQ(lines[0], QStringLiteral("AppVer: 1.0.0.0"));
    EXPECT_EQ(lines[3], QStringLiteral("Today: 20160504 13.07.15"));
    EXPECT_EQ(lines[4], QString(68, u'*'));
    EXPECT_EQ(lines.mid(5), entries);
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
const QByteArray kHeader = "AppVer: a\r\nOS: b\r\nWorkdir: c\r\nToday: d\r\n";

QByteArray utf16(const QStringList& lines) {
    return platform::encodeLines(lines, platform::TextEncoding::Utf16LE);
}

struct DayFileCase {
    const char* name;
    QByteArray file;
    // The file starts with the four lines the program writes at its head.
    bool header;
    QByteArray rest; // what follows the header in the file, the new line before
    QString message = QStringLiteral("x");
    QByteArray entry = "13.07.09 - x\r\n";
    QString workFolder = QString(); // under the test's folder
};

void PrintTo(const DayFileCase& c, std::ostream* os) {
    *os << c.name;
}

class ErrorLogDayFiles : public ErrorLogTest, public ::testing::WithParamInterface<DayFileCase> {
protected:
    ErrorLogContext caseContext() const {
        ErrorLogContext c = context();
        c.workDir += GetParam().workFolder;
        return c;
    }
    // The four lines the entry writes at the file's head, and the row of asterisks where
    // the file had no header before.
    QStringList header(bool hadOne) const {
        QStringList lines{QStringLiteral("AppVer: 1.0.0.0"), QStringLiteral("OS: Debian 12 64 Bit"),
                          QStringLiteral("Workdir: ") + caseContext().workDir,
                          QStringLiteral("Today: 20160504 13.07.09")};
        if (!hadOne)
            lines << QString(68, u'*');
        return lines;
    }
};

// Whatever the day's file holds, the header the program writes at its head is replaced,
// or put in front of a file without it, and everything else stays byte for byte, in the
// file's character set, the entry on a line of its own.
TEST_P(ErrorLogDayFiles, TheHeaderIsWrittenAndEveryOtherLineKeptAsItStands) {
    const DayFileCase& c = GetParam();
    const ErrorLogContext ctx = caseContext();
    const QString path = errorLogPath(ctx.workDir, clock.now);
    QDir().mkpath(errorLogFolder(ctx.workDir));
    writeFile(path, c.file);
    appendErrorLog(ctx, c.message);
    using platform::TextEncoding;
    // Read whole, as the log's reader reads a file; the entry checks it block by block.
    const TextEncoding encoding = platform::decodeText(c.file).encoding;
    EXPECT_EQ(testsupport::readFile(path),
              platform::encodeText(header(c.header), encoding) + c.rest + c.entry);
}

// The head is read a block of 64 KiB at a time, and so is the file where it is checked
// for UTF-8: these lines end, or these characters stand, across the first block's end.
const QByteArray kFourthLineEndAcrossTheFirstBlock =
    kHeader.left(kHeader.size() - 3) + QByteArray(64 * 1024 - kHeader.size() + 2, 'd') +
    "\r\nrest\r\n";
const QByteArray kTwoByteCharacterAcrossTheBlocks =
    kHeader + QByteArray(64 * 1024 - kHeader.size() - 1, 'e') + "\xC3\xBC\r\n";
const QByteArray kFourByteCharacterAcrossTheBlocks =
    kHeader + QByteArray(64 * 1024 - kHeader.size() - 3, 'e') + "\xF0\x9F\x98\x80\r\n";

INSTANTIATE_TEST_SUITE_P(
    Files, ErrorLogDayFiles,
    ::testing::Values(
        DayFileCase{"OtherLineEnds", "AppVer: a\nOS: b\rWorkdir: c\r\nToday: d\ne\n", true, "e\n"},
        DayFileCase{"AFourthLineWithoutALineEnd", kHeader.chopped(2), true, ""},
        DayFileCase{"ALastLineWithoutALineEnd", kHeader + "e", true, "e\r\n"},
        DayFileCase{"AFourthLineEndAcrossTheFirstBlock", kFourthLineEndAcrossTheFirstBlock, true,
                    "rest\r\n"},
        DayFileCase{"HugeHeaderLines",
                    "AppVer: " + QByteArray(100 * 1024, 'a') + "\r\nOS: b\r\nWorkdir: c\r\n" +
                        "Today: d\r\ne\r\n",
                    true, "e\r\n"},
        DayFileCase{"Latin1", kHeader + "\xFC\r\n", true, "\xFC\r\n", QStringLiteral("\u00FC"),
                    "13.07.09 - \xFC\r\n"},
        // Another program's Latin-1 text ends the file within what would be a character.
        DayFileCase{"Latin1EndingInACharacter", kHeader + "caf\xE9", true, "caf\xE9\r\n",
                    QStringLiteral("\u00FC"), "13.07.09 - \xFC\r\n"},
        DayFileCase{"Latin1WithAWorkFolderNotInAscii", kHeader + "\xFC\r\n", true, "\xFC\r\n",
                    QStringLiteral("x"), "13.07.09 - x\r\n", QStringLiteral("Jos\u00E9/Solmira/")},
        DayFileCase{"Utf8", kHeader + "\xC3\xBC\r\n", true, "\xC3\xBC\r\n",
                    QStringLiteral("\u00FC"), "13.07.09 - \xC3\xBC\r\n"},
        DayFileCase{"Utf8CutAcrossTheBlocksItIsCheckedIn", kTwoByteCharacterAcrossTheBlocks, true,
                    kTwoByteCharacterAcrossTheBlocks.mid(kHeader.size()), QStringLiteral("\u00FC"),
                    "13.07.09 - \xC3\xBC\r\n"},
        DayFileCase{"Utf8FourBytesCutAcrossTheBlocks", kFourByteCharacterAcrossTheBlocks, true,
                    kFourByteCharacterAcrossTheBlocks.mid(kHeader.size()), QStringLiteral("\u00FC"),
                    "13.07.09 - \xC3\xBC\r\n"},
        DayFileCase{"Utf16",
                    kUtf16LE + utf16({"AppVer: a", "OS: b", "Workdir: c", "Today: d", "e"}), true,
                    utf16({"e"}), QStringLiteral("x"), utf16({"13.07.09 - x"})},
        DayFileCase{"Utf16OfExactlyTheHeader",
                    kUtf16LE + utf16({"AppVer: a", "OS: b", "Workdir: c", "Today: d"}), true, "",
                    QStringLiteral("x"), utf16({"13.07.09 - x"})},
        // A file emptied or cut short by another program, and its entries since.
        DayFileCase{"Empty", "", false, ""},
        DayFileCase{"FewerThanFourLines", "a\r\nb\r\nc\r\n", false, "a\r\nb\r\nc\r\n"},
        DayFileCase{"FourEntries", "1\r\n2\r\n3\r\n4\r\n", false, "1\r\n2\r\n3\r\n4\r\n"},
        DayFileCase{"AHeaderCutShort", kHeader.left(kHeader.indexOf("Today")), false,
                    kHeader.left(kHeader.indexOf("Today"))},
        DayFileCase{"AHeaderLineOutOfPlace", "OS: b\r\nAppVer: a\r\nWorkdir: c\r\nToday: d\r\n",
                    false, "OS: b\r\nAppVer: a\r\nWorkdir: c\r\nToday: d\r\n"},
        DayFileCase{"ALineWithoutALineEnd", "a", false, "a\r\n"},
        DayFileCase{"Utf16WithoutTheHeader", kUtf16LE + utf16({"a", "b"}), false, utf16({"a", "b"}),
                    QStringLiteral("x"), utf16({"13.07.09 - x"})}),
    [](const auto& info) { return std::string(info.param.name); });

// A day's file as the program leaves it after its second entry: "Today: " shows the time,
// and so each of its lines keeps its length from entry to entry.
QByteArray usualHeader(const QString& workDir, const char* appVer = "1.0.0.0") {
    return "AppVer: " + QByteArray(appVer) +
           "\r\nOS: Debian 12 64 Bit\r\nWorkdir: " + workDir.toUtf8() +
           "\r\nToday: 20160504 00.00.00\r\n" + QByteArray(68, '*') + "\r\n";
}

// A day's file that cannot be written whole, or read, still takes the entry at its end:
// one that may only be appended to (its header waits for an entry that can write it), and
// one the user may only write (what it holds cannot be known).
TEST_F(ErrorLogTest, ADaysFileThatCannotBeWrittenWholeStillTakesTheEntry) {
    const QByteArray entry = "13.07.09 - x\r\n";
    const struct {
        const char* name;
        QByteArray file;
        bool appendOnly;
    } cases[] = {
        {"append-only, its header of other lengths", kHeader + "e\r\n", true},
        {"append-only, without a header", "e\r\n", true},
        {"write-only", usualHeader(context().workDir) + "e\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(errorLogFolder(context().workDir));
        writeFile(dayFile(), c.file);
        if (c.appendOnly) {
            const testsupport::AppendOnly appendOnly(dayFile());
            if (!appendOnly.isSet())
                GTEST_SKIP() << appendOnly.skipReason("an append-only day's file").toStdString();
            appendErrorLog(context(), QStringLiteral("x"));
        } else {
            ASSERT_TRUE(QFile::setPermissions(dayFile(), QFileDevice::WriteOwner));
            const testsupport::WithoutFileRightsOverride asAUser;
            appendErrorLog(context(), QStringLiteral("x"));
        }
        ASSERT_TRUE(
            QFile::setPermissions(dayFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        EXPECT_EQ(testsupport::readFile(dayFile()), c.file + entry);
        QFile::remove(dayFile());
    }
}

// An entry is added at the end of the file, and a header whose lines keep their lengths
// is refreshed where it stands: the entry costs a few writes however large the file has
// grown, and leaves a sparse file sparse.
TEST_F(ErrorLogTest, AnEntryCostsTheSameInAHugeSparseFileAndLeavesItSparse) {
    QDir().mkpath(errorLogFolder(context().workDir));
    const QByteArray old = usualHeader(context().workDir, "0.9.0.0");
    writeFile(dayFile(), old);
    constexpr qint64 kApparent = 256 << 20;
    const QByteArray name = QFile::encodeName(dayFile());
    ASSERT_EQ(::truncate(name.constData(), kApparent), 0);
    {
        QFile file(dayFile());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("last\r\n");
    }
    struct stat before {};
    ASSERT_EQ(::stat(name.constData(), &before), 0);
    qint64 handed = 0;
    {
        const testsupport::FileCalls calls;
        appendErrorLog(context(), QStringLiteral("x"));
        handed = calls.bytesHandedToWrite();
    }
    struct stat after {};
    ASSERT_EQ(::stat(name.constData(), &after), 0);
    EXPECT_LE(handed, 4096);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_LE(after.st_blocks - before.st_blocks, 64); // 32 KiB
    const QByteArray entry = "13.07.09 - x\r\n";
    EXPECT_EQ(after.st_size, before.st_size + entry.size());
    QFile file(dayFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray refreshed = usualHeader(context().workDir);
    refreshed.replace("00.00.00", "13.07.09");
    EXPECT_EQ(file.read(old.size()), refreshed);
    ASSERT_TRUE(file.seek(kApparent));
    EXPECT_EQ(file.readAll(), "last\r\n" + entry);
}

// Another program adds lines to the day's file while two instances of the program each
// add an entry to it: every line of each stays.
TEST_F(ErrorLogTest, NothingThatOthersAddMeanwhileIsLost) {
    QDir().mkpath(errorLogFolder(context().workDir));
    {
        QFile file(dayFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(usualHeader(context().workDir));
        const QByteArray block = QByteArray(98, 'o') + "\r\n";
        for (qint64 written = 0; written < (64 << 20); written += block.size())
            file.write(block);
    }
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    constexpr int kOthers = 400;
    const auto start = [&](const std::function<void()>& body) {
        const pid_t child = ::fork();
        if (child == 0) {
            char byte = 0;
            ::close(go[1]);
            const bool released = ::read(go[0], &byte, 1) == 0; // at the pipe's close
            if (released)
                body();
            std::_Exit(released ? 0 : 1);
        }
        return child;
    };
    std::vector<pid_t> children;
    children.push_back(start([&] {
        const int fd = ::open(QFile::encodeName(dayFile()).constData(), O_WRONLY | O_APPEND);
        for (int i = 0; i < kOthers; ++i) {
            const QByteArray line = "other " + QByteArray::number(i) + "\r\n";
            if (::write(fd, line.constData(), size_t(line.size())) != line.size())
                std::_Exit(3);
            ::usleep(500); // spread over the time the entries take
        }
    }));
    for (const char* instance : {"first", "second"})
        children.push_back(start([&] { appendErrorLog(context(), QLatin1String(instance)); }));
    ::close(go[0]);
    ::close(go[1]);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    QFile file(dayFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.seek(64 << 20));
    const QList<QByteArray> added = file.readAll().split('\n');
    QList<QByteArray> others;
    for (const QByteArray& line : added) {
        if (line.startsWith("other "))
            others.append(line);
    }
    ASSERT_EQ(others.size(), kOthers);
    for (int i = 0; i < kOthers; ++i)
        EXPECT_EQ(others[i], "other " + QByteArray::number(i) + "\r");
    for (const char* instance : {"first", "second"})
        EXPECT_TRUE(added.contains("13.07.09 - " + QByteArray(instance) + "\r")) << instance;
}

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
