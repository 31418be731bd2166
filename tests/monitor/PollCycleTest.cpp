/*
 * Drives PollCycle's tmrPollTimer through a scripted PollHost, building a fresh PollCycle on each
 * tick over the fixture's ReqID, TC, Pollcntr, InvTime and dTime so that its progress carries from
 * tick to tick. FakePollHost records what a tick does: the commands sent with their CRC flag,
 * trace lines, clock captions, and the order of timer switches and message pumps. Its onPump and
 * onSend hooks change state in the middle of a tick. The tests pin down the 52-slot schedule:
 * slots 0 to 5 once per check-out, then 6 to 51 over and over, and a clock inquiry in place of the
 * slot due when TC runs out. They also cover open slots that only count, busy ticks that neither
 * send nor count, and a throttled not-connected trace line.
 */
#include "monitor/PollCycle.h"

#include "platform/Error.h"
#include "support/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

// One send as the host saw it. The defaulted comparison lets whole sequences be checked with
// EXPECT_EQ, and a default Sent with an empty command marks a tick that sent nothing.
struct Sent {
    QString command;
    bool crc;
    bool operator==(const Sent&) const = default;
};

// Each override records into a public field or answers from one, so a test sets the host's state
// before a tick and reads what the tick did afterwards.
class FakePollHost : public PollHost {
public:
    bool timerEnabled = true;
    bool ticked = true;
    bool connected = true;
    bool sending = false;
    std::vector<Sent> sent;
    QStringList trace;
    QStringList clockCaptions;
    QStringList events; // timer switches and pumps, in order
    // Run inside processMessages and sendCommand, so a test can change state in the middle of a
    // tick, as a reply or a user click would.
    std::function<void()> onPump;
    std::function<void()> onSend;

    void setPollTimerEnabled(bool enabled) override {
        timerEnabled = enabled;
        events << (enabled ? QStringLiteral("timer on") : QStringLiteral("timer off"));
    }
    bool pollTicked() override { return ticked; }
    bool inverterConnected() override { return connected; }
    void showInverterClock(const QString& caption) override { clockCaptions << caption; }
    void processMessages() override {
        events << QStringLiteral("pump");
        if (onPump)
            onPump();
    }
    bool sendingRequest() override { return sending; }
    void sendCommand(const QString& command, bool useCrc) override {
        if (onSend)
            onSend();
        sent.push_back({command, useCrc});
    }
    void traceLog(const QString& line) override { trace << line; }
};

// The main window's poll fields as they stand after its creation.
struct PollFixture : ::testing::Test {
    FakePollHost host;
    int ReqID = 0;
    int TC = 0;
    int Pollcntr = 20;
    platform::TDateTime InvTime = 0;
    platform::TDateTime dTime = 0;

    // A fresh PollCycle on each tick over these fields: the cycle writes ReqID, TC, Pollcntr and
    // InvTime back, which is what carries the schedule from one tick to the next.
    void tick(int times = 1) {
        for (int i = 0; i < times; ++i)
            PollCycle(host, {ReqID, TC, Pollcntr, InvTime, dTime}).tmrPollTimer();
    }
    std::vector<QString> sentCommands() const {
        std::vector<QString> out;
        for (const Sent& s : host.sent)
            out.push_back(s.command);
        return out;
    }
};

Sent q(const char* command, bool crc = false) {
    return {QString::fromLatin1(command), crc};
}

// Slots 6 to 51 as one pass sends them; the open slots 13, 14, 18 and 19 send nothing.
const std::vector<Sent> kRepeatingPass = {
    q("QPIRI"),      q("QPIWS"),        q("QPICF"),      q("QPIGS"),
    q("QMOD"),       q("QPIBI"),        q("QCHGS"),      q("QMOD"),
    q("QPIBI"),      q("QCHGS"),        q("PI", true),   q("PI"),
    q("PI", true),   q("PIRI"),         q("PIRI", true), q("PRI0"),
    q("PRI0", true), q("PRI1"),         q("PRI1", true), q("PRI2"),
    q("PRI2", true), q("PRI3"),         q("PRI3", true), q("PGS0"),
    q("PGS0", true), q("PGS1", true),   q("PGS2", true), q("PGS3", true),
    q("MCHGCR"),     q("MCHGCR", true), q("MUCHGCR"),    q("MUCHGCR", true),
    q("DI"),         q("DI", true),     q("VFW"),        q("VFW", true),
    q("MOD"),        q("MOD", true),    q("FWS"),        q("FWS", true),
    q("GS"),         q("GS", true),
};

