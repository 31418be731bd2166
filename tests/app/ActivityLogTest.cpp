#include "app/ActivityLog.h"

#include "platform/Error.h"
#include "support/FifoWatchdog.h"
#include "support/FileCalls.h"
#include "support/FileRights.h"
#include "support/FullDisk.h"
#include "support/PrivateMount.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace {

using platform::TextEncoding;
using testsupport::readFile;
using testsupport::readLines;
using testsupport::writeFile;

const QDateTime kNow(QDate(2016, 5, 4), QTime(13, 7, 9, 42));
const QString kStamp = QStringLiteral("2016/05/04 13:07:09:042 - ");

// Lines as an older log holds them: "old 0", "old 1", ... each with CR LF.
QByteArray oldLines(int from, int count) {
    QByteArray bytes;
    for (int i = from; i < from + count; ++i)
        bytes += "old " + QByteArray::number(i) + "\r\n";
    return bytes;
}

// The lines of a file as the log reads them back (CR LF, LF or a lone CR ends a line),
// whatever its encoding.
QStringList linesOf(const QByteArray& file) {
    return platform::decodeText(file).lines;
}

class ActivityLogTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    testsupport::FakeClock clock{kNow};
    testsupport::ScopedFormatSettings separators{{u'.', u'/', u':'}};
    QString workDir() const { return dir.path() + u'/'; }
    QString logPath() const { return workDir() + QStringLiteral("solmiro.log"); }
    // The log read from the file as start-up reads it.
    std::unique_ptr<ActivityLog> loaded(const QByteArray& file) {
        writeFile(logPath(), file);
        auto log = std::make_unique<ActivityLog>();
        log->setWorkDir(workDir());
        log->load();
        return log;
    }
    // The file holds what a whole rewrite of memory would give, byte for byte.
    ::testing::AssertionResult fileEqualsMemory(const ActivityLog& log,
                                                const QString& path = {}) const {
        const QByteArray file = readFile(path.isEmpty() ? logPath() : path);
        const QByteArray rendered = platform::encodeText(log.lines(), log.encoding());
        if (file == rendered)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "file of " << file.size() << " bytes, memory renders " << rendered.size();
    }
    ino_t inode() const {
        struct stat st {};
        ::stat(QFile::encodeName(logPath()).constData(), &st);
        return st.st_ino;
    }
};

struct EntryCase {
    const char* name;
    QString line;
    QString expected;
};

class ActivityLogEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ActivityLogEntries, FormatsTheLine) {
    testsupport::ScopedFormatSettings separators{{u'.', u'/', u':'}};
    const QString entry = ActivityLog::formatEntry(GetParam().line, kNow);
    EXPECT_LE(entry.size(), ActivityLog::kMaxLineLength);
    // Long lines are compared without printing them.
    EXPECT_TRUE(entry == GetParam().expected)
        << entry.size() << " characters, ending in " << entry.right(20).toStdString();
}

const qsizetype kRoom = ActivityLog::kMaxLineLength - kStamp.size(); // text that fits
const QString kCut = QStringLiteral(" ...(cut)");
const QString kSmiley = QStringLiteral("\U0001F600"); // two UTF-16 units

