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
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using debugtest::SimHubTest;
using testsupport::waitUntil;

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
    QTimer::singleShot(300, &sim, [&] { sim.releaseHeld(); });
    QElapsedTimer waited;
    waited.start();
    settings->Button4->click();
    EXPECT_GE(waited.elapsed(), 250);
    EXPECT_TRUE(boxes.boxes.empty());
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(commandsReceived(), (QStringList{"QPI", "QPIGS"}));
}

TEST_F(SettingsSend, ACommandInFlightThatOutlastsTheWaitGetsTheBusyMessage) {
    sim.setSilent({"QPI"});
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
    ASSERT_TRUE(waitForIdle()); // the exchange times out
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

TEST_F(SettingsSend, AfterSaveThePollCycleTicksAtTheNewInterval) {
    main->chkPoll->setChecked(true);
    ASSERT_TRUE(waitUntil([&] { return commandsReceived().size() >= 3; })); // every 300 ms
    settings->valPoll->setValue(1000);
    settings->Button5->click();
    EXPECT_TRUE(testsupport::readLines(main->IniFileName).contains(QStringLiteral("PollInt=1000")));
    const auto before = commandsReceived().size();
    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(waitUntil([&] { return commandsReceived().size() > before; }, 5s));
    const qint64 first = since.elapsed();
    ASSERT_TRUE(waitUntil([&] { return commandsReceived().size() > before + 1; }, 5s));
    EXPECT_GE(first, 950);
    EXPECT_GE(since.elapsed() - first, 950);
    main->chkPoll->setChecked(false);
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
