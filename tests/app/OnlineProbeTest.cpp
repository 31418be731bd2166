#include "OnlineTestSupport.h"
#include "app/OnlineConfig.h"
#include "platform/Timer.h"
#include "support/FifoWatchdog.h"

#include <QCheckBox>
#include <QElapsedTimer>

namespace {

using testsupport::LocalHttpServer;
using testsupport::waitUntil;

TEST_F(OnlineTest, APageWhoseTitleHoldsTheWordMeansOnline) {
    page("<html><head><title>Welcome to SOLMIRA's probe</title></head><body></body></html>");
    bool busyDuringLoad = false;
    server.onRequest = [&](const QString&) {
        busyDuringLoad = main->BusyIECheck;
        main->CheckForUpdate(true); // ignored while the probe runs
    };
    EXPECT_TRUE(main->CheckOnline());
    EXPECT_TRUE(busyDuringLoad);
    EXPECT_FALSE(main->BusyIECheck);
    EXPECT_FALSE(main->tmrUpdate->enabled());
    EXPECT_EQ(server.paths, QStringList{"/probe"});
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(OnlineTest, EveryOtherOutcomeIsOfflineAndOnlyFailuresAreLogged) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool logged;
    };
    const Case cases[] = {
        {"title without the word", [&] { page("<title>Some other site</title>"); }, false},
        {"no title", [&] { page("<html><body>Solmira</body></html>"); }, false},
        {"a page that never answers within the limit",
         [&] {
             server.respond(QStringLiteral("/probe"), LocalHttpServer::silent());
             main->WebConfig.probeLimitMs = 200;
         },
         false},
        {"an HTTP error", [&] { page("<title>Solmira</title>", 404); }, true},
        {"nobody listening (offline)",
         [&] { main->WebConfig.probeUrl = LocalHttpServer::refusingUrl(QStringLiteral("/probe")); },
         true},
        {"not a web address",
         [&] { main->WebConfig.probeUrl = QUrl(QStringLiteral("file:///etc/hostname")); }, true},
    };
    // Each probe may take 30 s unless its case shortens that. A probe that runs to a 30 s
    // limit takes nearly all of it (a coarse timer fires at most 5% early), so ending within
    // half of it tells an answer, or the shorter limit, from the long one on any machine.
    constexpr int longLimitMs = 30000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(docs.path() + QStringLiteral("/Solmira/Error Logs/2016-05-04.txt"));
        main->WebConfig.probeUrl = server.url(QStringLiteral("/probe"));
        main->WebConfig.probeLimitMs = longLimitMs;
        c.arrange();
        QElapsedTimer since;
        since.start();
        EXPECT_FALSE(main->CheckOnline());
        EXPECT_LT(since.elapsed(), longLimitMs / 2);
        EXPECT_FALSE(main->BusyIECheck);
        const QStringList logged = errors();
        if (c.logged) {
            ASSERT_EQ(logged.size(), 1);
            EXPECT_TRUE(logged[0].startsWith(QStringLiteral("CheckOnline - Error: ")))
                << logged[0].toStdString();
            EXPECT_GT(logged[0].size(), 21); // with the failure's text
        } else {
            EXPECT_TRUE(logged.isEmpty()) << logged.join('|').toStdString();
        }
    }
}

// The probe's failure goes to the day's error log; a named pipe there holds neither the
// probe nor the splash step that runs it.
TEST_F(OnlineTest, AFailureWithANamedPipeForTheDaysErrorLogDoesNotWait) {
    const QString day = docs.path() + QStringLiteral("/Solmira/Error Logs/2016-05-04.txt");
    QDir().mkpath(QFileInfo(day).path());
    ASSERT_TRUE(testsupport::makeFifo(day));
    const testsupport::FifoWatchdog watchdog({day});
    main->WebConfig.probeUrl = LocalHttpServer::refusingUrl(QStringLiteral("/probe"));
    EXPECT_FALSE(main->CheckOnline());
    EXPECT_FALSE(watchdog.fired());
    EXPECT_TRUE(testsupport::isFifo(day));
}