INSTANTIATE_TEST_SUITE_P(
    Rules, ActivityLogEntries,
    ::testing::Values(
        EntryCase{"Empty", QString(), QString()},
        EntryCase{"OnlyBlanksAndControls", QStringLiteral(" \t\r\n \x01"), QString()},
        EntryCase{"LineBreaksBecomeBlanks", QStringLiteral("a\r\nb"),
                  kStamp + QStringLiteral("a  b")},
        EntryCase{"NotTrimmed", QStringLiteral("  word  "), kStamp + QStringLiteral("  word  ")},
        EntryCase{"BytesAsCharacters", QStringLiteral("(\u00B7\u00A9"),
                  kStamp + QStringLiteral("(\u00B7\u00A9")},
        EntryCase{"LongestLineIsKept", QString(kRoom, u'a'), kStamp + QString(kRoom, u'a')},
        EntryCase{"OneCharacterMoreIsCut", QString(kRoom + 1, u'a'),
                  kStamp + QString(kRoom - kCut.size(), u'a') + kCut},
        EntryCase{"AHugeTextIsCut", QString(1 << 20, u'a') + u'\n',
                  kStamp + QString(kRoom - kCut.size(), u'a') + kCut},
        // The cut would fall between the two halves of a character: all of it goes.
        EntryCase{"NeverHalfACharacter",
                  QString(kRoom - kCut.size() - 1, u'a') + kSmiley.repeated(10),
                  kStamp + QString(kRoom - kCut.size() - 1, u'a') + kCut}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ActivityLogStamp, UsesTheUsersSeparators) {
    testsupport::ScopedFormatSettings separators{{u',', u'.', u'.'}};
    EXPECT_EQ(ActivityLog::formatEntry(QStringLiteral("x"), kNow),
              QStringLiteral("2016.05.04 13.07.09.042 - x"));
}

TEST_F(ActivityLogTest, EveryLineReachesTheFileWithCrLf) {
    ActivityLog log;
    log.setWorkDir(workDir());
    log.write(QStringLiteral("one"));
    log.write(QString());
    log.write(QStringLiteral("two"));
    EXPECT_EQ(readFile(logPath()), (kStamp + "one\r\n\r\n" + kStamp + "two\r\n").toLatin1());
}

TEST_F(ActivityLogTest, WithoutAWorkFolderLinesStayInMemoryUntilOneIsKnown) {
    ActivityLog log;
    log.write(QStringLiteral("early"));
    EXPECT_EQ(log.filePath(), QString());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    log.setWorkDir(workDir());
    log.write(QStringLiteral("later"));
    EXPECT_EQ(readLines(logPath()), (QStringList{kStamp + "early", kStamp + "later"}));
}

// Lines are appended, from the first write after start-up on; the line that would make
// the 15001st drops the oldest down to 14000 and rewrites the file, once per 1000 lines.
// After every write the file holds exactly what memory holds.
TEST_F(ActivityLogTest, AppendsAndTrimsInBatchesKeepingTheFileEqualToMemory) {
    auto log = loaded(oldLines(0, 14990));
    ino_t file = inode();
    log->write(QStringLiteral("first"));
    ASSERT_TRUE(fileEqualsMemory(*log));
    EXPECT_EQ(inode(), file);
    qsizetype expected = 14991;
    int trims = 0;
    for (int i = 0; i < 2020; ++i) {
        log->write(QStringLiteral("line %1").arg(i));
        expected = expected == ActivityLog::kMaxLines ? ActivityLog::kTrimmedLines : expected + 1;
        ASSERT_EQ(log->lines().size(), expected) << "write " << i;
        ASSERT_TRUE(fileEqualsMemory(*log)) << "write " << i;
        // An append keeps the file; only a trim puts a new one in its place.
        if (expected == ActivityLog::kTrimmedLines) {
            ++trims;
            EXPECT_NE(inode(), file) << "write " << i;
            file = inode();
        } else {
            ASSERT_EQ(inode(), file) << "write " << i;
        }
    }
    EXPECT_EQ(trims, 3);
    EXPECT_EQ(log->lines().back(), kStamp + "line 2019");
}

struct AppendCase {
    const char* name;
    QByteArray file;
    TextEncoding encoding;
};

class ActivityLogAppends : public ActivityLogTest,
                           public ::testing::WithParamInterface<AppendCase> {};

// An appended line is encoded as a whole rewrite would encode it, mark or not.
TEST_P(ActivityLogAppends, GiveTheBytesOfAWholeRewrite) {
    auto log = loaded(GetParam().file);
    const qsizetype before = log->lines().size();
    for (const QString& line : {QStringLiteral("plain"), QStringLiteral("grün"),
                                QStringLiteral("Документы"), QStringLiteral("(\u00B7\u0001")}) {
        log->write(line);
        EXPECT_EQ(log->encoding(), GetParam().encoding);
        EXPECT_TRUE(fileEqualsMemory(*log)) << line.toStdString();
    }
    EXPECT_EQ(log->lines().size(), before + 4);
    // Emptied by another program (a rotation that copies the log and cuts it to nothing):
    // the next line starts it as a new file of that encoding would start.
    writeFile(logPath(), "");
    log->write(QStringLiteral("after the rotation"));
    EXPECT_EQ(readFile(logPath()),
              platform::encodeText({kStamp + "after the rotation"}, GetParam().encoding));
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, ActivityLogAppends,
    ::testing::Values(
        AppendCase{"Utf8", "old\r\n", TextEncoding::Utf8},
        AppendCase{"Latin1", "\xFC\r\n", TextEncoding::Latin1},
        AppendCase{"Utf8WithMark", "\xEF\xBB\xBFold\r\n", TextEncoding::Utf8WithMark},
        // Emptied in an editor that keeps the mark.
        AppendCase{"OnlyAMark", "\xEF\xBB\xBF", TextEncoding::Utf8WithMark},
        AppendCase{"Utf16LE", QByteArray("\xFF\xFEo\0\r\0\n\0", 8), TextEncoding::Utf16LE},
        AppendCase{"Utf16BE", QByteArray("\xFE\xFF\0o\0\r\0\n", 8), TextEncoding::Utf16BE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActivityLogTest, StartUpReadsTheNewest15000LinesAndTheFirstWriteTrims) {
    auto log = loaded(oldLines(0, 20000));
    QStringList lines = log->lines();
    ASSERT_EQ(lines.size(), ActivityLog::kMaxLines);
    EXPECT_EQ(lines.front(), QStringLiteral("old 5000"));
    EXPECT_EQ(lines.back(), QStringLiteral("old 19999"));
    log->write(QStringLiteral("new"));
    lines = readLines(logPath());
    ASSERT_EQ(lines.size(), ActivityLog::kTrimmedLines);
    EXPECT_EQ(lines.front(), QStringLiteral("old 6001"));
    EXPECT_EQ(lines.back(), kStamp + "new");
    log->write(QStringLiteral("newer"));
    EXPECT_EQ(readLines(logPath()).size(), ActivityLog::kTrimmedLines + 1);
    EXPECT_EQ(readLines(logPath()).front(), QStringLiteral("old 6001"));
}

// Tens of megabytes of older log, which could not even be read as it stands (a line of
// 20 MB, bytes that are not UTF-8), come before the newest 15000 lines: start-up reads
// only those, so the older part neither fails the load nor decides the encoding.
TEST_F(ActivityLogTest, StartUpReadsNothingOfAHugeLogButItsNewestLines) {
    QByteArray file = "\xFC older\r\n" + QByteArray(20 * 1024 * 1024, 'x') + "\r\n";
    file += oldLines(0, 200000);
    ASSERT_GT(file.size(), 20 * 1024 * 1024);
    auto log = loaded(file);
    const QStringList lines = log->lines();
    ASSERT_EQ(lines.size(), ActivityLog::kMaxLines);
    EXPECT_EQ(lines.front(), QStringLiteral("old 185000"));
    EXPECT_EQ(lines.back(), QStringLiteral("old 199999"));
    EXPECT_EQ(log->encoding(), TextEncoding::Utf8);
    log->write(QStringLiteral("new"));
    EXPECT_TRUE(fileEqualsMemory(*log));
    EXPECT_LT(readFile(logPath()).size(), 1024 * 1024);
}

TEST_F(ActivityLogTest, AByteOrderMarkIsKept) {
    auto log = loaded(QByteArray("\xEF\xBB\xBF") + "alt \xC3\xBC\r\n");
    log->write(QStringLiteral("neu ü"));
    EXPECT_EQ(readFile(logPath()), QByteArray("\xEF\xBB\xBF") + "alt \xC3\xBC\r\n" +
                                       kStamp.toUtf8() + "neu \xC3\xBC\r\n");
}

TEST_F(ActivityLogTest, AFileWithTwoMarksKeepsTheSecond) {
    auto log = loaded("\xEF\xBB\xBF\xEF\xBB\xBF" + QByteArray("old\r\n"));
    EXPECT_EQ(log->lines(), QStringList{QStringLiteral("\uFEFFold")});
    log->write(QStringLiteral("new"));
    EXPECT_EQ(readFile(logPath()), "\xEF\xBB\xBF\xEF\xBB\xBFold\r\n" + kStamp.toUtf8() + "new\r\n");
}

// Another program adds a single byte to a UTF-16 log: the lines appended after it, and
// the log read again at the next start, read as they were written.
TEST_F(ActivityLogTest, AnOddByteInAUtf16LogLeavesTheLinesAfterItReadable) {
    const auto utf16 = [](const QString& text) {
        return platform::encodeText({text}, TextEncoding::Utf16LE);
    };
    auto log = loaded(utf16(QStringLiteral("old")));
    log->write(QStringLiteral("first"));
    {
        QFile other(logPath());
        ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Append));
        other.write("X");
    }
    log->write(QStringLiteral("second"));
    const QStringList expected{QStringLiteral("old"), kStamp + QStringLiteral("first"),
                               QStringLiteral("X"), kStamp + QStringLiteral("second")};
    EXPECT_EQ(platform::decodeText(readFile(logPath())).lines, expected);
    ActivityLog again;
    again.setWorkDir(workDir());
    again.load();
    EXPECT_EQ(again.lines(), expected);
}

// A log that could not be read, and stays where it was, keeps everything it held: lines
// are appended to it past a trim point, and it is written whole only once it is gone.
TEST_F(ActivityLogTest, AnUnreadFileThatStaysIsOnlyAppendedTo) {
    const QByteArray unreadable =
        oldLines(0, 10) + QByteArray(ActivityLog::kMaxLineLength + 1, 'x');
    writeFile(logPath(), unreadable);
    ActivityLog log;
    log.setWorkDir(workDir());
    EXPECT_THROW(log.load(), platform::Error);
    log.keepUnreadFile();
    for (int i = 0; i <= ActivityLog::kMaxLines; ++i)
        log.write(QStringLiteral("line %1").arg(i));
    EXPECT_EQ(log.lines().size(), ActivityLog::kTrimmedLines);
    const QByteArray after = readFile(logPath());
    EXPECT_TRUE(after.startsWith(unreadable + "\r\n"));
    EXPECT_TRUE(after.endsWith(QStringLiteral("line %1\r\n").arg(ActivityLog::kMaxLines).toUtf8()));
    QFile::remove(logPath());
    log.write(QStringLiteral("made"));
    EXPECT_TRUE(fileEqualsMemory(log));
}

// Once the unread file is gone and the log has written its file anew, that file is the
// log's own again: it is trimmed at the cap as any other, and holds what memory holds.
TEST_F(ActivityLogTest, TheFileWrittenAfterAnUnreadOneIsGoneIsTrimmedAgain) {
    writeFile(logPath(), QByteArray(ActivityLog::kMaxLineLength + 1, 'x'));
    ActivityLog log;
    log.setWorkDir(workDir());
    EXPECT_THROW(log.load(), platform::Error);
    log.keepUnreadFile();
    log.write(QStringLiteral("appended"));
    QFile::remove(logPath());
    log.write(QStringLiteral("made"));
    ASSERT_TRUE(fileEqualsMemory(log));
    // Lines enough to take the log past its cap.
    for (qsizetype i = 0; i < ActivityLog::kMaxLines; ++i)
        log.write(QStringLiteral("line %1").arg(i));
    EXPECT_LT(log.lines().size(), ActivityLog::kMaxLines);
    EXPECT_EQ(readLines(logPath()).size(), log.lines().size());
    EXPECT_TRUE(fileEqualsMemory(log));
}

// What keeps a log from its file, while the program goes on writing lines.
enum class Refusal { None, ReadOnlyFile, LinkedToDevNull, FolderMovedAway };

const char* nameOf(Refusal refusal) {
    switch (refusal) {
    case Refusal::None:
        return "Writable";
    case Refusal::ReadOnlyFile:
        return "ReadOnlyFile";
    case Refusal::LinkedToDevNull:
        return "LinkedToDevNull";
    case Refusal::FolderMovedAway:
        return "FolderMovedAway";
    }
    return "";
}

void PrintTo(Refusal refusal, std::ostream* os) {
    *os << nameOf(refusal);
}

class ActivityLogCostPerLine : public ActivityLogTest,
                               public ::testing::WithParamInterface<Refusal> {};

// Each line is encoded once, whatever the file does with it: a log whose file refuses
// every line, with ever more lines waiting for it, costs per line what one whose file
// takes them costs.
TEST_P(ActivityLogCostPerLine, EachLineIsEncodedOnce) {
    auto log = loaded(oldLines(0, 10));
    std::optional<testsupport::WithoutFileRightsOverride> asAUser;
    const QString moved = dir.path() + QStringLiteral("-moved");
    switch (GetParam()) {
    case Refusal::None:
        break;
    case Refusal::ReadOnlyFile:
        QFile::setPermissions(logPath(), QFile::ReadOwner);
        asAUser.emplace();
        break;
    case Refusal::LinkedToDevNull:
        QFile::remove(logPath());
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), logPath()));
        break;
    case Refusal::FolderMovedAway:
        ASSERT_TRUE(QDir().rename(dir.path(), moved));
        break;
    }
    const qint64 before = log->bytesEncoded();
    const qsizetype linesBefore = log->lines().size();
    constexpr int kLines = 500;
    for (int i = 0; i < kLines; ++i)
        log->write(QStringLiteral("line %1").arg(i));
    const QStringList lines = log->lines();
    qint64 added = 0;
    for (qsizetype i = linesBefore; i < lines.size(); ++i)
        added += platform::encodeLines({lines[i]}, log->encoding()).size();
    EXPECT_EQ(log->bytesEncoded() - before, added);
    // A refused line leaves its error line in memory beside it.
    EXPECT_EQ(lines.size() - linesBefore, GetParam() == Refusal::None ? kLines : 2 * kLines);
    if (GetParam() == Refusal::FolderMovedAway)
        QDir().rename(moved, dir.path());
}

