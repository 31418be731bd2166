// The settings window's send buttons and Save against the simulated inverter: what
// reaches the inverter, the acknowledgement shown, the wait for a command in flight and
// the poll timer around it.
#include "DebugHubFixture.h"
#include "InverterModel.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using debugtest::SimHubTest;
using testsupport::waitUntil;

// The time-out of the exchanges begun while it lives.
class ExchangeWait {
public:
    explicit ExchangeWait(TThrdCommand::Wait wait) : saved_(TThrdCommand::DefaultWait()) {
        TThrdCommand::SetWaitForTests(wait);
    }
    ~ExchangeWait() { TThrdCommand::SetWaitForTests(saved_); }
    ExchangeWait(const ExchangeWait&) = delete;
    ExchangeWait& operator=(const ExchangeWait&) = delete;

private:
    TThrdCommand::Wait saved_;
};

class SettingsSend : public SimHubTest {
protected:
    testsupport::MessageBoxRecorder boxes;

    // Sends a command from the main window that is still in flight when this returns.
    void commandInFlight(const QString& command) {
        main->SendCommand(command, ctPoll, false, false);
        ASSERT_TRUE(sending());
    }
};

TEST_F(SettingsSend, EachButtonSendsItsCommandAndTheAnswerShowsInTheStatusLine) {
    auto replies = invsim::sampleReplies();
    replies["BTVA+01"] = "^1";
    replies["OEEPB"] = "^1";
    sim.setReplies(replies); // everything else is refused

    settings->Button4->click();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(sim.frames(QStringLiteral("A")).back(), QByteArray("^P006QPIGS\r"));
    EXPECT_TRUE(settings->lblStatus->text().isEmpty()); // a data reply clears it

    settings->Button2->click();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(sim.frames(QStringLiteral("A")).back(), QByteArray("^P008BTVA+01\r"));
    EXPECT_EQ(settings->lblStatus->text(), QStringLiteral("Status: ACK"));

    settings->Button3->click();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(commandsReceived().back(), QStringLiteral("BTVA-01"));
    EXPECT_EQ(settings->lblStatus->text(), QStringLiteral("Status: NAK"));

    settings->Button1->click(); // still locked: nothing
    settings->pnlBattVDblClick();
    settings->Button1->click();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(commandsReceived(), (QStringList{"QPIGS", "BTVA+01", "BTVA-01", "OEEPB"}));
    EXPECT_EQ(settings->lblStatus->text(), QStringLiteral("Status: ACK"));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SettingsSend, ACommandInFlightThatEndsWithinTheWaitIsFollowedWithoutAWord) {
    sim.setHoldAnswers(true);
    commandInFlight(QStringLiteral("QPI"));
    // Started before the release is armed: the click cannot return before the release.
    QElapsedTimer waited;
    waited.start();
    QTimer::singleShot(300, &sim, [&] { sim.releaseHeld(); });
    settings->Button4->click();
    EXPECT_GE(waited.elapsed(), 300);
    EXPECT_TRUE(boxes.boxes.empty());
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(commandsReceived(), (QStringList{"QPI", "QPIGS"}));
}

TEST_F(SettingsSend, ACommandInFlightThatOutlastsTheWaitGetsTheBusyMessage) {
    // The window's wait is a hundred rounds of sleeping and pumping, the exchange's own
    // time-out two hundred waits of its thread: on a busy machine the rounds can stretch
    // past the time-out. Held until the test lets it go, with a time-out far beyond the
    // window's wait, the exchange surely outlasts it.
    const ExchangeWait longExchange({200, 100ms});
    sim.setHoldAnswers(true);
    main->chkPoll->setChecked(true);
    commandInFlight(QStringLiteral("QPI"));
    QElapsedTimer waited;
    waited.start();
    settings->Button2->click();
    EXPECT_GE(waited.elapsed(), TfrmSettings::kBusyWaits * TfrmSettings::kBusyWaitMs);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Busy sending command - try again later")});
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("Solmira"));
    EXPECT_EQ(boxes.boxes[0].flags, 0u);
    EXPECT_TRUE(main->tmrPoll->enabled()); // "Poll" is ticked: polling goes on
    main->chkPoll->setChecked(false);
    sim.releaseHeld();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(commandsReceived(), QStringList{"QPI"});
}

