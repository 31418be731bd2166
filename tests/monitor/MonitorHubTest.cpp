// The main window's monitoring adapters: what the poll tick and the parser write
// through the window.
#include "HubFixture.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextDocument>

namespace {

// Adds nothing to HubFixture; every test drives the fixture's main window w and reads its panels,
// memo and log through the fixture's helpers.
class MonitorHubTest : public HubFixture {};

TEST_F(MonitorHubTest, TheClockPanelIsASunkenPanelOnThePvGenerationPage) {
    QLabel* pnlTime = label("pnlTime");
    ASSERT_NE(pnlTime, nullptr);
    EXPECT_TRUE(w.PageControl1->widget(0)->isAncestorOf(pnlTime));
    EXPECT_EQ(w.PageControl1->tabText(0), QStringLiteral("PV Generation"));
    EXPECT_EQ(pnlTime->frameShape(), QFrame::Panel);
    EXPECT_EQ(pnlTime->frameShadow(), QFrame::Sunken);
    EXPECT_TRUE(pnlTime->text().isEmpty());
}

TEST_F(MonitorHubTest, APollTickRunsTheClockPanelAndReArmsOnlyWhilePollIsTicked) {
    w.chkPoll->setChecked(true);
    ASSERT_TRUE(w.tmrPoll->enabled());
    w.InverterConnected = true;
    w.InvTime = 1;
    w.dTime = 0.5;
    w.tmrPollTimer();
    // InvTime 1 marks a clock reply as seen, so the tick writes the panel: half a day (dTime 0.5)
    // behind the computer's 12:00 gives midnight, with a blank on each side.
    EXPECT_EQ(text("pnlTime"), QStringLiteral(" 2016/03/04 00:00:00 "));
    EXPECT_TRUE(w.tmrPoll->enabled());
    // ReqID 0 sends the clock inquiry from slot 0, so the tick moves on to slot 1 and reloads TC
    // with 100 sending ticks until the next clock inquiry.
    EXPECT_EQ(w.ReqID, 1);
    EXPECT_EQ(w.TC, 100);

    // "Poll" unticked while the tick lets messages run: the cycle stops.
    QMetaObject::invokeMethod(
        w.chkPoll, [this] { w.chkPoll->setChecked(false); }, Qt::QueuedConnection);
    // The queued call runs only inside the tick's message pump, after the timer has been switched
    // off, so the tick finds Poll unticked and leaves the timer off.
    w.tmrPollTimer();
    EXPECT_FALSE(w.chkPoll->isChecked());
    EXPECT_FALSE(w.tmrPoll->enabled());
}

TEST_F(MonitorHubTest, TheNotConnectedLineFollowsTheTraceSetting) {
    w.Pollcntr = 1;
    w.tmrPollTimer();
    // Pollcntr 1 makes this tick the throttled one, and with no inverter connected it writes the
    // line to the log.
    EXPECT_EQ(logTexts(), QStringList{QStringLiteral("PollTimer - Inverter not connected")});
    w.FullLogging = false;
    w.Pollcntr = 1;
    w.tmrPollTimer();
    // With FullLogging off the throttled tick writes nothing, so the log keeps its one line.
    EXPECT_EQ(logTexts().size(), 1);
}

TEST_F(MonitorHubTest, RepliesFillTheRecordTheMemoAndThePanels) {
    QLabel* pnlSerial = label("pnlSerial");
    QLabel* pnlManu = label("pnlManu");
    QLabel* pnlFW1 = label("pnlFW1");
    QLabel* pnlInvMode = label("pnlInvMode"); // "Device Mode:" on the Debug page
    ASSERT_NE(pnlInvMode, nullptr);
    pnlInvMode->setText(QStringLiteral("old"));
    QLabel* pnlEnergyCol = label("pnlEnergyCol");

    const auto& all = debug::sampleReplies();
    parse(all[3]); // QID
    EXPECT_EQ(w.InvInfo.SerialNo, QStringLiteral("00029"));
    EXPECT_EQ(pnlSerial->text(), QStringLiteral(" 00029 "));
    EXPECT_EQ(pnlManu->text(), QStringLiteral(" 2014/10 "));
    EXPECT_EQ(pnlFW1->text(), QString()); // nothing yet: an empty panel, no blanks
    // Parsing the QID reply clears the Debug page's mode panel, which held "old".
    EXPECT_EQ(pnlInvMode->text(), QString());

    parse(all[4]); // QVFW
    EXPECT_EQ(pnlFW1->text(), QStringLiteral(" 3.10 "));

    w.ProcessReturnString(QStringLiteral("QFET"), QStringLiteral("(2016030412\r"));
    // The ten digits of the QFET reply come out as date and hour, with minutes and seconds zero.
    EXPECT_EQ(pnlEnergyCol->text(), QStringLiteral("2016/03/04 12:00:00"));

    parse(all[0]); // QT
    EXPECT_EQ(platform::fromTDateTime(w.InvTime), QDateTime(QDate(2016, 3, 4), QTime(6, 31, 44)));
    // 12:00:00 on the computer against 06:31:44 on the inverter.
    EXPECT_NEAR(w.dTime * 86400, 5 * 3600 + 28 * 60 + 16, 1e-3);
}

TEST_F(MonitorHubTest, ARefusalGoesToTheMemoAndToTheLogOnlyWithTracing) {
    w.ProcessReturnString(QStringLiteral("QCHGS"), debug::sampleReplies()[1].reply());
    EXPECT_TRUE(w.Memo1->toPlainText().endsWith(QStringLiteral("(NAK")));
    // The memo keeps the reply only up to "(NAK", while the trace line quotes the reply as it was
    // returned.
    EXPECT_EQ(logTexts(), QStringList{QStringLiteral("ProcessReturnString - \"(NAKss\" returned")});

    w.FullLogging = false;
    w.ProcessReturnString(QStringLiteral("QCHGS"), debug::sampleReplies()[1].reply());
    EXPECT_EQ(logTexts().size(), 1);
}

TEST_F(MonitorHubTest, AWindowWithoutItsLocksIgnoresReplies) {
    // Without the MRInvInfo lock the QID reply is dropped, so the serial number stays empty.
    w.MRInvInfo.reset();
    w.ProcessReturnString(QStringLiteral("QID"), debug::sampleReplies()[3].reply());
    EXPECT_TRUE(w.InvInfo.SerialNo.isEmpty());
}

TEST_F(MonitorHubTest, AReplyHoldingLineBreaksStaysOneMemoLine) {
    // The energy-collection reply goes to the memo whole, check bytes and carriage return
    // included: they show as pictures, on the one line.
    w.ProcessReturnString(QStringLiteral("QFET"), QStringLiteral("(2016030412\x0D\x0A\x00"));
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("(2016030412\u240D\u240A\u2400"));
    // A single block means the carriage return and line feed went in as visible characters, not as
    // line breaks.
    EXPECT_EQ(w.Memo1->document()->blockCount(), 1);
}

} // namespace