INSTANTIATE_TEST_SUITE_P(Files, ActivityLogCostPerLine,
                         ::testing::Values(Refusal::None, Refusal::ReadOnlyFile,
                                           Refusal::LinkedToDevNull, Refusal::FolderMovedAway),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

// A trim that must be written in place (the folder takes no new file) and that the
// file-size limit would stop part way is not begun: the file stays whole, and the lines
// wait in memory, appended once the limit allows, as on a full disk.
TEST_F(ActivityLogTest, ATrimInPlaceBeyondTheFileSizeLimitLeavesTheFileWhole) {
    auto log = loaded(oldLines(0, ActivityLog::kMaxLines));
    const QByteArray before = readFile(logPath());
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    {
        const testsupport::WithoutFileRightsOverride asAUser;
        {
            const testsupport::FileSizeLimit limit(rlim_t(before.size() / 2));
            log->write(QStringLiteral("the trim"));
        }
        EXPECT_EQ(readFile(logPath()), before);
        log->write(QStringLiteral("after the limit"));
    }
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray after = readFile(logPath());
    EXPECT_TRUE(after.startsWith(before));
    const QStringList added = linesOf(after.mid(before.size()));
    ASSERT_EQ(added.size(), 3);
    EXPECT_EQ(added[0], kStamp + QStringLiteral("the trim"));
    EXPECT_TRUE(added[1].contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << added[1].toStdString();
    EXPECT_EQ(added[2], kStamp + QStringLiteral("after the limit"));
}

// A work folder named in another script is written as it is named, and reads back so.
TEST_F(ActivityLogTest, ANonLatinWorkFolderRoundTrips) {
    const QString folder = dir.path() + QStringLiteral("/Документы/Solmira/");
    ASSERT_TRUE(QDir().mkpath(folder));
    ActivityLog log;
    log.setWorkDir(folder);
    log.write(QStringLiteral("Work folder ") + folder);
    EXPECT_TRUE(readFile(folder + QStringLiteral("solmiro.log")).contains(folder.toUtf8()));
    ActivityLog again;
    again.setWorkDir(folder);
    again.load();
    EXPECT_EQ(again.lines(), QStringList{kStamp + QStringLiteral("Work folder ") + folder});
}

// Replies are logged one byte per character; the bytes come back as they went, in a new
// UTF-8 log and in an older Latin-1 one.
TEST_F(ActivityLogTest, BytesHeldAsCharactersComeBackFromTheFile) {
    QString reply = QStringLiteral("RD ");
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n')
            reply += QChar(char16_t(b));
    }
    for (const QByteArray& before : {QByteArray(), QByteArray("\xFC\r\n")}) {
        auto log = loaded(before);
        log->write(reply);
        ActivityLog again;
        again.setWorkDir(workDir());
        again.load();
        EXPECT_EQ(again.lines().back(), kStamp + reply);
    }
}

// A log whose file cannot be made (its folder is gone) keeps its lines and the failure in
// memory; the file is tried again a minute later, not at every line, and then takes
// them all.
TEST_F(ActivityLogTest, AFailedSaveKeepsItsLinesAndIsTriedAgainAMinuteLater) {
    ActivityLog log;
    log.setWorkDir(workDir() + QStringLiteral("gone/"));
    log.write(QStringLiteral("kept"));
    QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], kStamp + "kept");
    EXPECT_TRUE(lines[1].startsWith(kStamp + "WriteLog created an error: "))
        << lines[1].toStdString();
    QDir().mkpath(workDir() + QStringLiteral("gone"));
    const QString path = workDir() + QStringLiteral("gone/solmiro.log");
    clock.now = clock.now.addSecs(ActivityLog::kReplaceRetrySeconds - 1);
    log.write(QStringLiteral("within the minute"));
    EXPECT_FALSE(QFile::exists(path));
    clock.now = clock.now.addSecs(1);
    log.write(QStringLiteral("a minute later"));
    EXPECT_TRUE(fileEqualsMemory(log, path));
    EXPECT_EQ(log.lines().size(), 5);
}

