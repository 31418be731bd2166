/*
 * Runs the Downloader and PageLoader against a local HTTP server that answers, fails or stays
 * silent, or against an address where no server listens. start() throws for anything but a web
 * address. A started download runs on the event loop while waitSleeping or waitUntil pumps it, and
 * ends in Finished, Failed or TimedOut. Its data, status, type and message can be read afterwards.
 * PageLoader gives a page's title, gives nothing when a limit or a request to end comes first, and
 * throws where the page cannot be loaded.
 */
#include "platform/Downloader.h"

#include "platform/Application.h"
#include "platform/Error.h"
#include "platform/PageLoader.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using platform::Downloader;
using testsupport::LocalHttpServer;
using testsupport::waitUntil;

// The step each wait sleeps between looks at the download; the limit given to waitSleeping counts
// only these sleeps.
constexpr int kStepMs = 10;

TEST(Downloader, FetchesTheWholeAnswerWithoutAnyCacheAndSaysWhatItIs) {
    LocalHttpServer server;
    server.respond("/list.txt", {200, "solmiro.exe:1.0.2.7", "text/plain; charset=utf-8"});
    Downloader download;
    download.setTimeout(10000);
    download.start(server.url("/list.txt"));
    EXPECT_TRUE(download.busy());
    // True once the download has ended within the limit; at the limit it gives false and the
    // download is still busy.
    ASSERT_TRUE(download.waitSleeping(10000, kStepMs));
    EXPECT_EQ(download.state(), Downloader::State::Finished);
    EXPECT_EQ(download.data(), QByteArray("solmiro.exe:1.0.2.7"));
    EXPECT_EQ(download.httpStatus(), 200);
    EXPECT_EQ(download.contentType(), QByteArray("text/plain; charset=utf-8"));
    ASSERT_EQ(server.headers.size(), 1);
    // Exactly one request reached the server; its head is lowercased so the checks hold whatever
    // case the header names are sent in.
    const QByteArray head = server.headers[0].toLower();
    EXPECT_TRUE(head.startsWith("get /list.txt http/1.1"));
    EXPECT_TRUE(head.contains("cache-control: no-cache"));
    EXPECT_TRUE(head.contains("pragma: no-cache"));
}

TEST(Downloader, AnHttpErrorOrARefusedConnectionFailsWithTheMessage) {
    LocalHttpServer server;
    server.respond("/broken", {500, "<h1>oops</h1>", "text/html"});
    struct Case {
        QUrl url;
        const char* expected;
    };
    // A 500 answer, a path the server was given no answer for, and an address where nothing
    // listens each end in Failed, with a message that names the cause.
    for (const Case& c : {Case{server.url("/broken"), "Internal Server Error"},
                          Case{server.url("/missing"), "Not Found"},
                          Case{LocalHttpServer::refusingUrl("/x"), "refused"}}) {
        SCOPED_TRACE(c.url.toString().toStdString());
        Downloader download;
        download.start(c.url);
        ASSERT_TRUE(download.waitSleeping(10000, kStepMs));
        EXPECT_EQ(download.state(), Downloader::State::Failed);
        EXPECT_TRUE(download.errorString().contains(QLatin1String(c.expected), Qt::CaseInsensitive))
            << download.errorString().toStdString();
    }
}

TEST(Downloader, OnlyWebAddressesAreFetched) {
    Downloader download;
    // The same Downloader is used for every address: a refused start throws platform::Error before
    // anything begins, so the state stays Idle and the next address can be tried.
    for (const char* address :
         {"file:///etc/passwd", "ftp://127.0.0.1/x", "/etc/passwd", "http://", ""}) {
        SCOPED_TRACE(address);
        EXPECT_THROW(download.start(QUrl(QString::fromLatin1(address))), platform::Error);
        EXPECT_EQ(download.state(), Downloader::State::Idle);
    }
}

// Holds back the timer events of an object's own timers until a condition holds. A
// short time-out counts from the start of a download, and a busy machine may take
// longer than that to bring the request to the server; held back, the time-out can
// only end a download the server has.
class HoldTimers : public QObject {
public:
    HoldTimers(QObject& owner, std::function<bool()> until) : until_(std::move(until)) {
        // Only direct QTimer children that exist now are filtered; a timer the owner makes later
        // is not held.
        for (QTimer* timer : owner.findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
            timer->installEventFilter(this);
    }

protected:
    // Returning true drops a timer event before its timer sees it, for as long as until_ gives
    // false; every other event passes.
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == QEvent::Timer && !until_();
    }

private:
    std::function<bool()> until_;
};

