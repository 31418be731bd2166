#include "app/formMain.h"
#include "app/formSplash.h"
#include "platform/Application.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"
#include "platform/Timer.h"
#include "support/FifoWatchdog.h"
#include "support/FileCalls.h"
#include "support/PrivateMount.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using testsupport::readLines;
using testsupport::waitUntil;

// The main window with the online probe replaced: it counts the probes and can run a
// piece of the test while "the probe is loading".
class ProbedMain : public TfrmMain {
public:
    int probes = 0;
    bool answer = false;
    std::function<void()> duringProbe;
    bool CheckOnline() override {
        ++probes;
        BusyIECheck = true;
        if (duringProbe)
            duringProbe();
        BusyIECheck = false;
        return answer;
    }
};

class StartupTest : public ::testing::Test {
protected:
    QTemporaryDir docs;
    std::optional<testsupport::ScopedEnv> env;
    testsupport::MessageBoxRecorder boxes;
    std::unique_ptr<ProbedMain> main;

    void SetUp() override {
        platform::resetTerminatedForTests();
        env.emplace("SOLMIRA_DOCUMENTS", docs.path().toUtf8());
        frmSplash = new TfrmSplash();
        frmSplash->show();
        main = std::make_unique<ProbedMain>();
        frmMain = main.get();
    }
    void TearDown() override {
        main.reset();
        frmMain = nullptr;
        delete frmSplash;
        platform::resetTerminatedForTests();
    }
    QString workDir() const { return docs.path() + QStringLiteral("/Solmira/"); }
    QStringList logLines() const { return readLines(workDir() + QStringLiteral("solmiro.log")); }
    bool pollingOn() const { return main->chkPoll->isChecked() && main->tmrPoll->enabled(); }
};

TEST_F(StartupTest, FormCreateSetsUpTheWindowTheWorkFolderAndTheBanner) {
    main->FormCreate();
    EXPECT_EQ(main->WorkDir, workDir());
    EXPECT_EQ(main->IniFileName, workDir() + QStringLiteral("solmiro.ini"));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Solmira ") + main->AppVer);
    EXPECT_EQ(main->AppVer, QStringLiteral("1.0.0.0"));
    EXPECT_EQ(main->size(), QSize(TfrmMain::kClientWidth, TfrmMain::kClientHeight));
    EXPECT_EQ(main->PageControl1->currentIndex(), 0);
    EXPECT_EQ(main->PageControl1->count(), 4);
    EXPECT_EQ(main->PageControl1->tabText(1), QStringLiteral("Debug"));
    EXPECT_TRUE(main->tmrStartup->enabled());
    EXPECT_TRUE(main->StartingUp);
    EXPECT_TRUE(main->FullLogging);
    EXPECT_EQ(main->Pollcntr, 20);
    EXPECT_TRUE(main->UpdateSilent);
    EXPECT_EQ(main->tmrPoll->interval(), 300);
    ASSERT_NE(frmSplash, nullptr);
    EXPECT_EQ(frmSplash->lblVersion->text(), QStringLiteral("Version: 1.0.0.0"));
    EXPECT_EQ(frmSplash->lblInfo->text(), QStringLiteral("Loading settings..."));
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" - ") + QString(97, u'*')));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" - Solmira (1.0.0.0) is starting up.")));
}