struct CutCase {
    const char* name;
    QString line;   // the line the disk fills up in
    qint64 fitting; // how many of its bytes fit
};

class ActivityLogFullDisk : public ActivityLogTest, public ::testing::WithParamInterface<CutCase> {
protected:
    // A log whose file holds its lines, and one more line that the disk takes only
    // GetParam().fitting bytes of.
    std::unique_ptr<ActivityLog> logInSync() {
        auto log = loaded(oldLines(0, 3));
        log->write(QStringLiteral("in sync"));
        return log;
    }
    rlim_t fileLimit() const { return rlim_t(readFile(logPath()).size() + GetParam().fitting); }
};

// After a write that failed, the next one that succeeds appends what the file lacks, so
// the file catches up with memory, error line included, however much of the failed line
// the disk took: the failed append was cut back, so the file is as the last write left
// it, and a disk that is nearly full need not hold a second copy of the log.
TEST_P(ActivityLogFullDisk, TheNextWriteCatchesUp) {
    auto log = logInSync();
    ASSERT_TRUE(fileEqualsMemory(*log));
    const QByteArray before = readFile(logPath());
    const ino_t file = inode();
    {
        const testsupport::FileSizeLimit full(fileLimit());
        log->write(GetParam().line);
    }
    EXPECT_TRUE(log->lines().back().contains(QStringLiteral("WriteLog created an error: ")));
    EXPECT_EQ(readFile(logPath()), before);
    log->write(QStringLiteral("after"));
    EXPECT_TRUE(fileEqualsMemory(*log));
    EXPECT_EQ(log->lines().size(), 7);
    EXPECT_EQ(inode(), file);
}

// The program ends (a signal, a crash, a power cut) right after the failed write: the
// file read at the next start holds no torn entry, and a cut inside a character does not
// make the log a Latin-1 file.
TEST_P(ActivityLogFullDisk, ARestartFindsNoTornLine) {
    auto log = logInSync();
    const QStringList inSync = log->lines();
    ASSERT_EQ(testsupport::runInChildProcess([&] {
                  const testsupport::FileSizeLimit full(fileLimit());
                  log->write(GetParam().line);
              }),
              0);
    auto restarted = std::make_unique<ActivityLog>();
    restarted->setWorkDir(workDir());
    restarted->load();
    EXPECT_EQ(restarted->lines(), inSync);
    EXPECT_EQ(restarted->encoding(), TextEncoding::Utf8);
    restarted->write(QStringLiteral("Документы"));
    ActivityLog again;
    again.setWorkDir(workDir());
    again.load();
    EXPECT_EQ(again.lines().back(), kStamp + QStringLiteral("Документы"));
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, ActivityLogFullDisk,
    ::testing::Values(CutCase{"NothingFits", QStringLiteral("a line that does not fit"), 0},
                      CutCase{"PartOfTheLineFits", QStringLiteral("a line that does not fit"), 10},
                      // The stamp and the first byte of "Д", which takes two.
                      CutCase{"TheCutFallsInsideACharacter", QStringLiteral("Документы"),
                              kStamp.size() + 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Memory is the log: a file another program edited takes the next lines after its edit,
// until the first trim makes it the memory copy again; a file someone removed is made
// again, whole.
TEST_F(ActivityLogTest, AFileChangedBySomeoneElseTakesLinesUntilTheTrim) {
    auto log = loaded(oldLines(0, ActivityLog::kMaxLines - 2));
    writeFile(logPath(), readFile(logPath()) + "edited by hand\r\n");
    log->write(QStringLiteral("one"));
    EXPECT_TRUE(readFile(logPath()).endsWith("edited by hand\r\n" + (kStamp + "one\r\n").toUtf8()));
    log->write(QStringLiteral("two"));
    log->write(QStringLiteral("the trim"));
    EXPECT_TRUE(fileEqualsMemory(*log));
    EXPECT_EQ(log->lines().size(), ActivityLog::kTrimmedLines);
    QFile::remove(logPath());
    log->write(QStringLiteral("three"));
    EXPECT_TRUE(fileEqualsMemory(*log));
}

// A folder in the file's place, a line longer than any the log writes among the newest,
// a file of one giant line; a named pipe, which must not hold start-up for ever.
TEST_F(ActivityLogTest, AFileThatCannotBeUsedThrowsOnLoad) {
    const QByteArray longLine(ActivityLog::kMaxLineLength + 1, 'x');
    for (const QByteArray& file :
         {QByteArray(), "old\r\n" + longLine + "\r\nnew\r\n", QByteArray(20 << 20, 'x')}) {
        QDir(logPath()).removeRecursively();
        if (file.isEmpty())
            QDir().mkpath(logPath());
        else
            writeFile(logPath(), file);
        ActivityLog log;
        log.setWorkDir(workDir());
        EXPECT_THROW(log.load(), platform::Error) << file.size() << " bytes";
    }
    QFile::remove(logPath());
    ASSERT_TRUE(testsupport::makeFifo(logPath()));
    const testsupport::FifoWatchdog watchdog({logPath()});
    ActivityLog log;
    log.setWorkDir(workDir());
    EXPECT_THROW(log.load(), platform::Error);
    EXPECT_FALSE(watchdog.fired());
}

// Logs that hold no line longer than the log writes are read, however their lines end:
// the line end is no part of a line, and a line older than the newest 15000 is not looked
// at, also when the last line has no line end.
TEST_F(ActivityLogTest, ALogWithinTheLimitsIsRead) {
    const QString longest(ActivityLog::kMaxLineLength, QChar(0x20AC)); // three bytes each
    auto log = loaded("old\r\n" + longest.toUtf8() + "\r\n");
    EXPECT_EQ(log->lines(), (QStringList{QStringLiteral("old"), longest}));

    // Longer than a line within the limit could be in bytes, in any encoding.
    QByteArray file = QByteArray(3 * ActivityLog::kMaxLineLength + 1000, 'x') + "\r\n";
    file += oldLines(0, ActivityLog::kMaxLines);
    file.chop(2);
    log = loaded(file);
    EXPECT_EQ(log->lines().size(), ActivityLog::kMaxLines);
    EXPECT_EQ(log->lines().front(), QStringLiteral("old 0"));
    EXPECT_EQ(log->lines().back(), QStringLiteral("old 14999"));
}

// A log the user made read-only is neither written nor replaced (although its folder
// would allow it): each line fails at the open, as a write fails, and stays in memory
// with the failure. Once the file may be written again, the next line catches up.
TEST_F(ActivityLogTest, AReadOnlyLogIsLeftAloneUntilItMayBeWrittenAgain) {
    auto log = loaded(oldLines(0, 100));
    const QByteArray before = readFile(logPath());
    ASSERT_EQ(::chmod(QFile::encodeName(logPath()).constData(), 0444), 0);
    const QFileInfo was(logPath());
    const ino_t file = inode();
    {
        const testsupport::WithoutFileRightsOverride asAUser;
        if (QFile(logPath()).open(QIODevice::WriteOnly | QIODevice::Append))
            GTEST_SKIP() << "the file can still be written";
        for (int i = 0; i < 3; ++i)
            log->write(QStringLiteral("line %1").arg(i));
    }
    const QStringList lines = log->lines();
    ASSERT_EQ(lines.size(), 106);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[100 + 2 * i], kStamp + QStringLiteral("line %1").arg(i));
        EXPECT_TRUE(lines[101 + 2 * i].startsWith(kStamp + "WriteLog created an error: "))
            << lines[101 + 2 * i].toStdString();
    }
    EXPECT_EQ(readFile(logPath()), before);
    EXPECT_EQ(inode(), file);
    EXPECT_EQ(QFileInfo(logPath()).lastModified(), was.lastModified());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("solmiro.log")});

    ASSERT_EQ(::chmod(QFile::encodeName(logPath()).constData(), 0644), 0);
    {
        const testsupport::WithoutFileRightsOverride asAUser;
        log->write(QStringLiteral("writable again"));
    }
    EXPECT_TRUE(fileEqualsMemory(*log));
    EXPECT_EQ(log->lines().size(), 107);
}

