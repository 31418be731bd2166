// The program as a user starts it: a process of its own under the offscreen platform.
#include "support/FifoWatchdog.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

using testsupport::readLines;
using testsupport::waitUntil;

QProcessEnvironment environmentWithDocuments(const QString& documents) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SOLMIRA_DOCUMENTS"), documents);
    // The online probe goes to a loopback port nobody listens on: the test stays offline.
    env.insert(QStringLiteral("SOLMIRA_PROBE_URL"), QStringLiteral("http://127.0.0.1:9/"));
    return env;
}

// The program starts with SIGTERM, SIGINT and SIGHUP as they are by default but for
// `ignored` (0: none), whatever the tests were started with: an ignored signal stays
// ignored across exec (that is how nohup works), and the program keeps it so.
void startWithTerminationSignals(QProcess& program, int ignored = 0) {
    program.setChildProcessModifier([ignored] {
        for (const int number : {SIGTERM, SIGINT, SIGHUP})
            ::signal(number, number == ignored ? SIG_IGN : SIG_DFL);
    });
    program.start(QStringLiteral(SOLMIRO_EXECUTABLE), {});
}

// Start-up is behind the program once the settings have placed the window: a close
// then saves the window's position.
bool waitForSettingsLoaded(const QString& log) {
    return waitUntil(
        [&] {
            return readLines(log).join(u'\n').contains(
                QStringLiteral("Completed loading settings."));
        },
        std::chrono::seconds(30));
}

// The program ended as closing its window ends it: its last log line says so and the
// close saved the window's position.
void expectEndedCleanly(QProcess& program, const QString& docs) {
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QStringList lines = readLines(docs + QStringLiteral("/Solmira/solmiro.log"));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.back().endsWith(QStringLiteral(" - Solmira is shutting down.")))
        << lines.back().toStdString();
    const QString ini =
        QString::fromLatin1(testsupport::readFile(docs + QStringLiteral("/Solmira/solmiro.ini")));
    EXPECT_TRUE(ini.contains(QStringLiteral("MainFormLastXPos=")));
}

struct EndingSignal {
    const char* name;
    int number;
};

void PrintTo(const EndingSignal& signal, std::ostream* os) {
    *os << signal.name;
}

// The session asking the program to close, Ctrl+C in its terminal, and the terminal it was
// started from being closed: each ends it as closing the window does.
class ProgramAskedToEnd : public ::testing::TestWithParam<EndingSignal> {};

TEST_P(ProgramAskedToEnd, StartsWritesItsBannerAndShutsDownCleanly) {
    QTemporaryDir docs;
    QProcess program;
    program.setProcessEnvironment(environmentWithDocuments(docs.path()));
    startWithTerminationSignals(program);
    ASSERT_TRUE(program.waitForStarted());
    const QString log = docs.path() + QStringLiteral("/Solmira/solmiro.log");
    ASSERT_TRUE(waitUntil([&] { return readLines(log).size() >= 2; }, std::chrono::seconds(30)));
    QStringList lines = readLines(log);
    EXPECT_TRUE(lines[0].endsWith(QString(97, u'*')));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" - Solmira (1.0.0.0) is starting up.")));

    ASSERT_TRUE(waitForSettingsLoaded(log));
    ASSERT_EQ(::kill(pid_t(program.processId()), GetParam().number), 0);
    expectEndedCleanly(program, docs.path());
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramAskedToEnd,
                         ::testing::Values(EndingSignal{"SIGTERM", SIGTERM},
                                           EndingSignal{"SIGINT", SIGINT},
                                           EndingSignal{"SIGHUP", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

// The signals whose disposition the kernel reports in the process's status under
// `field`: "SigIgn" for ignored, "SigCgt" for caught by a handler.
bool signalIn(qint64 pid, const char* field, int number) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return (line.mid(prefix.size()).trimmed().toULongLong(nullptr, 16) >> (number - 1)) &
                   1U;
    }
    return false;
}

struct IgnoredSignal {
    const char* name;
    int number;
    int endedBy; // a signal the program still ends on
};

void PrintTo(const IgnoredSignal& signal, std::ostream* os) {
    *os << signal.name;
}