TEST_F(PollFixture, AfterCheckOutTheIdentityInquiriesComeOnceThenTheRepeatingSlots) {
    tick(52);
    std::vector<Sent> expected = {q("QT"), q("QPI"), q("QID"), q("QMD"), q("QVFW"), q("QVFW2")};
    expected.insert(expected.end(), kRepeatingPass.begin(), kRepeatingPass.end());
    // From ReqID 0 and TC 0, 52 ticks cover every slot once but make only 48 sends, since the four
    // open slots send nothing, and ReqID wraps from 51 to 6.
    EXPECT_EQ(host.sent, expected);
    EXPECT_EQ(ReqID, 6);

    // The next pass starts again at slot 6 and never returns to 0-5.
    host.sent.clear();
    tick(52 - 6);
    EXPECT_EQ(host.sent, kRepeatingPass);
}

TEST_F(PollFixture, SlotsZeroToFiveOnlyOncePerCheckOut) {
    tick(1000);
    auto count = [&](const char* command) {
        const auto all = sentCommands();
        return std::count(all.begin(), all.end(), QString::fromLatin1(command));
    };
    for (const char* once : {"QPI", "QID", "QMD", "QVFW", "QVFW2"})
        EXPECT_EQ(count(once), 1) << once;

    ReqID = 0; // a new check-out
    host.sent.clear();
    tick(6);
    EXPECT_EQ(sentCommands(), (std::vector<QString>{"QT", "QPI", "QID", "QMD", "QVFW", "QVFW2"}));
}

TEST_F(PollFixture, TheClockIsAskedOnEveryHundredthSendingTickInPlaceOfTheSlotDue) {
    std::vector<int> clockTicks;
    std::vector<Sent> byTick;
    for (int i = 0; i < 450; ++i) {
        host.sent.clear();
        tick();
        byTick.push_back(host.sent.empty() ? Sent{} : host.sent.front());
        if (byTick.back().command == QLatin1String("QT"))
            clockTicks.push_back(i);
    }
    // Every sending tick counts TC down from 100, so the clock inquiry recurs every 100 ticks;
    // with slots 0 to 51 and then 6 to 51 again, tick 100 lands on slot 6 + (100 - 52) % 46 = 8.
    EXPECT_EQ(clockTicks, (std::vector<int>{0, 100, 200, 300, 400}));
    // Tick 100 falls on slot 8 ("QPICF"), which is skipped, not postponed.
    EXPECT_EQ(byTick[99], q("QPIWS"));
    EXPECT_EQ(byTick[101], q("QPIGS"));
}

TEST_F(PollFixture, ClockDueOnSlotNineSendsQtThenSlotTen) {
    ReqID = 9;
    TC = 1;
    // TC 1 runs out on this tick, so the clock inquiry takes slot 9's place, TC is reloaded and
    // ReqID still moves on.
    tick();
    EXPECT_EQ(host.sent.back(), q("QT"));
    EXPECT_EQ(TC, 100);
    EXPECT_EQ(ReqID, 10);
    tick();
    EXPECT_EQ(host.sent.back(), q("QMOD"));
    EXPECT_EQ(TC, 99);
}

TEST_F(PollFixture, SlotFiftyOneIsFollowedBySix) {
    ReqID = 51;
    TC = 50;
    tick();
    EXPECT_EQ(host.sent.back(), q("GS", true));
    // After slot 51 the cycle goes back to 6, never to the identity slots 0 to 5.
    EXPECT_EQ(ReqID, 6);
    tick();
    EXPECT_EQ(host.sent.back(), q("QPIRI"));
}

TEST_F(PollFixture, OpenSlotsSendNothingButCount) {
    for (int slot : {13, 14, 18, 19}) {
        ReqID = slot;
        TC = 50;
        host.sent.clear();
        tick();
        EXPECT_TRUE(host.sent.empty()) << slot;
        EXPECT_EQ(ReqID, slot + 1);
        EXPECT_EQ(TC, 49);
    }
}

TEST_F(PollFixture, BusyTicksSendNothingAndDoNotCount) {
    testsupport::ScopedFormatSettings regional({u'.', u'/', u':'});
    testsupport::FakeClock clock(QDateTime(QDate(2016, 3, 4), QTime(12, 0, 0)));
    ReqID = 9;
    TC = 40;
    InvTime = 1; // a clock reply has been seen
    dTime = 0.25;
    // While a request is still being sent, the tick neither sends nor advances ReqID or TC, but it
    // still pumps messages, refreshes the clock panel and re-arms the timer.
    host.sending = true;
    tick(3);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(ReqID, 9);
    EXPECT_EQ(TC, 40);
    // The clock panel still runs: 12:00 less a quarter of a day.
    EXPECT_EQ(host.clockCaptions.size(), 3);
    EXPECT_EQ(host.clockCaptions.back(), QStringLiteral(" 2016/03/04 06:00:00 "));
    EXPECT_TRUE(host.timerEnabled);

    // A reply handed over during the pump frees the tick to send.
    host.onPump = [&] {
        host.sending = false;
    };
    // The busy check comes after the pump, so this tick sends slot 9, which the earlier ticks held
    // back.
    tick();
    EXPECT_EQ(host.sent, std::vector<Sent>{q("QPIGS")});
}