// A log the user may write but not read (mode 0200, as a log an administrator collects
// may be): what it ends in cannot be known, so each line goes in as it comes, with no
// line end of its own in front of it.
TEST_F(ActivityLogTest, ALogTheUserMayOnlyWriteTakesEveryLineWithNoBlankLineBefore) {
    auto log = loaded(oldLines(0, 3));
    ASSERT_EQ(::chmod(QFile::encodeName(logPath()).constData(), 0200), 0);
    {
        const testsupport::WithoutFileRightsOverride asAUser;
        if (QFile(logPath()).open(QIODevice::ReadOnly))
            GTEST_SKIP() << "the file can still be read";
        for (int i = 0; i < 3; ++i)
            log->write(QStringLiteral("line %1").arg(i));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(logPath()).constData(), 0644), 0);
    EXPECT_EQ(log->lines().size(), 6);
    EXPECT_TRUE(fileEqualsMemory(*log));
}

// Lines that wait for the file for longer than a trim keeps (the work folder is not known
// yet): at the trim more of them wait than memory keeps. Those the trim drops are lost;
// the others, and nothing before them, go to the file when its whole write fails (the
// log may only be appended to). The log runs in a child process, so that a read outside
// its lines fails the test rather than ending the test program.
TEST_F(ActivityLogTest, MoreLinesWaitingThanATrimKeepsAreAppendedFromTheFirstKept) {
    writeFile(logPath(), oldLines(0, 3));
    const testsupport::AppendOnly appendOnly(logPath());
    if (!appendOnly.isSet())
        GTEST_SKIP() << appendOnly.skipReason("an append-only log").toStdString();
    const QString memory = workDir() + QStringLiteral("memory");
    const int exit = testsupport::runInChildProcess([&] {
        ActivityLog log;
        for (qsizetype i = 0; i <= ActivityLog::kMaxLines; ++i)
            log.write(QStringLiteral("line %1").arg(i));
        log.setWorkDir(workDir());
        log.write(QStringLiteral("the work folder is known")); // and its failure is logged
        log.write(QStringLiteral("after"));
        writeFile(memory, platform::encodeText(log.lines(), log.encoding()));
    });
    ASSERT_EQ(exit, 0) << "-1: the log's process crashed";
    const QByteArray held = readFile(memory);
    const QStringList lines = platform::decodeText(held).lines;
    ASSERT_EQ(lines.size(), ActivityLog::kTrimmedLines + 3);
    EXPECT_EQ(lines.front(), kStamp + "line 1001");
    EXPECT_TRUE(lines[ActivityLog::kTrimmedLines + 1].contains(
        QStringLiteral("WriteLog created an error: ")));
    EXPECT_TRUE(readFile(logPath()) == oldLines(0, 3) + held)
        << "the file holds " << readLines(logPath()).size() << " lines";
}

// A log kept elsewhere through a link stays a link: its lines go into the file it points
// to, by appends and by whole replaces alike.
TEST_F(ActivityLogTest, ALinkedLogStaysALink) {
    QDir(dir.path()).mkpath(QStringLiteral("elsewhere"));
    const QString target = workDir() + QStringLiteral("elsewhere/activity.log");
    writeFile(target, oldLines(0, 3));
    ASSERT_TRUE(QFile::link(QStringLiteral("elsewhere/activity.log"), logPath()));
    ActivityLog log;
    log.setWorkDir(workDir());
    log.load();
    log.write(QStringLiteral("appends"));
    QFile::remove(target); // someone else removes the file: the next write replaces it
    log.write(QStringLiteral("replaces"));
    EXPECT_TRUE(QFileInfo(logPath()).isSymLink());
    EXPECT_EQ(readFile(target),
              oldLines(0, 3) + (kStamp + "appends\r\n" + kStamp + "replaces\r\n").toUtf8());
}

// Bytes this thread has handed to write() so far.
qint64 bytesWrittenByThisThread() {
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = io.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// A disk with less room left than a second copy of the log: the trim's whole write makes
// no copy of the log there, but writes the trimmed log over the file itself, which then
// needs no room it does not have.
TEST_F(ActivityLogTest, ANearlyFullDiskTrimsTheLogInPlace) {
    const QString disk = dir.path() + QStringLiteral("/disk");
    const testsupport::PrivateMount mount(disk, "size=1m");
    if (!mount.mounted())
        GTEST_SKIP() << mount.skipReason("a small disk of the test's own").toStdString();
    const QString path = disk + QStringLiteral("/solmiro.log");
    writeFile(path, oldLines(0, ActivityLog::kMaxLines));
    testsupport::fillDisk(disk, 64 * 1024);
    ASSERT_LT(64 * 1024, readFile(path).size());
    ActivityLog log;
    log.setWorkDir(disk + u'/');
    log.load();
    struct stat was {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &was), 0);
    log.write(QStringLiteral("the trim"));
    struct stat is {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &is), 0);
    EXPECT_EQ(is.st_ino, was.st_ino);
    EXPECT_EQ(log.lines().size(), ActivityLog::kTrimmedLines);
    EXPECT_EQ(readFile(path), platform::encodeText(log.lines(), log.encoding()));
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("filler"), QStringLiteral("solmiro.log")}));
}

