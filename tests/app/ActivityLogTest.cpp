#include "app/ActivityLog.h"

#include "platform/Error.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

using testsupport::readFile;
using testsupport::readLines;
using testsupport::writeFile;

const QDateTime kNow(QDate(2016, 5, 4), QTime(13, 7, 9, 42));
const QString kStamp = QStringLiteral("2016/05/04 13:07:09:042 - ");

class ActivityLogTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    testsupport::FakeClock clock{kNow};
    testsupport::ScopedFormatSettings separators{{u'.', u'/', u':'}};
    QString workDir() const { return dir.path() + u'/'; }
    QString logPath() const { return workDir() + QStringLiteral("solmiro.log"); }
};

struct EntryCase {
    const char* name;
    QString line;
    QString expected;
};

class ActivityLogEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ActivityLogEntries, FormatsTheLine) {
    testsupport::ScopedFormatSettings separators{{u'.', u'/', u':'}};
    EXPECT_EQ(ActivityLog::formatEntry(GetParam().line, kNow), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ActivityLogEntries,
    ::testing::Values(EntryCase{"Empty", QString(), QString()},
                      EntryCase{"OnlyBlanksAndControls", QStringLiteral(" \t\r\n \x01"), QString()},
                      EntryCase{"LineBreaksBecomeBlanks", QStringLiteral("a\r\nb"),
                                kStamp + QStringLiteral("a  b")},
                      EntryCase{"NotTrimmed", QStringLiteral("  word  "),
                                kStamp + QStringLiteral("  word  ")},
                      EntryCase{"BytesAsCharacters", QStringLiteral("(\u00B7\u00A9"),
                                kStamp + QStringLiteral("(\u00B7\u00A9")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ActivityLogStamp, UsesTheUsersSeparators) {
    testsupport::ScopedFormatSettings separators{{u',', u'.', u'.'}};
    EXPECT_EQ(ActivityLog::formatEntry(QStringLiteral("x"), kNow),
              QStringLiteral("2016.05.04 13.07.09.042 - x"));
}

TEST_F(ActivityLogTest, EveryWriteRewritesTheWholeFileWithCrLf) {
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

TEST_F(ActivityLogTest, KeepsTheNewest15000Lines) {
    QStringList old;
    for (int i = 0; i < 20000; ++i)
        old << QStringLiteral("old %1").arg(i);
    writeFile(logPath(), (old.join(QStringLiteral("\r\n")) + "\r\n").toLatin1());
    ActivityLog log;
    log.setWorkDir(workDir());
    log.load();
    EXPECT_EQ(log.lines().size(), 20000); // no cap when read
    log.write(QStringLiteral("new"));
    const QStringList lines = readLines(logPath());
    ASSERT_EQ(lines.size(), ActivityLog::kMaxLines);
    EXPECT_EQ(lines.front(), QStringLiteral("old 5001"));
    EXPECT_EQ(lines.back(), kStamp + "new");
    log.write(QStringLiteral("newer"));
    EXPECT_EQ(readLines(logPath()).front(), QStringLiteral("old 5002"));
}

TEST_F(ActivityLogTest, AByteOrderMarkIsKept) {
    writeFile(logPath(), QByteArray("\xEF\xBB\xBF") + "alt \xC3\xBC\r\n");
    ActivityLog log;
    log.setWorkDir(workDir());
    log.load();
    log.write(QStringLiteral("neu ü"));
    EXPECT_EQ(readFile(logPath()), QByteArray("\xEF\xBB\xBF") + "alt \xC3\xBC\r\n" +
                                       kStamp.toUtf8() + "neu \xC3\xBC\r\n");
}

TEST_F(ActivityLogTest, AFailedSaveKeepsTheEntryAndAnErrorLineInMemory) {
    ActivityLog log;
    log.setWorkDir(workDir() + QStringLiteral("gone/"));
    log.write(QStringLiteral("kept"));
    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], kStamp + "kept");
    EXPECT_TRUE(lines[1].startsWith(kStamp + "WriteLog created an error: "))
        << lines[1].toStdString();
    // Once the folder is there the next write saves everything.
    QDir().mkpath(workDir() + QStringLiteral("gone"));
    log.write(QStringLiteral("saved"));
    EXPECT_EQ(readLines(workDir() + QStringLiteral("gone/solmiro.log")).size(), 3);
}

TEST_F(ActivityLogTest, AnUnreadableFileThrowsOnLoad) {
    QDir().mkpath(logPath()); // a folder where the file should be
    ActivityLog log;
    log.setWorkDir(workDir());
    EXPECT_THROW(log.load(), platform::Error);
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

} // namespace