// The whole start-up, as the user sees it: closing the window while the probe page
// loads ends the probe at once (not after its 30 s) and the program, with no update
// check armed and nothing logged.
TEST_F(OnlineTest, ClosingDuringTheProbeEndsItAtOnce) {
    main->WebConfig.probeLimitMs = 30000;
    server.respond(QStringLiteral("/probe"), LocalHttpServer::silent());
    server.onRequest = [&](const QString&) {
        main->close();
    };
    // Started before the probe: a probe that ran to its limit would take nearly all of it
    // (a coarse timer fires at most 5% early); ending within half of it is no such probe,
    // however slow the machine.
    QElapsedTimer since;
    since.start();
    main->FormCreate();
    ASSERT_TRUE(
        waitUntil([&] { return main->MustClose && !main->BusyIECheck; }, std::chrono::seconds(60)));
    EXPECT_LT(since.elapsed(), main->WebConfig.probeLimitMs / 2);
    EXPECT_TRUE(platform::terminated());
    EXPECT_FALSE(main->Online);
    EXPECT_FALSE(main->tmrUpdate->enabled());
    EXPECT_TRUE(errors().isEmpty());
}

// The whole road from start-up to the offer: the probe finds the computer online, the
// update check is armed, runs, finds a newer version and opens the product page.
TEST_F(OnlineTest, AtStartUpAnOnlineProbeLeadsToTheUpdateOffer) {
    page("<title>solmira</title>");
    server.respond(QStringLiteral("/solmiro/versions.txt"), {200, "solmiro.exe:9.0.0.0\r\n"});
    main->WebConfig.updateDelayMs = 50;
    main->FormCreate();
    ASSERT_TRUE(waitUntil([&] { return !boxes.boxes.empty(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(main->Online);
    EXPECT_EQ(server.paths, (QStringList{"/probe", "/solmiro/versions.txt"}));
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("Update available"));
    EXPECT_EQ(opened, QStringList{server.base() + QStringLiteral("/solmiro/solmiro.html")});
    EXPECT_FALSE(main->tmrUpdate->enabled());
}

TEST(OnlineConfig, BuiltInAddressesAreHttpsAndTheEnvironmentOverridesThem) {
    {
        testsupport::ScopedEnv url("SOLMIRA_PROBE_URL", std::nullopt);
        testsupport::ScopedEnv word("SOLMIRA_PROBE_WORD", QByteArray(""));
        testsupport::ScopedEnv host("SOLMIRA_UPDATE_HOST", std::nullopt);
        const OnlineConfig config = OnlineConfig::fromEnvironment();
        EXPECT_EQ(config.probeUrl.scheme(), QStringLiteral("https"));
        EXPECT_FALSE(config.probeWord.isEmpty()); // an empty variable counts as not set
        EXPECT_EQ(config.versionListUrl().scheme(), QStringLiteral("https"));
        EXPECT_EQ(config.versionListUrl().path(), QStringLiteral("/solmiro/versions.txt"));
        EXPECT_EQ(config.productPageUrl().path(), QStringLiteral("/solmiro/solmiro.html"));
        EXPECT_EQ(config.probeLimitMs, 30000);
        EXPECT_EQ(config.updateDelayMs, 7000);
        EXPECT_EQ(config.downloadLimitMs, 15000);
        EXPECT_EQ(config.waitStepMs, 50);
        EXPECT_TRUE(config.openDocument);
    }
    testsupport::ScopedEnv url("SOLMIRA_PROBE_URL", QByteArray("http://127.0.0.1:9/page?x=1"));
    testsupport::ScopedEnv word("SOLMIRA_PROBE_WORD", QByteArray("Hello"));
    testsupport::ScopedEnv host("SOLMIRA_UPDATE_HOST", QByteArray("http://127.0.0.1:8080/"));
    const OnlineConfig config = OnlineConfig::fromEnvironment();
    EXPECT_EQ(config.probeUrl, QUrl(QStringLiteral("http://127.0.0.1:9/page?x=1")));
    EXPECT_EQ(config.probeWord, QStringLiteral("Hello"));
    EXPECT_EQ(config.versionListUrl(),
              QUrl(QStringLiteral("http://127.0.0.1:8080/solmiro/versions.txt")));
    EXPECT_EQ(config.productPageUrl(),
              QUrl(QStringLiteral("http://127.0.0.1:8080/solmiro/solmiro.html")));
}

} // namespace