TEST_F(SettingsSend, ClicksDuringTheWaitAreIgnoredAndPollingResumesOnceAtItsEnd) {
    sim.setHoldAnswers(true);
    main->chkPoll->setChecked(true);
    main->tmrPoll->setInterval(600000); // only the window itself arms it here
    commandInFlight(QStringLiteral("QPI"));
    const int savedInterval = main->PollInt;
    settings->valPoll->setValue(5000);
    bool timerDuringWait = true;
    QTimer::singleShot(100, settings.get(), [&] {
        settings->Button2->click();
        settings->Button5->click();
        settings->btnClose->click();
        timerDuringWait = main->tmrPoll->enabled();
    });
    QTimer::singleShot(300, &sim, [&] { sim.releaseHeld(); });
    settings->Button4->click();
    EXPECT_FALSE(timerDuringWait);
    EXPECT_TRUE(main->tmrPoll->enabled());
    EXPECT_EQ(main->PollInt, savedInterval); // the Save during the wait did nothing
    main->chkPoll->setChecked(false);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(commandsReceived(), (QStringList{"QPI", "QPIGS"}));
    EXPECT_TRUE(boxes.boxes.empty());
}

// The ticks are timed where they happen, in the poll timer's handler: a command reaches
// the inverter later than its tick by however long a busy machine takes to carry it, which
// would shorten one interval and lengthen the next. The clock starts before the Save
// restarts the timer, so that no tick can seem early because the measure began late.
TEST_F(SettingsSend, AfterSaveThePollCycleTicksAtTheNewInterval) {
    using Clock = std::chrono::steady_clock;
    // Shared with the handler, which outlives the test's body until the window goes.
    const auto ticks = std::make_shared<std::vector<Clock::time_point>>();
    main->tmrPoll->setOnTimer([this, ticks] {
        ticks->push_back(Clock::now());
        main->tmrPollTimer();
    });
    main->chkPoll->setChecked(true);
    ASSERT_TRUE(waitUntil([&] { return commandsReceived().size() >= 3; })); // every 300 ms
    settings->valPoll->setValue(1000);
    const std::size_t firstAfterSave = ticks->size();
    const Clock::time_point saved = Clock::now();
    settings->Button5->click();
    EXPECT_TRUE(testsupport::readLines(main->IniFileName).contains(QStringLiteral("PollInt=1000")));
    const auto sent = commandsReceived().size();
    ASSERT_TRUE(waitUntil([&] {
        return ticks->size() >= firstAfterSave + 2 && commandsReceived().size() >= sent + 2;
    }));
    main->chkPoll->setChecked(false);
    const auto ms = [](Clock::duration d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    };
    const std::vector<Clock::time_point>& at = *ticks;
    EXPECT_GE(ms(at[firstAfterSave] - saved), 1000);
    // A tick re-arms the timer at its end, so the next one is a whole interval after it.
    EXPECT_GE(ms(at[firstAfterSave + 1] - at[firstAfterSave]), 1000);
}

TEST_F(SettingsSend, SendCommandSendsTheTypedCommandAndThenPollsTheIdentityAgain) {
    main->ReqID = 17;
    child<QLineEdit>("edtCommand")->setText(QStringLiteral(" qmod "));
    child<QPushButton>("Button2")->click();
    // The samples have replaced the inverter's identity; the cycle starts over.
    EXPECT_EQ(main->InvInfo.SerialNo, QStringLiteral("00029"));
    EXPECT_EQ(main->ReqID, 0);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(commandsReceived(), QStringList{"QMOD"});
    EXPECT_TRUE(boxes.boxes.empty());

    main->chkPoll->setChecked(true);
    ASSERT_TRUE(waitUntil([&] { return commandsReceived().size() >= 3; }));
    main->chkPoll->setChecked(false);
    EXPECT_EQ(commandsReceived().mid(1, 2), (QStringList{"QT", "QPI"}));
}

} // namespace