// A disk with less room left than a second copy of the log, which writes every block it
// overwrites anew (copy on write, as btrfs does), and has less room than the trimmed
// log: the trim's whole write fails at once, without touching the file, and the line is
// appended all the same. The trim is tried again a minute later (or at the next trim),
// not at every line.
TEST_F(ActivityLogTest, ANearlyFullCopyOnWriteDiskTakesAppendedLinesAndTheTrimWaits) {
    const QString disk = dir.path() + QStringLiteral("/disk");
    const testsupport::PrivateMount mount(disk, "size=1m");
    if (!mount.mounted())
        GTEST_SKIP() << mount.skipReason("a small disk of the test's own").toStdString();
    const QString path = disk + QStringLiteral("/solmiro.log");
    writeFile(path, oldLines(0, ActivityLog::kMaxLines - 5));
    const QString filler = testsupport::fillDisk(disk, 64 * 1024);
    ASSERT_LT(64 * 1024, readFile(path).size());

    testsupport::FileCalls calls;
    calls.setReportedRoom(64 * 1024, true);
    ActivityLog log;
    log.setWorkDir(disk + u'/');
    log.load();
    struct stat was {};
    ::stat(QFile::encodeName(path).constData(), &was);
    const auto sameFile = [&] {
        struct stat is {};
        return ::stat(QFile::encodeName(path).constData(), &is) == 0 && is.st_ino == was.st_ino;
    };
    for (int i = 0; i < 5; ++i)
        log.write(QStringLiteral("line %1").arg(i));
    ASSERT_EQ(readLines(path).size(), ActivityLog::kMaxLines);

    const qint64 before = bytesWrittenByThisThread();
    log.write(QStringLiteral("the trim"));
    const qint64 written = bytesWrittenByThisThread() - before;
    EXPECT_LT(written, 4096);
    QStringList lines = readLines(path);
    EXPECT_EQ(lines.size(), ActivityLog::kMaxLines + 1);
    EXPECT_EQ(lines.back(), kStamp + "the trim");
    EXPECT_TRUE(sameFile());
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("filler"), QStringLiteral("solmiro.log")}));
    EXPECT_TRUE(log.lines().back().contains(QStringLiteral("WriteLog created an error: ")));

    // Room again, but within the minute: the lines, the failure's among them, are
    // appended.
    QFile::remove(filler);
    calls.setReportedRoom(1 << 30, true);
    clock.now = clock.now.addSecs(30);
    log.write(QStringLiteral("within the minute"));
    lines = readLines(path);
    EXPECT_EQ(lines.size(), ActivityLog::kMaxLines + 3);
    EXPECT_TRUE(lines[lines.size() - 2].contains(QStringLiteral("WriteLog created an error: ")));
    EXPECT_TRUE(sameFile());

    clock.now = clock.now.addSecs(31);
    log.write(QStringLiteral("a minute later"));
    EXPECT_EQ(readFile(path), platform::encodeText(log.lines(), log.encoding()));
    EXPECT_EQ(log.lines().size(), ActivityLog::kTrimmedLines + 3);
    EXPECT_FALSE(sameFile());
}

// A log the user may write, in a folder the user may not (one an administrator keeps):
// every line reaches it, from the first write after start-up on; the trim rewrites it in
// place.
TEST_F(ActivityLogTest, ALogThatMayBeWrittenInAFolderThatMayNotTakesEveryLine) {
    auto log = loaded(oldLines(0, ActivityLog::kMaxLines - 2));
    const ino_t file = inode();
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0500), 0);
    {
        const testsupport::WithoutFileRightsOverride asAUser;
        if (QFile(workDir() + QStringLiteral("probe")).open(QIODevice::WriteOnly))
            GTEST_SKIP() << "the folder can still be written";
        for (int i = 0; i < 5; ++i) {
            log->write(QStringLiteral("line %1").arg(i));
            EXPECT_TRUE(fileEqualsMemory(*log)) << "line " << i;
        }
    }
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
    EXPECT_EQ(log->lines().size(), ActivityLog::kTrimmedLines + 2);
    EXPECT_EQ(log->lines().back(), kStamp + "line 4");
    EXPECT_EQ(inode(), file);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("solmiro.log")});
}

struct ClockStep {
    const char* name;
    qint64 seconds; // how the clock moves after the failed trim
};

void PrintTo(const ClockStep& step, std::ostream* os) {
    *os << step.name;
}

class ActivityLogTrimWait : public ActivityLogTest,
                            public ::testing::WithParamInterface<ClockStep> {};

// A log that may only be appended to (chattr +a) takes every line; its trim waits, with
// the lines appended meanwhile, until it may be rewritten a minute later. A clock set
// back a minute counts as a minute passed, so that it cannot hold the trim back.
TEST_P(ActivityLogTrimWait, AnAppendOnlyLogTakesEveryLineAndTheTrimWaits) {
    const int kept = int(ActivityLog::kMaxLines) - 2;
    auto log = loaded(oldLines(0, kept));
    {
        const testsupport::AppendOnly appendOnly(logPath());
        if (!appendOnly.isSet())
            GTEST_SKIP() << appendOnly.skipReason("an append-only log").toStdString();
        for (int i = 0; i < 5; ++i)
            log->write(QStringLiteral("line %1").arg(i));
    }
    // The trim's failure is logged after the line that made it.
    const QStringList lines = readLines(logPath());
    ASSERT_EQ(lines.size(), kept + 6);
    EXPECT_EQ(lines.front(), QStringLiteral("old 0"));
    EXPECT_EQ(lines[kept - 1], QStringLiteral("old %1").arg(kept - 1));
    EXPECT_EQ(lines.mid(kept + 4), log->lines().mid(log->lines().size() - 2));
    EXPECT_EQ(lines[kept + 2], kStamp + "line 2");
    EXPECT_TRUE(lines[kept + 3].contains(QStringLiteral("WriteLog created an error: ")))
        << lines[kept + 3].toStdString();

    clock.now = clock.now.addSecs(GetParam().seconds);
    log->write(QStringLiteral("may be rewritten"));
    EXPECT_TRUE(fileEqualsMemory(*log));
    EXPECT_EQ(readLines(logPath()).size(), ActivityLog::kTrimmedLines + 4);
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, ActivityLogTrimWait,
    ::testing::Values(ClockStep{"AMinuteLater", ActivityLog::kReplaceRetrySeconds},
                      ClockStep{"TheClockSetBackAMinute", -ActivityLog::kReplaceRetrySeconds}),
    [](const auto& info) { return std::string(info.param.name); });

// A whole write that failed at a trim waits a minute, but no longer than the next trim:
// that is a new trim point, where the log is written whole although the minute has not
// passed.
TEST_F(ActivityLogTest, AFailedTrimIsTriedAgainAtTheNextTrimWithinTheMinute) {
    auto log = loaded(oldLines(0, ActivityLog::kMaxLines - 1));
    {
        const testsupport::AppendOnly appendOnly(logPath());
        if (!appendOnly.isSet())
            GTEST_SKIP() << appendOnly.skipReason("an append-only log").toStdString();
        log->write(QStringLiteral("the last before the trim"));
        log->write(QStringLiteral("the trim"));
    }
    ASSERT_EQ(log->lines().size(), ActivityLog::kTrimmedLines + 1); // with the failure
    clock.now = clock.now.addSecs(ActivityLog::kReplaceRetrySeconds / 2);
    while (log->lines().size() < ActivityLog::kMaxLines)
        log->write(QStringLiteral("within the minute"));
    EXPECT_FALSE(fileEqualsMemory(*log)); // appended only
    const ino_t appendedTo = inode();

    log->write(QStringLiteral("the next trim"));
    EXPECT_EQ(log->lines().size(), ActivityLog::kTrimmedLines);
    EXPECT_TRUE(fileEqualsMemory(*log));
    EXPECT_NE(inode(), appendedTo);
}

