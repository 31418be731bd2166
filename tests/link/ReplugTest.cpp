// The held inverter unplugged and plugged in again under the same id on the virtual HID
// bus, with the program polling: whenever the return comes, the inverter must be taken
// again and the poll cycle start over from its first slot, its frames reaching the
// simulator and its replies the dashboard.
#include "InverterModel.h"
#include "link/ThrdCommand.h"
#include "monitor/SimulatedProgram.h"
#include "platform/HidController.h"
#include "platform/Panel.h"

#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using namespace std::chrono_literals;
using testsupport::waitUntil;

enum class Return {
    AfterTheLossWasNoticed,
    InTheMiddleOfAnExchange,
    FiveMillisecondsAfterTheRemoval,
    InTheSameBurstAsTheRemoval,
};

struct ReplugCase {
    const char* name;
    Return when;
};

void PrintTo(const ReplugCase& c, std::ostream* os) {
    *os << c.name;
}

// What one device-change notice left behind.
struct Notice {
    bool connected;
    const platform::HidDevice* device;
    bool dashboardBlank;
    int reqID;
};

class Replug : public ::testing::TestWithParam<ReplugCase> {
protected:
    void SetUp() override { TThrdCommand::SetWaitForTests({40, 5ms}); }
    void TearDown() override { TThrdCommand::SetWaitForTests({200, 10ms}); }
};

TEST_P(Replug, TheInverterIsTakenAgainAndThePollCycleStartsOverFromItsFirstSlot) {
    std::vector<Notice> notices; // outlives the program, whose handler fills it
    SimulatedProgram program;
    invsim::BusServer& sim = program.sim;
    ASSERT_TRUE(program.startPolling());
    TfrmMain& main = program.main();
    ASSERT_TRUE(waitUntil([&] { return !main.pnlGridV->text().isEmpty(); }, 30s));
    main.HidCtl->setOnDeviceChange([&] {
        main.HidCtlDeviceChange();
        notices.push_back({main.InverterConnected, main.CurrentDevice.get(),
                           main.pnlGridV->text().isEmpty(), main.ReqID});
    });

    const Return when = GetParam().when;
    if (when == Return::InTheMiddleOfAnExchange) {
        sim.setHoldAnswers(true);
        ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; }));
    }
    const std::size_t mark = sim.frames(QStringLiteral("A")).size();
    sim.unplug(QStringLiteral("A"));
    switch (when) {
    case Return::AfterTheLossWasNoticed:
        ASSERT_TRUE(waitUntil([&] { return !main.InverterConnected; }));
        sim.plug(invsim::SimDevice{});
        break;
    case Return::InTheMiddleOfAnExchange:
        ASSERT_TRUE(waitUntil([&] { return !main.InverterConnected; }));
        sim.setHoldAnswers(false);
        sim.clearHeld();
        sim.plug(invsim::SimDevice{});
        break;
    case Return::FiveMillisecondsAfterTheRemoval:
        QTimer::singleShot(5ms, &sim, [&] { sim.plug(invsim::SimDevice{}); });
        break;
    case Return::InTheSameBurstAsTheRemoval:
        sim.plug(invsim::SimDevice{});
        break;
    }

    // Up to the general status, the tenth slot, which fills the dashboard again.
    const auto sentSince = [&] {
        return sim.frames(QStringLiteral("A")).size() - mark;
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            return sentSince() >= 10 && main.InverterConnected && !main.pnlGridV->text().isEmpty();
        },
        30s))
        << "frames since the replug: " << sentSince();
    const std::vector<QByteArray>& frames = sim.frames(QStringLiteral("A"));
    const std::vector<QByteArray> firstSlots = {"QT",    "QPI",   "QID",   "QMD",   "QVFW",
                                                "QVFW2", "QPIRI", "QPIWS", "QPICF", "QPIGS"};
    for (std::size_t i = 0; i < firstSlots.size(); ++i)
        EXPECT_EQ(invsim::checkFrame(frames[mark + i]).command, firstSlots[i]) << "frame " << i;

    // The loss and the return are two notices: the first releases and blanks, the
    // second takes the device that came back from the cycle's first slot.
    ASSERT_GE(notices.size(), 2u);
    const auto release =
        std::find_if(notices.begin(), notices.end(), [](const Notice& n) { return !n.connected; });
    ASSERT_NE(release, notices.end());
    EXPECT_TRUE(release->dashboardBlank);
    EXPECT_EQ(release->device, nullptr);
    const auto retake =
        std::find_if(release, notices.end(), [](const Notice& n) { return n.connected; });
    ASSERT_NE(retake, notices.end());
    EXPECT_EQ(retake->device, main.CurrentDevice.get());
    EXPECT_EQ(retake->reqID, 0);
}

INSTANTIATE_TEST_SUITE_P(
    OnTheVirtualBus, Replug,
    ::testing::Values(ReplugCase{"AfterTheLossWasNoticed", Return::AfterTheLossWasNoticed},
                      ReplugCase{"InTheMiddleOfAnExchange", Return::InTheMiddleOfAnExchange},
                      ReplugCase{"FiveMillisecondsAfterTheRemoval",
                                 Return::FiveMillisecondsAfterTheRemoval},
                      ReplugCase{"InTheSameBurstAsTheRemoval", Return::InTheSameBurstAsTheRemoval}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
