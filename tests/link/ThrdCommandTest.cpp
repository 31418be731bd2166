// The command thread against a device whose writes the test controls.
#include "link/ThrdCommand.h"

#include "link/Framing.h"
#include "link/LinkHost.h"
#include "support/TestSupport.h"

#include <QStringList>
#include <cerrno>
#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace {

using namespace std::chrono_literals;
using testsupport::waitUntil;

using testsupport::hex;

// The device end: records the reports written, fails or holds chosen writes, and fails
// every write once closed, as a released device does.
struct FakeIo {
    // Guards every field below, since the command thread's writes and the test thread both reach
    // them. `changed` wakes a held write once `release()` sets `released`, and it tells a waiting
    // test that a write has started holding.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<QByteArray> written;
    // Counts every call to `write`, including failed and held ones, from 0. `failAt` and `holdAt`
    // are matched against this call number, not against the reports that were recorded.
    int attempts = 0;
    std::set<int> failAt;
    // When this is empty, the comparison in `write` is false for every attempt, so no write ever
    // blocks.
    std::optional<int> holdAt;
    bool holding = false;
    bool released = false;
    // Set by `open()` and cleared by `close()`. While it is null, each write fails with `ENODEV`.
    // `input()` dereferences it, so the device must be checked out first.
    platform::HidInputSink* sink = nullptr;