TEST_F(ActivityLogTest, TwoThreadsWritingAtOnceLoseNothingAndKeepGroupsTogether) {
    ActivityLog log;
    log.setWorkDir(workDir());
    constexpr int kGroups = 40;
    auto writer = [&](const QString& who) {
        for (int i = 0; i < kGroups; ++i) {
            const auto hold = log.hold();
            log.write(who + QStringLiteral(" first %1").arg(i));
            log.write(who + QStringLiteral(" second %1").arg(i));
        }
    };
    std::thread a(writer, QStringLiteral("A"));
    std::thread b(writer, QStringLiteral("B"));
    a.join();
    b.join();
    const QStringList lines = readLines(logPath());
    ASSERT_EQ(lines.size(), 4 * kGroups);
    for (int i = 0; i < lines.size(); i += 2) {
        const QString first = lines[i].mid(kStamp.size());
        const QString second = lines[i + 1].mid(kStamp.size());
        EXPECT_EQ(second,
                  QString(first).replace(QStringLiteral("first"), QStringLiteral("second")));
    }
}

// The entries of the program's own in a list of lines: another program's lines and the
// older ones carry no time stamp of this test's clock.
QStringList ours(const QStringList& lines) {
    QStringList own;
    for (const QString& line : lines) {
        if (line.startsWith(kStamp))
            own << line;
    }
    return own;
}

struct LogFileState {
    const char* name;
    QByteArray file;         // the log as start-up finds it
    QByteArray between = {}; // what another program appends after the first line
    qint64 fits = -1;        // how many bytes of the first line the disk takes
    bool appendOnly = false;
};

void PrintTo(const LogFileState& state, std::ostream* os) {
    *os << state.name;
}

class ActivityLogFileStates : public ActivityLogTest,
                              public ::testing::WithParamInterface<LogFileState> {};

// Whatever the file holds, and whatever another program or a full disk does to it, each
// line is appended to it on a line of its own, after everything that was there: the same
// file, no temporary file, nothing of it rewritten. A file that may only be appended to
// takes the lines as well.
TEST_P(ActivityLogFileStates, EveryLineIsAppendedOnALineOfItsOwn) {
    const LogFileState& state = GetParam();
    auto log = loaded(state.file);
    const ino_t file = inode();
    std::optional<testsupport::AppendOnly> appendOnly;
    if (state.appendOnly) {
        appendOnly.emplace(logPath());
        if (!appendOnly->isSet())
            GTEST_SKIP() << appendOnly->skipReason("an append-only log").toStdString();
    }
    testsupport::TemporaryFilesMade made(dir.path());
    if (state.fits >= 0) {
        const testsupport::FileSizeLimit full(rlim_t(readFile(logPath()).size() + state.fits));
        log->write(QStringLiteral("first"));
    } else {
        log->write(QStringLiteral("first"));
    }
    if (!state.between.isEmpty()) {
        QFile other(logPath());
        ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Append));
        other.write(state.between);
    }
    log->write(QStringLiteral("second"));
    log->write(QStringLiteral("third"));

    const QByteArray after = readFile(logPath());
    EXPECT_TRUE(after.startsWith(state.file));
    EXPECT_TRUE(after.endsWith("\r\n"));
    QStringList expected = linesOf(state.file);
    // A torn line that a file which may only be appended to keeps stands on its own.
    if (state.fits > 0 && state.appendOnly)
        expected << QString(kStamp + "first\r\n").left(state.fits).remove(u'\r').remove(u'\n');
    const QStringList written = ours(log->lines());
    const qsizetype beforeOther = state.between.isEmpty() ? written.size() : 1;
    expected << written.mid(0, beforeOther) << linesOf(state.between) << written.mid(beforeOther);
    EXPECT_EQ(linesOf(after), expected);
    EXPECT_EQ(inode(), file);
    EXPECT_EQ(made.count(), 0);
}

const QByteArray kCrLfLog = "old 0\r\nold 1\r\n";