TEST_F(PollFixture, ACheckOutDuringThePumpRestartsWithTheClock) {
    ReqID = 30;
    TC = 50;
    host.onPump = [&] {
        ReqID = 0;
    };
    // The slot is read after the pump, so the ReqID 0 set there sends the clock inquiry at once
    // and restarts the count.
    tick();
    EXPECT_EQ(host.sent, std::vector<Sent>{q("QT")});
    EXPECT_EQ(ReqID, 1);
    EXPECT_EQ(TC, 100);
}

TEST_F(PollFixture, TheClockPanelStaysAsItIsUntilAClockReply) {
    testsupport::FakeClock clock(QDateTime(QDate(2016, 3, 4), QTime(12, 0, 0)));
    dTime = 0.5;
    tick(5);
    EXPECT_TRUE(host.clockCaptions.isEmpty());
    EXPECT_EQ(InvTime, 0);

    InvTime = 1;
    testsupport::ScopedFormatSettings regional({u',', u'-', u'.'});
    // With InvTime set, the tick rebuilds it as the fake clock's 12:00 less half a day, which is
    // midnight, and formats it with the regional date and time separators.
    tick();
    EXPECT_EQ(host.clockCaptions, QStringList{QStringLiteral(" 2016-03-04 00.00.00 ")});
    EXPECT_EQ(platform::fromTDateTime(InvTime), QDateTime(QDate(2016, 3, 4), QTime(0, 0, 0)));
}

TEST_F(PollFixture, WithoutAnInverterOnlyTheThrottledLineAppears) {
    host.connected = false;
    InvTime = 5;
    tick(19);
    EXPECT_TRUE(host.trace.isEmpty());
    // Pollcntr counts down from 20 on each tick, so the line appears on the 20th tick and the
    // counter is back at 20; 40 more ticks add two lines.
    tick();
    EXPECT_EQ(host.trace, QStringList{QStringLiteral("PollTimer - Inverter not connected")});
    EXPECT_EQ(Pollcntr, 20);
    tick(40);
    EXPECT_EQ(host.trace.size(), 3);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_TRUE(host.clockCaptions.isEmpty());
    // With no inverter the tick stops before the pump, the send and the clock panel, so even
    // InvTime 5 shows no caption.
    EXPECT_FALSE(host.events.contains(QStringLiteral("pump")));
    EXPECT_EQ(ReqID, 0);
    EXPECT_EQ(TC, 0);
    EXPECT_TRUE(host.timerEnabled);
}

TEST_F(PollFixture, TheThrottleCountsConnectedTicksToo) {
    tick(15); // connected
    host.connected = false;
    tick(4);
    EXPECT_TRUE(host.trace.isEmpty());
    tick();
    EXPECT_EQ(host.trace.size(), 1); // the 20th tick, whatever the state before
}

TEST_F(PollFixture, TheTimerIsOffDuringTheTickAndBackOnOnlyWhilePollIsTicked) {
    tick();
    EXPECT_EQ(host.events, (QStringList{"timer off", "pump", "timer on"}));
    EXPECT_TRUE(host.timerEnabled);

    host.events.clear();
    host.onPump = [&] {
        host.ticked = false;
    }; // "Poll" unticked during the pump
    tick();
    EXPECT_EQ(host.events, (QStringList{"timer off", "pump"}));
    EXPECT_FALSE(host.timerEnabled);

    host.connected = false;
    host.events.clear();
    // The host still reports Poll unticked here, so a tick without an inverter records only the
    // switch-off.
    tick();
    EXPECT_EQ(host.events, QStringList{"timer off"});
}

TEST_F(PollFixture, AFailureWhileSendingLeavesTheTimerOff) {
    ReqID = 7;
    TC = 50;
    host.onSend = [] {
        throw platform::Error(QStringLiteral("device gone"));
    };
    // The exception leaves tmrPollTimer before the timer is switched back on, so a failed send
    // ends with polling stopped.
    EXPECT_THROW(tick(), platform::Error);
    EXPECT_FALSE(host.timerEnabled);
}

TEST(PollTable, HasFiftyTwoSlotsStartingWithTheIdentityInquiries) {
    const auto& table = PollCycle::slotTable();
    ASSERT_EQ(table.size(), 52u);
    const char* first[] = {"QT", "QPI", "QID", "QMD", "QVFW", "QVFW2"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(table[std::size_t(i)].command, QLatin1String(first[i]));
        EXPECT_FALSE(table[std::size_t(i)].crc);
    }
}

} // namespace