TEST_F(StartupTest, NormalOrderClosesTheSplashProbesOnceAndSwitchesPollingOn) {
    QElapsedTimer since;
    since.start();
    main->FormCreate();
    ASSERT_TRUE(waitUntil([&] { return main->SplashClosed && pollingOn(); }));
    EXPECT_GE(since.elapsed(), 550); // 100 ms start-up step + 500 ms splash step
    EXPECT_FALSE(main->StartingUp);
    EXPECT_TRUE(main->CloseSplash);
    EXPECT_EQ(frmSplash, nullptr);
    EXPECT_EQ(main->probes, 1);
    EXPECT_FALSE(main->tmrUpdate->enabled()); // offline: no update check
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(StartupTest, ASuccessfulProbeArmsTheUpdateCheckWhenAllowed) {
    main->answer = true;
    main->FormCreate();
    ASSERT_TRUE(waitUntil([&] { return pollingOn(); }));
    EXPECT_TRUE(main->Online);
    EXPECT_TRUE(main->tmrUpdate->enabled());
    EXPECT_EQ(main->tmrUpdate->interval(), 7000);
}

// The start-up step is held back until the close has run: the close pumps messages for
// 50 ms or more, and a busy machine can stretch that past the step's 100 ms (and the
// splash step's 500 ms after it), which is the other order of events.
TEST_F(StartupTest, SplashClosedBeforeTheStartupStepProbesTwiceAndPollingStillStarts) {
    main->FormCreate();
    main->tmrStartup->setEnabled(false);
    main->CloseSplashScreen();       // as a message box during the first 100 ms would
    EXPECT_TRUE(main->SplashClosed); // branch A ran inside the call
    EXPECT_EQ(frmSplash, nullptr);
    EXPECT_EQ(main->probes, 1);
    EXPECT_FALSE(pollingOn());
    main->tmrStartup->setEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return pollingOn(); })); // branch B after the start-up step
    EXPECT_EQ(main->probes, 2);
}

// The start-up step runs here, directly, so that no message is pumped between it and the
// close: however busy the machine, the close comes before the splash step it armed.
TEST_F(StartupTest, SplashClosedAfterTheStartupStepLeavesPollingOff) {
    main->FormCreate();
    QElapsedTimer sinceTheStartupStep;
    sinceTheStartupStep.start();
    main->tmrStartupTimer();
    ASSERT_FALSE(main->StartingUp);
    main->CloseSplashScreen();
    ASSERT_TRUE(waitUntil([&] { return main->SplashClosed; }));
    // The close left the splash timer its 500 ms.
    EXPECT_GE(sinceTheStartupStep.elapsed(), 500);
    EXPECT_EQ(main->probes, 1);
    EXPECT_FALSE(pollingOn());
    // No step is armed any more that could switch polling on or probe again.
    EXPECT_FALSE(main->tmrStartup->isArmed());
    EXPECT_FALSE(main->tmrSplash->isArmed());
}

TEST(StartupWithoutDocuments, ProbesThenShowsOneBoxAndEndsWithoutWritingAnything) {
    platform::resetTerminatedForTests();
    // The desktop's user-dirs file names no documents folder.
    QTemporaryDir config;
    testsupport::writeFile(config.filePath(QStringLiteral("user-dirs.dirs")),
                           "XDG_DOCUMENTS_DIR=\n");
    testsupport::ScopedEnv configHome("XDG_CONFIG_HOME", config.path().toUtf8());
    testsupport::ScopedEnv env("SOLMIRA_DOCUMENTS", std::nullopt);
    testsupport::MessageBoxRecorder boxes;
    frmSplash = new TfrmSplash();
    ProbedMain main;
    frmMain = &main;
    int probesBeforeBox = -1;
    boxes.answer = platform::IDOK;
    main.duringProbe = [&] {
        probesBeforeBox = int(boxes.boxes.size());
    };
    main.FormCreate();
    EXPECT_EQ(main.probes, 1);
    EXPECT_EQ(probesBeforeBox, 0); // the probe ran before the box
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral(
                                 "Unable to determine My Documents folder path - application "
                                 "will now close.")});
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("Solmira"));
    EXPECT_TRUE(platform::terminated());
    EXPECT_EQ(frmSplash, nullptr);
    EXPECT_FALSE(main.tmrStartup->enabled());
    EXPECT_FALSE(main.chkPoll->isChecked());
    EXPECT_TRUE(main.WorkDir.isEmpty());
    main.FormDestroy();
    frmMain = nullptr;
    platform::resetTerminatedForTests();
}