// Each state, with the file as it usually is and made append-only.
std::vector<LogFileState> logFileStates() {
    const std::vector<LogFileState> states{
        {"CrLfLog", kCrLfLog},
        {"EmptyLog", ""},
        {"AnotherProgramsLfLineEnds", "old 0\nold 1\n"},
        {"ALastLineWithoutALineEnd", "a\nb\rc"},
        {"AByteOrderMark", "\xEF\xBB\xBFold 0\r\n"},
        {"AnotherProgramAppendsALine", kCrLfLog, "another program\n"},
        {"AnotherProgramAppendsWithoutALineEnd", kCrLfLog, "another program"},
        {"AFullDiskTearsTheFirstLine", kCrLfLog, {}, 10},
        {"AFullDiskTearsTheFirstLineBetweenCrAndLf", kCrLfLog, {}, kStamp.size() + 6},
    };
    std::vector<LogFileState> all;
    for (const LogFileState& state : states) {
        all.push_back(state);
        LogFileState appendOnly = state;
        appendOnly.appendOnly = true;
        all.push_back(appendOnly);
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(States, ActivityLogFileStates, ::testing::ValuesIn(logFileStates()),
                         [](const auto& info) {
                             return std::string(info.param.name) +
                                    (info.param.appendOnly ? "AppendOnly" : "");
                         });

// A log of more than 15000 lines that may only be appended to: the first line is also
// the first trim, which cannot be written; the line is appended all the same.
TEST_F(ActivityLogTest, AnAppendOnlyLogOfMoreThan15000LinesTakesTheFirstLine) {
    auto log = loaded(oldLines(0, ActivityLog::kMaxLines + 500));
    const testsupport::AppendOnly appendOnly(logPath());
    if (!appendOnly.isSet())
        GTEST_SKIP() << appendOnly.skipReason("an append-only log").toStdString();
    log->write(QStringLiteral("first"));
    log->write(QStringLiteral("second"));
    const QStringList lines = readLines(logPath());
    ASSERT_EQ(lines.size(), ActivityLog::kMaxLines + 500 + 3);
    EXPECT_EQ(lines[ActivityLog::kMaxLines + 500], kStamp + "first");
    EXPECT_TRUE(lines[ActivityLog::kMaxLines + 501].contains(QStringLiteral("WriteLog created")));
    EXPECT_EQ(lines.back(), kStamp + "second");
}

struct Room {
    const char* name;
    bool fallocate;  // the file system takes room ahead
    bool appendOnly; // the log may only be appended to
};

void PrintTo(const Room& room, std::ostream* os) {
    *os << room.name;
}

class ActivityLogLittleRoom : public ActivityLogTest, public ::testing::WithParamInterface<Room> {};

// The lines of a log file without those a full disk tore and the file did not let be cut
// back: each is the start of the line after it, or the last line, without a line end.
QStringList withoutTornLines(const QByteArray& file) {
    QStringList lines = linesOf(file);
    if (!file.isEmpty() && !file.endsWith('\n'))
        lines.removeLast();
    QStringList whole;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool torn = i + 1 < lines.size() && lines[i + 1].size() > lines[i].size() &&
                          lines[i + 1].startsWith(lines[i]);
        if (!torn)
            whole << lines[i];
    }
    return whole;
}

// A disk with room for a few hundred lines but not for a second copy of a 12000-line log
// with another program's line ends: lines are appended, one small write each, and no
// temporary file is made. Once the disk is full, each line costs one small write that
// fails; when a little room comes back, the waiting lines that fit go in, at no more
// than the bytes they take; when there is room for all, all of them.
TEST_P(ActivityLogLittleRoom, LinesAreAppendedAtTheCostOfTheRoomTheyTake) {
    const QString disk = dir.path() + QStringLiteral("/disk");
    const testsupport::PrivateMount mount(disk, "size=3m");
    if (!mount.mounted())
        GTEST_SKIP() << mount.skipReason("a small disk of the test's own").toStdString();
    const QString path = disk + QStringLiteral("/solmiro.log");
    QByteArray old;
    for (int i = 0; i < 12000; ++i)
        old += "old line " + QByteArray::number(i) + QByteArray(80, '.') + '\n';
    writeFile(path, old);
    const QString spare = disk + QStringLiteral("/spare");
    writeFile(spare, QByteArray(16 * 1024, 's'));
    const QString filler = testsupport::fillDisk(disk, 400 * 1024);
    ActivityLog log;
    log.setWorkDir(disk + u'/');
    log.load();
    std::optional<testsupport::AppendOnly> appendOnly;
    if (GetParam().appendOnly) {
        appendOnly.emplace(path);
        if (!appendOnly->isSet())
            GTEST_SKIP() << appendOnly->skipReason("an append-only log").toStdString();
    }
    testsupport::FileCalls calls;
    calls.setFallocateUnsupported(!GetParam().fallocate);
    testsupport::TemporaryFilesMade made(disk);
    struct stat was {};
    ::stat(QFile::encodeName(path).constData(), &was);
    const auto inFile = [&] {
        return ours(withoutTornLines(readFile(path)));
    };

    for (int i = 0; i < 100; ++i)
        log.write(QStringLiteral("room %1").arg(i));
    EXPECT_EQ(inFile(), ours(log.lines()));
    EXPECT_LE(calls.bytesHandedToWrite(), 100 * 4096);
    EXPECT_EQ(made.count(), 0);

    // Full, once the room left in the file's last block is taken.
    const QString rest = testsupport::fillDisk(disk);
    for (int i = 0; i < 100; ++i)
        log.write(QStringLiteral("full %1").arg(i));
    const qsizetype full = inFile().size();
    EXPECT_EQ(inFile(), ours(log.lines()).first(full));
    qint64 handed = calls.bytesHandedToWrite();
    for (int i = 100; i < 400; ++i)
        log.write(QStringLiteral("full %1").arg(i));
    EXPECT_LE(calls.bytesHandedToWrite() - handed, 300 * 4096);
    EXPECT_EQ(inFile().size(), full);

    // 16 KiB free again, for a part of what waits: what fits goes in, in order, at the
    // cost of what it takes, short of less than a line; the chunk that tears keeps the
    // whole lines it wrote.
    const qsizetype waiting = ours(log.lines()).size() - full;
    qsizetype longest = 0;
    for (const QString& line : ours(log.lines()).mid(full))
        longest = qMax(longest, line.toUtf8().size() + 2);
    const qint64 size = QFileInfo(path).size();
    QFile::remove(spare);
    handed = calls.bytesHandedToWrite();
    log.write(QStringLiteral("room again"));
    const QStringList reached = inFile();
    const qsizetype arrived = reached.size() - full;
    EXPECT_GT(arrived, 0);
    EXPECT_LT(arrived, waiting);
    EXPECT_TRUE(reached == ours(log.lines()).first(reached.size()));
    const qint64 grown = QFileInfo(path).size() - size;
    EXPECT_GT(grown, 16 * 1024 - longest);
    EXPECT_LE(calls.bytesHandedToWrite() - handed, grown + 2 * 2048);
    if (!GetParam().appendOnly) {
        EXPECT_TRUE(readFile(path).endsWith("\r\n"));
    }

    QFile::remove(rest);
    QFile::remove(filler);
    log.write(QStringLiteral("room for all"));
    EXPECT_TRUE(inFile() == ours(log.lines()))
        << inFile().size() << " lines of " << ours(log.lines()).size() << " in the file";
    struct stat is {};
    ::stat(QFile::encodeName(path).constData(), &is);
    EXPECT_EQ(is.st_ino, was.st_ino);
    EXPECT_EQ(made.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Disks, ActivityLogLittleRoom,
                         ::testing::Values(Room{"RoomTakenAhead", true, false},
                                           Room{"NoRoomTakenAhead", false, false},
                                           Room{"RoomTakenAheadAppendOnly", true, true},
                                           Room{"NoRoomTakenAheadAppendOnly", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// No write of the log leaves a descriptor open, whether it appends, trims, fails or makes
// the file again.
TEST_F(ActivityLogTest, NoWriteLeavesADescriptorOpen) {
    auto log = loaded(oldLines(0, ActivityLog::kMaxLines - 1));
    const auto costsNoDescriptor = [&](const char* what) {
        const int before = testsupport::openDescriptorCount();
        log->write(QString::fromLatin1(what));
        EXPECT_EQ(testsupport::openDescriptorCount(), before) << what;
    };
    costsNoDescriptor("an append");
    costsNoDescriptor("a trim");
    {
        const testsupport::FileSizeLimit full(1);
        costsNoDescriptor("an append that fails");
    }
    {
        const testsupport::AppendOnly appendOnly(logPath());
        while (log->lines().size() < ActivityLog::kMaxLines)
            log->write(QStringLiteral("up to the next trim"));
        costsNoDescriptor("a trim that fails");
    }
    QFile::remove(logPath());
    costsNoDescriptor("a file made again");
}

// Without /proc (a chroot, a container that does not mount it), a log in a plain folder
// is written: appended, trimmed and made.
TEST_F(ActivityLogTest, ALogInAPlainFolderNeedsNoProc) {
    auto log = loaded(oldLines(0, ActivityLog::kMaxLines - 1));
    const testsupport::PrivateMount noProc(QStringLiteral("/proc"), "size=4k");
    if (!noProc.mounted())
        GTEST_SKIP() << noProc.skipReason("/proc hidden by a mount").toStdString();
    log->write(QStringLiteral("appended"));
    EXPECT_TRUE(fileEqualsMemory(*log));
    log->write(QStringLiteral("trimmed"));
    EXPECT_TRUE(fileEqualsMemory(*log));
    EXPECT_EQ(log->lines().size(), ActivityLog::kTrimmedLines);
    QFile::remove(logPath());
    log->write(QStringLiteral("made"));
    EXPECT_TRUE(fileEqualsMemory(*log));
}

} // namespace