TEST(Downloader, AServerThatNeverAnswersRunsIntoTheTimeOut) {
    LocalHttpServer server;
    server.respond("/silent", LocalHttpServer::silent());
    Downloader download;
    const HoldTimers hold(download, [&] { return !server.paths.isEmpty(); });
    download.setTimeout(150);
    download.start(server.url("/silent"));
    ASSERT_TRUE(waitUntil([&] { return !download.busy(); }));
    EXPECT_EQ(download.state(), Downloader::State::TimedOut);
    // The path list shows the request arrived exactly once before the time-out ended the download.
    EXPECT_EQ(server.paths, QStringList{"/silent"});
}

TEST(Downloader, TheWaitCountsOnlyItsSleepsAndEndsAtTheLimit) {
    LocalHttpServer server;
    server.respond("/silent", LocalHttpServer::silent());
    Downloader download;
    download.start(server.url("/silent"));
    // The silent server lets the 100 ms limit run out: the wait gives false and leaves the
    // download running, not cancelled.
    EXPECT_FALSE(download.waitSleeping(100, kStepMs));
    EXPECT_TRUE(download.busy());
}

TEST(Downloader, TheWaitEndsAtOnceWhenTheProgramIsAskedToEnd) {
    LocalHttpServer server;
    server.respond("/silent", LocalHttpServer::silent());
    Downloader download;
    download.start(server.url("/silent"));
    bool closing = false;
    // Set after start, so the first request the server records ends the wait through the third
    // argument, long before the 60 s limit.
    server.onRequest = [&](const QString&) {
        closing = true;
    };
    QElapsedTimer since;
    since.start();
    EXPECT_FALSE(download.waitSleeping(60000, kStepMs, [&] { return closing; }));
    EXPECT_LT(since.elapsed(), 10000);

    // The terminate flag is cleared before, so no earlier test has set it, and after, so it
    // reaches no later wait.
    platform::resetTerminatedForTests();
    platform::terminate();
    since.restart();
    EXPECT_FALSE(download.waitSleeping(60000, kStepMs));
    EXPECT_LT(since.elapsed(), 1000);
    platform::resetTerminatedForTests();
}

TEST(Downloader, AnAnswerLargerThanTheLimitFailsInsteadOfFillingMemory) {
    LocalHttpServer server;
    // A 64 KiB answer against a 1 KiB limit fails, and the data kept stays within the limit.
    server.respond("/big", {200, QByteArray(64 * 1024, 'x')});
    Downloader download;
    download.setMaxSize(1024);
    download.start(server.url("/big"));
    ASSERT_TRUE(download.waitSleeping(10000, kStepMs));
    EXPECT_EQ(download.state(), Downloader::State::Failed);
    EXPECT_LE(download.data().size(), 1024);
}

TEST(Downloader, GoingAwayWhileBusyAbortsQuietly) {
    LocalHttpServer server;
    server.respond("/silent", LocalHttpServer::silent());
    {
        Downloader download;
        download.start(server.url("/silent"));
        // Waiting for the server to record the request makes the Downloader go away with a
        // connection open, not before one was made.
        ASSERT_TRUE(waitUntil([&] { return !server.paths.isEmpty(); }));
    }
    testsupport::pumpFor(std::chrono::milliseconds(50)); // nothing left to call back into
}

TEST(PageLoader, GivesTheTitleOfACompletePage) {
    LocalHttpServer server;
    server.respond("/", {200, "<html><head><title>Welcome</title></head></html>", "text/html"});
    EXPECT_EQ(platform::PageLoader().go(server.url("/"), 10000), QStringLiteral("Welcome"));
}

TEST(PageLoader, NothingWhenTheLimitOrARequestToEndComesFirst) {
    LocalHttpServer server;
    server.respond("/silent", LocalHttpServer::silent());
    QElapsedTimer since;
    since.start();
    // A silent page gives std::nullopt once its 150 ms limit passes, well inside 5 s.
    EXPECT_EQ(platform::PageLoader().go(server.url("/silent"), 150), std::nullopt);
    EXPECT_LT(since.elapsed(), 5000);

    bool closing = false;
    server.onRequest = [&](const QString&) {
        closing = true;
    };
    since.restart();
    EXPECT_EQ(platform::PageLoader().go(server.url("/silent"), 60000, [&] { return closing; }),
              std::nullopt);
    EXPECT_LT(since.elapsed(), 10000);
}

TEST(PageLoader, APageThatCannotBeLoadedThrows) {
    // A refused connection or a file address throws rather than giving std::nullopt, which is left
    // to mean a limit or a request to end.
    EXPECT_THROW(platform::PageLoader().go(LocalHttpServer::refusingUrl("/"), 10000),
                 platform::Error);
    EXPECT_THROW(platform::PageLoader().go(QUrl("file:///etc/hostname"), 10000), platform::Error);
}

} // namespace