// Started under nohup (SIGHUP ignored), as a background job of a script (SIGINT
// ignored), or with SIGTERM ignored: the program keeps what it was given and ends on
// the other signals as ever.
class ProgramStartedWithASignalIgnored : public ::testing::TestWithParam<IgnoredSignal> {};

TEST_P(ProgramStartedWithASignalIgnored, KeepsIgnoringItAndEndsCleanlyOnAnother) {
    QTemporaryDir docs;
    QProcess program;
    program.setProcessEnvironment(environmentWithDocuments(docs.path()));
    program.setWorkingDirectory(docs.path());
    const int ignored = GetParam().number;
    startWithTerminationSignals(program, ignored);
    ASSERT_TRUE(program.waitForStarted());
    const qint64 pid = program.processId();
    ASSERT_TRUE(waitForSettingsLoaded(docs.path() + QStringLiteral("/Solmira/solmiro.log")));

    // An ignored signal is discarded, never delivered, so there is no sign of its
    // arrival to wait for: the test reads the disposition the kernel reports (the
    // handlers were set before start-up began), and then sees that nothing more happens.
    EXPECT_TRUE(signalIn(pid, "SigIgn", ignored));
    EXPECT_FALSE(signalIn(pid, "SigCgt", ignored));
    ASSERT_EQ(::kill(pid_t(pid), ignored), 0);
    // Only the "nothing more happens" check: a program that caught the signal would be
    // gone well within this.
    EXPECT_FALSE(program.waitForFinished(1000));
    ASSERT_EQ(program.state(), QProcess::Running) << "exit code " << program.exitCode();

    EXPECT_TRUE(signalIn(pid, "SigCgt", GetParam().endedBy));
    ASSERT_EQ(::kill(pid_t(pid), GetParam().endedBy), 0);
    expectEndedCleanly(program, docs.path());
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramStartedWithASignalIgnored,
                         ::testing::Values(IgnoredSignal{"SIGHUP", SIGHUP, SIGTERM},
                                           IgnoredSignal{"SIGINT", SIGINT, SIGTERM},
                                           IgnoredSignal{"SIGTERM", SIGTERM, SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

// Under a file-size limit (ulimit -f) a write past it fails; the program runs on, and
// its log, cut back after the failed append, ends in a whole line.
TEST(Program, RunsOnUnderAFileSizeLimitAndItsLogEndsInAWholeLine) {
    constexpr qint64 limit = 100 * 1024;
    QTemporaryDir docs;
    const QString work = docs.path() + QStringLiteral("/Solmira/");
    ASSERT_TRUE(QDir().mkpath(work));
    // An old log written as the program writes it, 200 bytes short of the limit: fewer
    // than start-up's lines take.
    QByteArray old;
    for (int i = 0; old.size() < limit - 300; ++i)
        old += QStringLiteral("2020/01/02 03:04:05:%1 - An old line\r\n")
                   .arg(i % 1000, 3, 10, QChar(u'0'))
                   .toLatin1();
    old += "2020/01/02 03:04:06:000 - " + QByteArray(limit - 200 - old.size() - 28, 'x') + "\r\n";
    ASSERT_EQ(old.size(), limit - 200);
    const QString log = work + QStringLiteral("solmiro.log");
    testsupport::writeFile(log, old);

    QProcess program;
    program.setProcessEnvironment(environmentWithDocuments(docs.path()));
    program.setWorkingDirectory(docs.path());
    program.setChildProcessModifier([] {
        // The program must ignore SIGXFSZ itself, not inherit the test's ignoring it.
        ::signal(SIGXFSZ, SIG_DFL);
        rlimit fsize{};
        ::getrlimit(RLIMIT_FSIZE, &fsize);
        fsize.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &fsize);
    });
    program.start(QStringLiteral(SOLMIRO_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForStarted());

    // The failed online probe goes to the day's error log from the message loop, after
    // start-up has written its lines to the log (or tried to).
    const QString errorLogs = work + QStringLiteral("Error Logs");
    ASSERT_TRUE(waitUntil(
        [&] {
            return program.state() == QProcess::NotRunning ||
                   !QDir(errorLogs).entryList(QDir::Files).isEmpty();
        },
        std::chrono::seconds(30)));
    ASSERT_EQ(program.state(), QProcess::Running)
        << "exit status " << program.exitStatus() << ", code " << program.exitCode();
    // Start-up wrote past the limit: its last lines wait in memory.
    EXPECT_FALSE(
        readLines(log).join(u'\n').contains(QStringLiteral("Completed loading settings.")));

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QByteArray written = testsupport::readFile(log);
    EXPECT_LE(written.size(), limit);
    EXPECT_TRUE(written.startsWith(old));
    EXPECT_TRUE(written.endsWith("\r\n")) << written.right(80).toStdString();
}

TEST(Program, WithoutADocumentsFolderItEndsWritingNothing) {
    QTemporaryDir scratch;
    // The probe runs just before the box: its request says the program is there.
    testsupport::LocalHttpServer web;
    QProcess program;
    auto env = environmentWithDocuments(QString());
    env.remove(QStringLiteral("SOLMIRA_DOCUMENTS"));
    env.insert(QStringLiteral("HOME"), scratch.path());
    // The desktop's user-dirs file names no documents folder.
    const QString config = scratch.filePath(QStringLiteral("config"));
    QDir().mkpath(config);
    testsupport::writeFile(config + QStringLiteral("/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\n");
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("SOLMIRA_PROBE_URL"), web.url(QStringLiteral("/probe")).toString());
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(scratch.path());
    program.start(QStringLiteral(SOLMIRO_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForStarted());
    // The box waits for the user; on the offscreen platform nobody answers, so the test
    // asks the program to end. Not before it is at the box: until its handlers are set, a
    // request to end kills it, as it does any program.
    ASSERT_TRUE(waitUntil([&] { return !web.paths.isEmpty(); }, std::chrono::seconds(30)));
    program.terminate();
    // The web server answers only while the test's events run.
    ASSERT_TRUE(waitUntil([&] { return program.state() == QProcess::NotRunning; },
                          std::chrono::seconds(30)));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    QDirIterator it(scratch.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        EXPECT_FALSE(file.endsWith(QStringLiteral("solmiro.log")) ||
                     file.endsWith(QStringLiteral("solmiro.ini")) ||
                     file.contains(QStringLiteral("Solmira")))
            << file.toStdString();
    }
}

// Named pipes where the log, the settings file and the day's error log belong: the
// program neither waits on them at start-up nor when it ends. The log's pipe is moved
// aside and a new log begins; the settings read as defaults; the error is lost.
TEST(Program, StartsAndEndsNormallyWithNamedPipesForItsFiles) {
    QTemporaryDir docs;
    const QString work = docs.path() + QStringLiteral("/Solmira/");
    QDir().mkpath(work + QStringLiteral("Error Logs"));
    QStringList pipes{work + QStringLiteral("solmiro.log"), work + QStringLiteral("solmiro.ini")};
    // The program may start on either side of midnight.
    const QDate today = QDate::currentDate();
    for (const QDate& day : {today, today.addDays(1)})
        pipes << work + QStringLiteral("Error Logs/") + day.toString(QStringLiteral("yyyy-MM-dd")) +
                     QStringLiteral(".txt");
    for (const QString& pipe : pipes)
        ASSERT_TRUE(testsupport::makeFifo(pipe)) << pipe.toStdString();

    QProcess program;
    program.setProcessEnvironment(environmentWithDocuments(docs.path()));
    program.start(QStringLiteral(SOLMIRO_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForStarted());
    const QString log = work + QStringLiteral("solmiro.log");
    // Until the program has moved the pipe aside, the test must not open it either.
    EXPECT_TRUE(waitUntil(
        [&] {
            return !testsupport::isFifo(log) && readLines(log).join(u'\n').contains(
                                                    QStringLiteral("Completed loading settings."));
        },
        std::chrono::seconds(30)));
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000)); // else the program is killed as it goes
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(readLines(log).back().endsWith(QStringLiteral(" - Solmira is shutting down.")));
    const QStringList aside =
        QDir(work).entryList({QStringLiteral("solmiro.log.unreadable-*")}, QDir::System);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(testsupport::isFifo(work + aside[0]));
    for (const QString& pipe : pipes.mid(1))
        EXPECT_TRUE(testsupport::isFifo(pipe)) << pipe.toStdString();
}

} // namespace
