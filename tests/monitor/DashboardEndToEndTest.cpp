// The dashboard fed by the simulated inverter on the virtual HID bus through the poll
// cycle, and blanked when the inverter is unplugged.
#include "InverterModel.h"
#include "SimulatedProgram.h"
#include "meter/AnalogMeter.h"
#include "monitor/PollCycle.h"
#include "platform/Panel.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using testsupport::waitUntil;

// Runs the program against the simulated inverter with `replies` until the dashboard
// shows the general status and the battery current, checks it with `check`, unplugs the
// inverter and checks that the displays are blank and the record kept.
void runDashboard(const invsim::ReplyTable& replies, const std::function<void(TfrmMain&)>& check) {
    testsupport::ScopedFormatSettings regional({u'.', u'/', u':'});
    SimulatedProgram program(replies);
    ASSERT_TRUE(program.startPolling());
    TfrmMain& main = program.main();
    const auto received = [&] {
        return qint64(program.sim.frames(QStringLiteral("A")).size());
    };
    const auto shown = [&] {
        return !main.pnlTemp->text().isEmpty() && !main.pnlSerial->text().isEmpty() &&
               main.pnlBatCurReading->text().size() > 1 && // more than its unit
               !main.pnlTime->text().isEmpty();
    };
    // All of it is asked for in the cycle's first round. How long that takes depends on how
    // busy the machine is: the wait gives up only when the cycle stops.
    ASSERT_TRUE(testsupport::waitWhileProgressing(
        [&] { return shown() || received() > PollCycle::kSlotCount; }, received));
    ASSERT_TRUE(shown());
    check(main);

    const TInvInfo before = main.InvInfo;
    program.sim.unplug(QStringLiteral("A"));
    ASSERT_TRUE(waitUntil([&] { return !main.InverterConnected; }));
    for (platform::TPanel* p :
         {main.pnlSerial, main.pnlManu, main.pnlFW1, main.pnlFW2, main.pnlTime, main.pnlTemp,
          main.pnlPVV, main.pnlPVI, main.pnlGridV, main.pnlGridF, main.pnlBattV, main.pnlBattSOC,
          main.pnlOutV, main.pnlOutF, main.pnlPVReading, main.pnlGridReading, main.pnlBatCapReading,
          main.pnlBatCurReading, main.pnlLoadReading})
        EXPECT_TRUE(p->text().isEmpty()) << p->objectName().toStdString();
    for (TAnalogMeter* dial : {main.amPV, main.amGrid, main.amBatCap, main.amBatCur, main.amLoad})
        EXPECT_EQ(dial->Value(), std::max(0.0f, dial->Min()));
    EXPECT_EQ(main.InvInfo.SerialNo, before.SerialNo);
    EXPECT_EQ(main.InvInfo.Model, before.Model);
    EXPECT_EQ(main.InvInfo.RateGridAmp, before.RateGridAmp);
}

TEST(DashboardEndToEnd, TheSampleRepliesFillTheDashboardUntilTheInverterIsUnplugged) {
    runDashboard(invsim::sampleReplies(), [](TfrmMain& main) {
        EXPECT_EQ(main.pnlGridV->text(), QStringLiteral(" 235.6 "));
        EXPECT_EQ(main.pnlGridF->text(), QStringLiteral(" 50.0 "));
        EXPECT_EQ(main.pnlGridReading->text(), QStringLiteral("1382 W (Drawing)"));
        EXPECT_EQ(main.pnlBattV->text(), QStringLiteral(" 57.6 "));
        EXPECT_EQ(main.pnlBattSOC->text(), QStringLiteral(" 94 "));
        EXPECT_EQ(main.pnlLoadReading->text(), QStringLiteral("542.0 W"));
        EXPECT_EQ(main.pnlPVV->text(), QStringLiteral(" 107.9 "));
        EXPECT_EQ(main.pnlPVReading->text(), QStringLiteral("12 W"));
        EXPECT_EQ(main.pnlTemp->text(), QStringLiteral(" 44.0 "));
        EXPECT_EQ(main.lblBattCurrent->text(), QStringLiteral("Battery Charge Current"));
        EXPECT_EQ(main.pnlBatCurReading->text(), QStringLiteral("11.1 A"));
        EXPECT_EQ(main.pnlSerial->text(), QStringLiteral(" 00029 "));
        EXPECT_EQ(main.pnlFW1->text(), QStringLiteral(" 3.10 "));
    });
}

TEST(DashboardEndToEnd, AnInverterSendingTheShorterGeneralStatusIsReadRight) {
    runDashboard(invsim::sampleReplies(invsim::GeneralStatusForm::Short133), [](TfrmMain& main) {
        EXPECT_EQ(main.pnlPVV->text(), QStringLiteral(" 342.6 "));
        EXPECT_EQ(main.pnlPVI->text(), QStringLiteral(" 0.5 "));
        EXPECT_EQ(main.pnlTemp->text(), QStringLiteral(" 49.0 "));
        EXPECT_EQ(main.pnlBattV->text(), QStringLiteral(" 48.8 "));
        EXPECT_EQ(main.pnlBattSOC->text(), QStringLiteral(" 48 "));
        EXPECT_EQ(main.pnlGridReading->text(), QStringLiteral("24 W (Feeding)"));
        EXPECT_EQ(main.amGrid->Value(), -24.0f);
        EXPECT_EQ(main.lblBattCurrent->text(), QStringLiteral("Battery Charge Current"));
    });
}

} // namespace