    // Locks because `waitUntil` polls this while the command thread may be pushing onto `written`.
    std::size_t writtenCount() {
        std::lock_guard lock(mutex);
        return written.size();
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// Keeps no state of its own: everything lives in the shared `FakeIo`, so the test can still
// inspect and release it after the device owning this channel has been dropped.
class FakeChannel : public platform::HidChannel {
public:
    explicit FakeChannel(std::shared_ptr<FakeIo> io) : io_(std::move(io)) {}
    bool open(platform::HidInputSink& sink, QString&) override {
        std::lock_guard lock(io_->mutex);
        io_->sink = &sink;
        return true;
    }
    void close() override {
        std::lock_guard lock(io_->mutex);
        io_->sink = nullptr;
    }
    // The steps run in a fixed order: hold, then the sink check, then `failAt`. A write held while
    // the device is checked in therefore ends with `ENODEV` and is not recorded, even if its
    // attempt number is also in `failAt`.
    bool write(const QByteArray& report, int& written, int& error) override {
        std::unique_lock lock(io_->mutex);
        // Post-increment, so the first write is attempt 0.
        const int attempt = io_->attempts++;
        if (io_->holdAt == attempt) {
            io_->holding = true;
            io_->changed.notify_all();
            // `wait` gives up the mutex while blocked, so `close()` (through `checkIn`) and
            // `input()` can run during the hold.
            io_->changed.wait(lock, [&] { return io_->released; });
        }
        if (!io_->sink) {
            error = ENODEV;
            return false;
        }
        if (io_->failAt.count(attempt)) {
            error = EIO;
            return false;
        }
        io_->written.push_back(report);
        written = int(report.size());
        return true;
    }

private:
    std::shared_ptr<FakeIo> io_;
};

// Stands in for the host the command thread reports to. `sending` is the mark the thread clears
// through `ClearSendingRequest` when an exchange ends. `handed` holds each reply given to
// `ProcessReturnString`. `idle` holds reports that reached the idle handler instead.
class FakeHost : public devlink::LinkHost {
public:
    // Atomic because the command thread reads `trace` and clears `sending` while the test polls
    // them.
    std::atomic<bool> trace{true};
    std::atomic<bool> sending{true};
    std::vector<std::pair<QString, QString>> handed;
    std::vector<QByteArray> idle;
    QStringList events; // memo clears and hand-overs, in order
    // Records `sending` at the moment of the parse, so a test can tell that the reply was parsed
    // before the end mark was cleared.
    bool sendingDuringParse = false;

    QStringList log() const {
        std::lock_guard lock(logMutex_);
        return log_;
    }
    bool logged(const QString& line) const { return log().contains(line); }

    bool FullLogging() const override { return trace; }
    void WriteLog(const QString& Line) override {
        std::lock_guard lock(logMutex_);
        log_ << Line;
    }
    platform::CriticalHold HoldLog() override { return platform::CriticalHold(hold_); }
    void ClearSendingRequest() override { sending = false; }
    // Puts the report ID back in front of the data, so tests can compare a whole report against
    // one hex string.
    platform::HidDataEvent IdleDataHandler() override {
        return [this](platform::HidDevice&, quint8 id, const quint8* data, quint16 size) {
            idle.push_back(QByteArray(1, char(id)) +
                           QByteArray(reinterpret_cast<const char*>(data), size));
        };
    }
    void ClearMemo() override { events << QStringLiteral("clear memo"); }
    void AddMemoLine(const QString&) override {}
    void ProcessReturnString(const QString& CommandStr, const QString& ReturnStr) override {
        events << QStringLiteral("parse");
        sendingDuringParse = sending;
        handed.emplace_back(CommandStr, ReturnStr);
    }
    void ClearFields() override {}

private:
    mutable std::mutex logMutex_;
    QStringList log_;
    platform::CriticalSection hold_;
};

class ThrdCommandTest : public ::testing::Test {
protected:
    FakeHost host;
    // Shared with the `FakeChannel`, so it outlives any device the test drops or replaces.
    std::shared_ptr<FakeIo> io = std::make_shared<FakeIo>();
    std::shared_ptr<platform::HidDevice> device;

    void SetUp() override { makeDevice(9); }
    // The wait setting is static, so each test that shortens it would otherwise leave it shortened
    // for the tests after it.
    void TearDown() override { TThrdCommand::SetWaitForTests({200, 10ms}); }

    // The second `Caps` value is the output report length; the error lines in the tests quote it
    // back. `checkOut` must succeed so that `open()` sets the sink that `input()` uses.
    void makeDevice(int outLength) {
        platform::HidDeviceInfo info;
        info.key = QStringLiteral("T");
        info.Caps = {9, outLength};
        device = std::make_shared<platform::HidDevice>(info, std::make_unique<FakeChannel>(io));
        QString error;
        ASSERT_TRUE(device->checkOut(error));
    }
    // The returned thread is already running. Tests `Join` it or destroy it, and that decides how
    // long it keeps its own reference to the device.
    std::unique_ptr<TThrdCommand> start(const QString& command, bool crc = false) {
        auto thread = std::make_unique<TThrdCommand>(host, device, command,
                                                     devlink::BuildFrame(command, ctPoll, crc));
        thread->Start();
        return thread;
    }
    // Holding the mutex keeps `close()` from clearing the sink in the middle of the call.
    void input(const char* report) {
        std::lock_guard lock(io->mutex);
        io->sink->inputReport(hex(report));
    }
};

// The frame for QPIGS is "^P006QPIGS\r", 11 bytes. Each 9-byte report starts with ID 0 and carries
// 8 frame bytes, so "^P006QPI" goes first and "GS\r" follows, padded with five zeros.
TEST_F(ThrdCommandTest, WritesTheFrameLogsItAndHandsOverTheWholeReply) {
    auto thread = start(QStringLiteral("QPIGS"));
    ASSERT_TRUE(waitUntil([&] { return io->writtenCount() == 2; }));
    EXPECT_EQ(io->written[0], hex("005E503030365150 49"));
    EXPECT_EQ(io->written[1], hex("0047530D0000000000"));
    EXPECT_EQ(
        host.log().mid(0, 5),
        (QStringList{QStringLiteral("ToWrite = 9"),
                     QStringLiteral("BufStr <= ToWrite-2: 00  5E 50 30 30 36 51 50 49  (^P006QPI)"),
                     QStringLiteral("CommThread - WR 00  5E 50 30 30 36 51 50 49  (^P006QPIGS)"),
                     QStringLiteral("BufStr <= ToWrite-2: 00  47 53 0D  (GS)"),
                     QStringLiteral("CommThread - WR 00  47 53 0D 00 00 00 00 00  (^P006QPIGS)")}));

    // The reply has no carriage return in this report, so the thread must keep reading into the
    // next one.
    input("00 28 41 42 43 44 45 46 47");
    input("00 48 0D 49 00 00 00 00 00"); // the bytes after the carriage return belong to it
    ASSERT_TRUE(waitUntil([&] { return !host.sending; }));
    ASSERT_EQ(host.handed.size(), 1u);
    EXPECT_EQ(host.handed[0].first, QStringLiteral("QPIGS"));
    // The reply is the 8 data bytes of each of the two reports, without their ID bytes: 16
    // characters, trailing zeros included.
    EXPECT_EQ(host.handed[0].second, QString::fromLatin1(QByteArray("(ABCDEFGH\rI\0\0\0\0\0", 16)));
    EXPECT_TRUE(host.sendingDuringParse);
    EXPECT_EQ(host.events, (QStringList{QStringLiteral("clear memo"), QStringLiteral("parse")}));
    const QStringList log = host.log();
    EXPECT_TRUE(
        log.contains(QStringLiteral("CommThread - RD 00  28 41 42 43 44 45 46 47  ((ABCDEFG)")));
    EXPECT_EQ(log.indexOf(QStringLiteral("CommThread - Returning values")), log.size() - 1);
    thread->Join();
    EXPECT_TRUE(thread->Ended());
    EXPECT_TRUE(thread->Terminated());

    // After the end the idle handler gets what comes; the parser never sees it twice.
    input("00 41 42 0D 00 00 00 00 00");
    ASSERT_TRUE(waitUntil([&] { return host.idle.size() == 1; }));
    EXPECT_EQ(host.idle[0], hex("0041420D0000000000"));
    EXPECT_EQ(host.handed.size(), 1u);
}

// "^P003QT\r" is 8 bytes, exactly one report. Here the incoming report's ID byte itself is 0x0D,
// and only the bytes after it, "AB", are handed over.
TEST_F(ThrdCommandTest, AReportIdThatIsACarriageReturnEndsTheExchange) {
    auto thread = start(QStringLiteral("QT"));
    ASSERT_TRUE(waitUntil([&] { return io->writtenCount() == 1; }));
    EXPECT_EQ(io->written[0], hex("005E5030303351540D"));
    input("0D 41 42");
    ASSERT_TRUE(waitUntil([&] { return !host.sending; }));
    ASSERT_EQ(host.handed.size(), 1u);
    EXPECT_EQ(host.handed[0], std::make_pair(QStringLiteral("QT"), QStringLiteral("AB")));
}

// No reply ever comes, so the shortened wait runs out. The exchange still clears `sending`, and
// nothing reaches the parser.
TEST_F(ThrdCommandTest, ATimeOutEndsWithNothingParsedAndSendsLateReportsToTheIdleHandler) {
    TThrdCommand::SetWaitForTests({5, 2ms});
    auto thread = start(QStringLiteral("QMOD"));
    ASSERT_TRUE(waitUntil([&] { return !host.sending; }));
    thread->Join();
    EXPECT_TRUE(host.logged(QStringLiteral("CommThread timeout occured - closing tread")));
    EXPECT_TRUE(host.handed.empty());
    input("00 28 42 0D");
    ASSERT_TRUE(waitUntil([&] { return host.idle.size() == 1; }));
    EXPECT_TRUE(host.handed.empty());
}

TEST_F(ThrdCommandTest, WithoutTraceLoggingOnlyTheErrorLineIsWritten) {
    host.trace = false;
    TThrdCommand::SetWaitForTests({3, 1ms});
    auto thread = start(QStringLiteral("QMOD"));
    ASSERT_TRUE(waitUntil([&] { return !host.sending; }));
    thread->Join();
    EXPECT_TRUE(host.log().isEmpty());

    // The output length 66 fails before any write, and that error line is the only one written
    // even with trace logging off. `sending` is set again so that the error path is seen clearing
    // it.
    makeDevice(66);
    host.sending = true;
    thread = start(QStringLiteral("QMOD"));
    thread->Join();
    EXPECT_EQ(host.log(),
              QStringList{QStringLiteral(
                  "CommThread created an Error: Output report length 66 is outside 2..65")});
    EXPECT_FALSE(host.sending);
}

TEST_F(ThrdCommandTest, AReportLengthOutsideTwoToSixtyFiveEndsThroughTheErrorPath) {
    // `io` is shared by all four devices, so `attempts` staying 0 afterwards shows that none of
    // these lengths reached a write.
    for (const int length : {0, 1, 66, 4097}) {
        makeDevice(length);
        host.sending = true;
        auto thread = start(QStringLiteral("QPIGS"));
        thread->Join();
        EXPECT_TRUE(thread->Ended()) << length;
        EXPECT_FALSE(host.sending) << length;
        EXPECT_TRUE(
            host.logged(QStringLiteral("CommThread created an Error: Output report length %1 is "
                                       "outside 2..65")
                            .arg(length)));
    }
    EXPECT_EQ(io->attempts, 0);
}

// A device with 64-byte reports has an output report length of 65, the ID byte included.
TEST_F(ThrdCommandTest, ADeviceWithSixtyFourByteReportsGetsTheFrameInReportsOfSixtyFive) {
    struct Case {
        int commandLength; // the frame is the header, three digits and the command
        std::vector<QByteArray> reports;
    };
    const QByteArray zeros(64, '\0');
    const auto frame = [](int n) {
        return devlink::BuildFrame(QString(n, u'A'), ctPoll, false);
    };
    // A worked example with n=5: ID byte 0, a 10-byte frame, the carriage return and 53 zeros make
    // 65 bytes. With n=122 the frame is 127 bytes: the first report takes 64 of them, and the
    // second takes the other 63 plus the carriage return, which fills it exactly.
    const std::vector<Case> cases = {
        {5, {hex("00") + frame(5) + hex("0D") + zeros.left(53)}},
        // 63 frame bytes fill one report exactly; 64 leave the carriage return alone.
        {58, {hex("00") + frame(58) + hex("0D")}},
        {59, {hex("00") + frame(59), hex("000D") + zeros.left(63)}},
        {122, {hex("00") + frame(122).left(64), hex("00") + frame(122).mid(64) + hex("0D")}},
    };
    makeDevice(65);
    for (const Case& c : cases) {
        // Safe to clear without the lock only because the previous round's thread has been joined.
        io->written.clear();
        host.sending = true;
        auto thread = start(QString(c.commandLength, u'A'));
        ASSERT_TRUE(waitUntil([&] { return io->writtenCount() == c.reports.size(); }));
        // A one-report reply, "(\r", ends each round's exchange, so every round reaches the
        // parser.
        input("00 28 0D");
        ASSERT_TRUE(waitUntil([&] { return !host.sending; }));
        thread->Join();
        ASSERT_EQ(io->written.size(), c.reports.size()) << c.commandLength;
        for (std::size_t i = 0; i < c.reports.size(); ++i) {
            EXPECT_EQ(io->written[i].size(), 65) << c.commandLength << " report " << i;
            EXPECT_EQ(io->written[i].toHex(' '), c.reports[i].toHex(' '))
                << c.commandLength << " report " << i;
        }
    }
    EXPECT_TRUE(host.logged(QStringLiteral("ToWrite = 65")));
    EXPECT_EQ(host.handed.size(), cases.size());
}

TEST_F(ThrdCommandTest, AFailedWriteIsLoggedAndTheNextReportStillGoesOut) {
    // The first report fails with `EIO`. The second is still written, but with half a frame sent
    // no reply comes, so the short wait ends the exchange.
    io->failAt = {0};
    TThrdCommand::SetWaitForTests({5, 2ms});
    auto thread = start(QStringLiteral("QPIGS"));
    ASSERT_TRUE(waitUntil([&] { return !host.sending; }));
    thread->Join();
    EXPECT_TRUE(host.logged(QStringLiteral("CommThread Write Error: Input/output error (5)")));
    ASSERT_EQ(io->written.size(), 1u);
    EXPECT_EQ(io->written[0], hex("0047530D0000000000"));
}

// The first write blocks, and the device is checked in during the hold. Both of the frame's
// reports then find no sink and fail. The weak pointer shows that the thread keeps the device
// alive until the thread itself is destroyed.
TEST_F(ThrdCommandTest, ADeviceReleasedDuringTheExchangeFailsItsWritesAndStillClearsTheMark) {
    io->holdAt = 0;
    TThrdCommand::SetWaitForTests({5, 2ms});
    auto thread = start(QStringLiteral("QPIGS"));
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(io->mutex);
        return io->holding;
    }));
    const std::weak_ptr<platform::HidDevice> weak = device;
    device->checkIn();
    device.reset(); // the controller lets go; the exchange still holds it
    io->release();
    ASSERT_TRUE(waitUntil([&] { return !host.sending; }));
    thread->Join();
    EXPECT_EQ(host.log().count(QStringLiteral("CommThread Write Error: No such device (13)")), 2);
    EXPECT_TRUE(io->written.empty());
    EXPECT_FALSE(weak.expired());
    thread.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(ThrdCommandTest, AReportReadBeforeTheFrameWentOutGoesToTheIdleHandler) {
    io->holdAt = 0;
    auto thread = start(QStringLiteral("QPIGS"));
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(io->mutex);
        return io->holding;
    }));
    // The thread has not finished writing its frame, so this report is not taken as the reply and
    // goes to the idle handler.
    input("00 28 4C 41 54 45 0D 00 00"); // a late reply to an earlier exchange
    ASSERT_TRUE(waitUntil([&] { return host.idle.size() == 1; }));
    io->release();
    ASSERT_TRUE(waitUntil([&] { return io->writtenCount() == 2; }));
    input("00 28 4F 4B 0D 00 00 00 00");
    ASSERT_TRUE(waitUntil([&] { return !host.sending; }));
    ASSERT_EQ(host.handed.size(), 1u);
    EXPECT_TRUE(host.handed[0].second.startsWith(QStringLiteral("(OK\r")));
}