TEST_F(StartupTest, ClosingDuringTheDownloadIsRefusedButThePositionIsSaved) {
    main->FormCreate();
    main->CheckingForUpdates = true;
    main->move(120, 80);
    EXPECT_FALSE(main->close());
    EXPECT_FALSE(main->MustClose);
    EXPECT_FALSE(platform::terminated());
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral(
                                 "Busy checking for an updated version of the application.\r\r"
                                 "Please wait for a few seconds and try again.")});
    platform::IniFile ini(main->IniFileName);
    EXPECT_EQ(ini.readInteger(QStringLiteral("General"), QStringLiteral("MainFormLastXPos"), -1),
              main->pos().x());
    EXPECT_EQ(ini.readInteger(QStringLiteral("General"), QStringLiteral("MainFormLastYPos"), -1),
              main->pos().y());

    main->CheckingForUpdates = false;
    EXPECT_TRUE(main->FormCloseQuery());
    EXPECT_TRUE(main->MustClose);
    EXPECT_TRUE(platform::terminated());
}

TEST_F(StartupTest, AFailedPositionWriteStillClosesAndSetsMustClose) {
    main->FormCreate();
    QDir(workDir()).removeRecursively(); // the settings file cannot be written now
    EXPECT_TRUE(main->FormCloseQuery());
    EXPECT_TRUE(main->MustClose);
    EXPECT_TRUE(platform::terminated());
    platform::resetTerminatedForTests();
    main->CheckingForUpdates = true;
    main->MustClose = false;
    EXPECT_FALSE(main->FormCloseQuery());
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(StartupTest, ClosingDuringTheProbeEndsTheProgramWithoutAnUpdateCheck) {
    main->answer = true;
    main->duringProbe = [&] {
        main->close();
    };
    main->FormCreate();
    ASSERT_TRUE(waitUntil([&] { return main->probes == 1 && !main->BusyIECheck; }));
    EXPECT_TRUE(main->MustClose);
    EXPECT_TRUE(platform::terminated());
    EXPECT_FALSE(main->tmrUpdate->enabled());
}

TEST_F(StartupTest, ShutDownWritesTheLastLineAndFreesTheLogAndLocks) {
    main->FormCreate();
    main->FormDestroy();
    EXPECT_EQ(main->LogFile, nullptr);
    EXPECT_EQ(main->MRCommand, nullptr);
    EXPECT_EQ(main->MRInvInfo, nullptr);
    EXPECT_EQ(main->MRInvData, nullptr);
    EXPECT_TRUE(logLines().back().endsWith(QStringLiteral(" - Solmira is shutting down.")));
    main->WriteLog(QStringLiteral("after the end")); // no log any more: nothing happens
    EXPECT_FALSE(logLines().back().endsWith(QStringLiteral("after the end")));
}

struct UnreadableLogCase {
    const char* name;
    QByteArray file; // empty: a folder or a named pipe where the file should be
    bool namedPipe = false;
};

class StartupWithAnUnreadableLog : public StartupTest,
                                   public ::testing::WithParamInterface<UnreadableLogCase> {};

TEST_P(StartupWithAnUnreadableLog, MovesItAsideAndGoesOn) {
    const QString log = workDir() + QStringLiteral("solmiro.log");
    QDir().mkpath(workDir());
    if (GetParam().namedPipe)
        ASSERT_TRUE(testsupport::makeFifo(log));
    else if (GetParam().file.isEmpty())
        QDir().mkpath(log + QStringLiteral("/inside")); // cannot be read as a file
    else
        testsupport::writeFile(log, GetParam().file);
    {
        const testsupport::FifoWatchdog watchdog({log});
        main->FormCreate();
        EXPECT_FALSE(watchdog.fired());
    }
    EXPECT_TRUE(main->tmrStartup->enabled());
    const QStringList aside = QDir(workDir()).entryList(
        {QStringLiteral("solmiro.log.unreadable-*")}, QDir::AllEntries | QDir::System);
    ASSERT_EQ(aside.size(), 1);
    if (GetParam().namedPipe)
        EXPECT_TRUE(testsupport::isFifo(workDir() + aside[0]));
    else if (GetParam().file.isEmpty())
        EXPECT_TRUE(QDir(workDir() + aside[0] + QStringLiteral("/inside")).exists());
    else
        EXPECT_EQ(testsupport::readFile(workDir() + aside[0]), GetParam().file); // nothing lost
    EXPECT_TRUE(logLines()[1].endsWith(QStringLiteral("is starting up.")));
    const QStringList errors =
        QDir(workDir() + QStringLiteral("Error Logs")).entryList(QDir::Files);
    ASSERT_EQ(errors.size(), 1);
    const QStringList errorLines = readLines(workDir() + QStringLiteral("Error Logs/") + errors[0]);
    EXPECT_TRUE(errorLines.back().contains(QStringLiteral("The activity log could not be read")));
    EXPECT_TRUE(errorLines.back().contains(aside[0]));
}

INSTANTIATE_TEST_SUITE_P(Logs, StartupWithAnUnreadableLog,
                         ::testing::Values(UnreadableLogCase{"AFolder", QByteArray()},
                                           UnreadableLogCase{"ANamedPipe", QByteArray(), true},
                                           UnreadableLogCase{"AGiantLine",
                                                             "old\r\n" + QByteArray(20 << 20, 'x') +
                                                                 "\r\nnew\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another user who made the work folder can plant a link at the very name the unreadable
// log would be moved to, pointing at a file of the user's that does not exist yet. The
// log takes the next free name, and the link stays as it was, leading nowhere still.
TEST_F(StartupTest, AnUnreadableLogIsMovedToAFreeNameAndNothingThereIsFollowed) {
    const testsupport::FakeClock clock(QDateTime(QDate(2026, 12, 15), QTime(1, 2, 3)));
    const QString log = workDir() + QStringLiteral("solmiro.log");
    QDir().mkpath(workDir());
    const QByteArray unreadable = "old\r\n" + QByteArray(70000, 'x') + "\r\n";
    testsupport::writeFile(log, unreadable);
    const QString taken = log + QStringLiteral(".unreadable-20261215-010203");
    const QString profile = docs.path() + QStringLiteral("/.profile");
    ASSERT_TRUE(QFile::link(profile, taken));
    main->FormCreate();
    EXPECT_FALSE(QFile::exists(profile));
    EXPECT_EQ(QFileInfo(taken).symLinkTarget(), profile);
    EXPECT_EQ(testsupport::readFile(taken + QStringLiteral("-2")), unreadable);
    EXPECT_TRUE(logLines()[1].endsWith(QStringLiteral("is starting up.")));
    const QStringList errorLines =
        readLines(workDir() + QStringLiteral("Error Logs/2026-12-15.txt"));
    ASSERT_FALSE(errorLines.isEmpty());
    EXPECT_TRUE(errorLines.back().endsWith(QStringLiteral("It was moved to ") + taken +
                                           QStringLiteral("-2")))
        << errorLines.back().toStdString();
}

// A log that cannot be renamed (here a file mounted over its name, as a container is
// given one) is not copied either: nothing is made beside it, and it stays as it is,
// taking the new lines at its end.
TEST_F(StartupTest, AnUnreadableLogThatCannotBeMovedStaysWholeAndNothingIsCopied) {
    QDir().mkpath(workDir());
    const QString log = workDir() + QStringLiteral("solmiro.log");
    const QString host = docs.path() + QStringLiteral("/host.log");
    const QByteArray unreadable = "old\r\n" + QByteArray(70000, 'x');
    testsupport::writeFile(host, unreadable);
    testsupport::writeFile(log, "");
    const testsupport::PrivateMount mount(log, testsupport::PrivateMount::BindOf{host});
    if (!mount.mounted())
        GTEST_SKIP() << mount.skipReason("a file mounted over the log's name").toStdString();
    testsupport::TemporaryFilesMade copies(workDir(), [](const QString& name) {
        return name.startsWith(QStringLiteral("solmiro.log."));
    });
    ASSERT_TRUE(copies.watching());
    main->FormCreate();
    EXPECT_EQ(copies.count(), 0);
    const QByteArray kept = testsupport::readFile(host);
    EXPECT_TRUE(kept.startsWith(unreadable + "\r\n"));
    EXPECT_TRUE(kept.mid(unreadable.size()).contains("is starting up.\r\n"))
        << kept.mid(unreadable.size()).toStdString();
    const QStringList errors =
        QDir(workDir() + QStringLiteral("Error Logs")).entryList(QDir::Files);
    ASSERT_EQ(errors.size(), 1);
    const QString error = readLines(workDir() + QStringLiteral("Error Logs/") + errors[0]).back();
    EXPECT_TRUE(error.contains(QStringLiteral("It could not be moved aside")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("It is left as it is"))) << error.toStdString();
}

// Another user's links in a work folder anyone may write, at the log's and the settings'
// names, lead to files of the user's: nothing of them is read, the log starts anew in
// memory, the settings are the defaults, and both say why.
TEST_F(StartupTest, NothingIsReadThroughAnotherUsersLink) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: links owned by another user";
    QDir().mkpath(workDir());
    ASSERT_EQ(::chmod(QFile::encodeName(workDir()).constData(), 0777), 0);
    const QString notes = docs.path() + QStringLiteral("/notes.txt");
    const QString settings = docs.path() + QStringLiteral("/settings.ini");
    testsupport::writeFile(notes, "private notes\r\n");
    testsupport::writeFile(settings, "[General]\r\nPollInt=4321\r\nFullLogging=0\r\n");
    for (const auto& [target, name] : {std::pair{notes, QStringLiteral("solmiro.log")},
                                       std::pair{settings, QStringLiteral("solmiro.ini")}}) {
        const QByteArray link = QFile::encodeName(workDir() + name);
        ASSERT_TRUE(QFile::link(target, workDir() + name));
        ASSERT_EQ(::lchown(link.constData(), 2002, 2002), 0);
    }
    main->FormCreate();
    const QString lines = main->LogFile->lines().join(u'\n');
    EXPECT_FALSE(lines.contains(QStringLiteral("private"))) << lines.toStdString();
    EXPECT_EQ(main->PollInt, 300);
    EXPECT_TRUE(main->FullLogging);
    const QString refused =
        QStringLiteral("It is reached through a link that another user made, and such a link is "
                       "not followed");
    EXPECT_TRUE(lines.contains(QStringLiteral("LoadSettingsFromIni created an error: Cannot open "
                                              "file \"") +
                               workDir() + QStringLiteral("solmiro.ini\". ") + refused))
        << lines.toStdString();
    const QStringList errors =
        QDir(workDir() + QStringLiteral("Error Logs")).entryList(QDir::Files);
    ASSERT_EQ(errors.size(), 1);
    const QString error = readLines(workDir() + QStringLiteral("Error Logs/") + errors[0]).back();
    EXPECT_TRUE(error.endsWith(QStringLiteral("The activity log could not be read (Cannot open "
                                              "file \"") +
                               workDir() + QStringLiteral("solmiro.log\". ") + refused +
                               QStringLiteral("). It is left as it is, and the log starts anew "
                                              "in memory.")))
        << error.toStdString();
    EXPECT_EQ(testsupport::readFile(notes), "private notes\r\n");
    EXPECT_EQ(testsupport::readFile(settings), "[General]\r\nPollInt=4321\r\nFullLogging=0\r\n");
}

// A signal asking the program to end is handled at the first event pump of FormCreate,
// before the settings have placed the window, as a close request like this one.
TEST_F(StartupTest, ACloseRequestBeforeTheWindowIsPlacedKeepsTheRememberedPosition) {
    QDir().mkpath(workDir());
    const QByteArray ini = "[General]\r\nMainFormLastXPos=123\r\nMainFormLastYPos=45\r\n";
    testsupport::writeFile(workDir() + QStringLiteral("solmiro.ini"), ini);
    QTimer::singleShot(0, main.get(), [this] { main->close(); });
    main->FormCreate();
    EXPECT_TRUE(main->MustClose);
    EXPECT_TRUE(platform::terminated());
    platform::IniFile settings(main->IniFileName);
    EXPECT_EQ(
        settings.readInteger(QStringLiteral("General"), QStringLiteral("MainFormLastXPos"), -1),
        123);
    EXPECT_EQ(
        settings.readInteger(QStringLiteral("General"), QStringLiteral("MainFormLastYPos"), -1),
        45);
    // Once placed, a close request saves where the window is.
    main->move(200, 100);
    main->FormCloseQuery();
    EXPECT_EQ(
        settings.readInteger(QStringLiteral("General"), QStringLiteral("MainFormLastXPos"), -1),
        main->pos().x());
}

// Temporary files that replaces interrupted by a crash left behind go at start-up; files
// the program did not make stay, whatever their names. A settings file kept elsewhere
// through a link has its replaces' leftovers beside it, in a folder that is not the
// program's: there only those named after it go.
TEST_F(StartupTest, LeftoverTemporaryFilesAreRemovedAndNothingElse) {
    QDir().mkpath(workDir() + QStringLiteral("Error Logs"));
    QDir().mkpath(docs.path() + QStringLiteral("/dotfiles"));
    testsupport::writeFile(docs.path() + QStringLiteral("/dotfiles/solmira.ini"), "x");
    ASSERT_TRUE(QFile::link(QStringLiteral("../dotfiles/solmira.ini"),
                            workDir() + QStringLiteral("solmiro.ini")));
    const QStringList leftovers{QStringLiteral("solmiro.log.solmira-tmp-Ab12Cd"),
                                QStringLiteral("solmiro.ini.solmira-tmp-000000"),
                                QStringLiteral("Error Logs/2016-05-04.txt.solmira-tmp-q1W2e3"),
                                QStringLiteral("../dotfiles/solmira.ini.solmira-tmp-Zz9Yy8")};
    const QStringList kept{QStringLiteral("solmiro.log.bak"),
                           QStringLiteral("solmiro.log.XyZ123"),
                           QStringLiteral("notes.solmira-tmp"),
                           QStringLiteral("Error Logs/2016-05-04.txt.old"),
                           QStringLiteral("../dotfiles/notes.txt.solmira-tmp-Ab12Cd"),
                           QStringLiteral("../dotfiles/solmiro.ini.solmira-tmp-Ab12Cd")};
    for (const QString& name : leftovers + kept)
        testsupport::writeFile(workDir() + name, "x");
    main->FormCreate();
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFile::exists(workDir() + name)) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFile::exists(workDir() + name)) << name.toStdString();
    // Start-up wrote the load view into the linked file.
    EXPECT_TRUE(QFileInfo(workDir() + QStringLiteral("solmiro.ini")).isSymLink());
    EXPECT_TRUE(testsupport::readFile(docs.path() + QStringLiteral("/dotfiles/solmira.ini"))
                    .contains("LoadViewPower=1"));
}

// A log kept elsewhere through a link has its replaces' leftovers beside it, as a linked
// settings file has: they go at start-up, and there only those named after the log's own
// file do.
TEST_F(StartupTest, LeftoversBesideALinkedLogAreRemovedAndNothingElse) {
    const QString logs = docs.path() + QStringLiteral("/logs/");
    QDir().mkpath(logs);
    QDir().mkpath(workDir());
    testsupport::writeFile(logs + QStringLiteral("activity.log"), "kept elsewhere\r\n");
    ASSERT_TRUE(QFile::link(QStringLiteral("../logs/activity.log"),
                            workDir() + QStringLiteral("solmiro.log")));
    const QStringList leftovers{QStringLiteral("activity.log.solmira-tmp-Ab12Cd"),
                                QStringLiteral("activity.log.solmira-tmp-000000")};
    const QStringList kept{QStringLiteral("activity.log.bak"),
                           QStringLiteral("solmiro.log.solmira-tmp-Ab12Cd"),
                           QStringLiteral("notes.txt.solmira-tmp-Ab12Cd")};
    for (const QString& name : leftovers + kept)
        testsupport::writeFile(logs + name, "x");
    main->FormCreate();
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFile::exists(logs + name)) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFile::exists(logs + name)) << name.toStdString();
    // The log stays a link, and its file took the start-up lines.
    EXPECT_TRUE(QFileInfo(workDir() + QStringLiteral("solmiro.log")).isSymLink());
    EXPECT_TRUE(testsupport::readFile(logs + QStringLiteral("activity.log"))
                    .startsWith("kept elsewhere\r\n"));
    EXPECT_TRUE(logLines().join(u'\n').contains(QStringLiteral("is starting up.")));
}

