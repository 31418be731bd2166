// The poll cycle against the simulated inverter on the virtual HID bus: what reaches the
// inverter, in which order and framed how.
#include "InverterModel.h"
#include "SimulatedProgram.h"
#include "link/ThrdCommand.h"

#include <gtest/gtest.h>

namespace {

using testsupport::waitUntil;

struct Slot {
    const char* command; // nullptr: the slot sends nothing
    bool crc;
};

// The cycle as the inverter should see it, written out here on its own.
const Slot kSlots[52] = {
    {"QT", false},      {"QPI", false},    {"QID", false},   {"QMD", false},    {"QVFW", false},
    {"QVFW2", false},   {"QPIRI", false},  {"QPIWS", false}, {"QPICF", false},  {"QPIGS", false},
    {"QMOD", false},    {"QPIBI", false},  {"QCHGS", false}, {nullptr, false},  {nullptr, false},
    {"QMOD", false},    {"QPIBI", false},  {"QCHGS", false}, {nullptr, false},  {nullptr, false},
    {"PI", true},       {"PI", false},     {"PI", true},     {"PIRI", false},   {"PIRI", true},
    {"PRI0", false},    {"PRI0", true},    {"PRI1", false},  {"PRI1", true},    {"PRI2", false},
    {"PRI2", true},     {"PRI3", false},   {"PRI3", true},   {"PGS0", false},   {"PGS0", true},
    {"PGS1", true},     {"PGS2", true},    {"PGS3", true},   {"MCHGCR", false}, {"MCHGCR", true},
    {"MUCHGCR", false}, {"MUCHGCR", true}, {"DI", false},    {"DI", true},      {"VFW", false},
    {"VFW", true},      {"MOD", false},    {"MOD", true},    {"FWS", false},    {"FWS", true},
    {"GS", false},      {"GS", true},
};

// The commands `ticks` sending ticks after a check-out put on the wire: the first tick
// and every 100th after it ask for the clock in place of the slot due; 51 is followed by 6.
std::vector<std::pair<QByteArray, bool>> expectedFrames(int ticks) {
    std::vector<std::pair<QByteArray, bool>> out;
    int slot = 0;
    for (int tick = 0; tick < ticks; ++tick) {
        if (slot == 0 || tick % 100 == 0)
            out.emplace_back("QT", false);
        else if (kSlots[slot].command)
            out.emplace_back(kSlots[slot].command, kSlots[slot].crc);
        slot = slot + 1 == 52 ? 6 : slot + 1;
    }
    return out;
}

TEST(PollEndToEnd, TheInverterReceivesTheCycleInOrderFramedAsTheSlotsSay) {
    SimulatedProgram program;
    invsim::BusServer& sim = program.sim;
    ASSERT_TRUE(program.startPolling());
    TfrmMain& main = program.main();
    // 230 sending ticks: past two clock inquiries and through slot 51 back to 6 twice. How
    // long they take depends on how busy the machine is; only a cycle that stopped fails.
    const auto expected = expectedFrames(230);
    const auto received = [&] {
        return qint64(sim.frames(QStringLiteral("A")).size());
    };
    ASSERT_TRUE(testsupport::waitWhileProgressing(
        [&] { return received() >= qint64(expected.size()); }, received));
    main.chkPoll->setChecked(false);
    ASSERT_TRUE(waitUntil([&] {
        platform::ReadHold hold(*main.MRCommand);
        return !main.SendingRequest;
    }));
    const auto& frames = sim.frames(QStringLiteral("A"));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const invsim::FrameCheck check = invsim::checkFrame(frames[i]);
        ASSERT_TRUE(check.ok) << i << ": " << check.problem.toStdString();
        EXPECT_EQ(check.command, expected[i].first) << "frame " << i;
        EXPECT_EQ(check.hasCrc, expected[i].second) << "frame " << i;
        EXPECT_TRUE(frames[i].startsWith("^P")) << "frame " << i;
    }
}

} // namespace