// Each report is the ID byte plus one frame byte, so the 8-byte "^P003QT\r" takes 8 writes.
TEST_F(ThrdCommandTest, WithTwoByteReportsEveryReportCarriesOneFrameByte) {
    makeDevice(2);
    auto thread = start(QStringLiteral("QT"));
    ASSERT_TRUE(waitUntil([&] { return io->writtenCount() == 8; }));
    EXPECT_EQ(io->written.front(), hex("005E"));
    EXPECT_EQ(io->written.back(), hex("000D"));
    input("00 0D");
    ASSERT_TRUE(waitUntil([&] { return !host.sending; }));
}

// The reply and the time-out racing for the end: whichever wins, the exchange ends once.
TEST_F(ThrdCommandTest, AReplyMeetingTheTimeOutEndsTheExchangeOnce) {
    // The shortest wait, so that the reply and the time-out land close together in most of the 40
    // rounds.
    TThrdCommand::SetWaitForTests({1, 1ms});
    for (int round = 0; round < 40; ++round) {
        host.sending = true;
        const std::size_t handedBefore = host.handed.size();
        const qsizetype timeoutsBefore =
            host.log().count(QStringLiteral("CommThread timeout occured - closing tread"));
        auto thread = start(QStringLiteral("QT"));
        // `written` is never cleared here, so the count grows by one report per round.
        ASSERT_TRUE(waitUntil([&] { return io->writtenCount() == std::size_t(round + 1); }));
        input("00 28 0D");
        ASSERT_TRUE(waitUntil([&] { return !host.sending; }));
        thread->Join();
        // Lets a late parse or time-out line land before counting, so a doubled end would show up.
        testsupport::pumpFor(2ms);
        const std::size_t handed = host.handed.size() - handedBefore;
        const qsizetype timeouts =
            host.log().count(QStringLiteral("CommThread timeout occured - closing tread")) -
            timeoutsBefore;
        EXPECT_EQ(handed + std::size_t(timeouts), 1u) << "round " << round;
    }
}

} // namespace