// The work folder under documents named in another script: both logs are written there
// and name it as it is named.
TEST(StartupInANonLatinFolder, BothLogsRoundTripTheFoldersName) {
    platform::resetTerminatedForTests();
    QTemporaryDir base;
    const QString docs = base.path() + QStringLiteral("/Документы");
    QDir().mkpath(docs);
    testsupport::ScopedEnv env("SOLMIRA_DOCUMENTS", docs.toUtf8());
    TfrmMain main;
    frmMain = &main;
    main.FormCreate();
    const QString workDir = docs + QStringLiteral("/Solmira/");
    EXPECT_EQ(main.WorkDir, workDir);
    main.LogError(QStringLiteral("in ") + workDir);
    main.WriteLog(QStringLiteral("in ") + workDir);
    const auto log = platform::loadTextFile(workDir + QStringLiteral("solmiro.log"));
    EXPECT_TRUE(log.lines.back().endsWith(QStringLiteral(" - in ") + workDir));
    const QStringList errorLogs =
        QDir(workDir + QStringLiteral("Error Logs")).entryList(QDir::Files);
    ASSERT_EQ(errorLogs.size(), 1);
    const auto errors =
        platform::loadTextFile(workDir + QStringLiteral("Error Logs/") + errorLogs[0]);
    EXPECT_EQ(errors.lines[2], QStringLiteral("Workdir: ") + workDir);
    EXPECT_TRUE(errors.lines.back().endsWith(QStringLiteral(" - in ") + workDir));
    main.FormDestroy();
    frmMain = nullptr;
    platform::resetTerminatedForTests();
}

TEST_F(StartupTest, DisplayChangeRestoresTheFixedSize) {
    main->FormCreate();
    main->setFixedSize(300, 200);
    main->WMDisplayChange();
    EXPECT_EQ(main->size(), QSize(TfrmMain::kClientWidth, TfrmMain::kClientHeight));
}

TEST_F(StartupTest, DraggingKeepsTheWindowInsideTheDesktop) {
    main->FormCreate();
    const QRect d = QGuiApplication::primaryScreen()->virtualGeometry();
    WinRect drag{d.left() - 100, d.top() - 100, d.left() + 100, d.top()};
    main->WMMoving(drag);
    EXPECT_EQ(drag, (WinRect{d.left() + 4, d.top() + 4, d.left() + 204, d.top() + 104}));
    const int right = d.left() + d.width(), bottom = d.top() + d.height();
    drag = WinRect{right - 100, bottom - 50, right + 100, bottom + 50};
    main->WMMoving(drag);
    EXPECT_EQ(drag, (WinRect{right - 204, bottom - 104, right - 4, bottom - 4}));
}

} // namespace
