/*
 * Sends the inverter's inquiries one poll-timer tick at a time. tmrPollTimer switches the timer
 * off, moves the shown inverter clock on by the stored offset, and pumps window messages so a
 * finished exchange can be parsed. It calls sendNext only when no command is still in flight.
 * sendNext picks the clock inquiry or the slot at ReqID, then moves ReqID on. The counters are the
 * main window's own fields, reached through PollState, so changes made during the pump carry into
 * the rest of the tick.
 */
#include "PollCycle.h"

#include "monitor/PadValue.h"

namespace {

// The same command as slot 0, sent without a check code.
constexpr QLatin1String kClockQuery("QT");

} // namespace

// Built once on first use and indexed by ReqID; the entries run two per line in slot order.
const std::array<PollSlot, PollCycle::kSlotCount>& PollCycle::slotTable() {
    // Slots 13, 14, 18 and 19 are left open.
    static const std::array<PollSlot, kSlotCount> table{{
        {QLatin1String("QT"), false},      {QLatin1String("QPI"), false},
        {QLatin1String("QID"), false},     {QLatin1String("QMD"), false},
        {QLatin1String("QVFW"), false},    {QLatin1String("QVFW2"), false},
        {QLatin1String("QPIRI"), false},   {QLatin1String("QPIWS"), false},
        {QLatin1String("QPICF"), false},   {QLatin1String("QPIGS"), false},
        {QLatin1String("QMOD"), false},    {QLatin1String("QPIBI"), false},
        {QLatin1String("QCHGS"), false},   {QLatin1String(), false},
        {QLatin1String(), false},          {QLatin1String("QMOD"), false},
        {QLatin1String("QPIBI"), false},   {QLatin1String("QCHGS"), false},
        {QLatin1String(), false},          {QLatin1String(), false},
        {QLatin1String("PI"), true},       {QLatin1String("PI"), false},
        {QLatin1String("PI"), true},       {QLatin1String("PIRI"), false},
        {QLatin1String("PIRI"), true},     {QLatin1String("PRI0"), false},
        {QLatin1String("PRI0"), true},     {QLatin1String("PRI1"), false},
        {QLatin1String("PRI1"), true},     {QLatin1String("PRI2"), false},
        {QLatin1String("PRI2"), true},     {QLatin1String("PRI3"), false},
        {QLatin1String("PRI3"), true},     {QLatin1String("PGS0"), false},
        {QLatin1String("PGS0"), true},     {QLatin1String("PGS1"), true},
        {QLatin1String("PGS2"), true},     {QLatin1String("PGS3"), true},
        {QLatin1String("MCHGCR"), false},  {QLatin1String("MCHGCR"), true},
        {QLatin1String("MUCHGCR"), false}, {QLatin1String("MUCHGCR"), true},
        {QLatin1String("DI"), false},      {QLatin1String("DI"), true},
        {QLatin1String("VFW"), false},     {QLatin1String("VFW"), true},
        {QLatin1String("MOD"), false},     {QLatin1String("MOD"), true},
        {QLatin1String("FWS"), false},     {QLatin1String("FWS"), true},
        {QLatin1String("GS"), false},      {QLatin1String("GS"), true},
    }};
    return table;
}

PollCycle::PollCycle(PollHost& host, PollState state) : host_(host), state_(state) {}

void PollCycle::tmrPollTimer() {
    // Counts down on every tick, connected or not.
    --state_.Pollcntr;
    // Off for the whole tick, so that the message pump below cannot start another.
    host_.setPollTimerEnabled(false);
    if (host_.inverterConnected()) {
        // Only after a clock reply has set InvTime above 0.
        if (state_.InvTime > 0) {
            // dTime is the computer's clock minus the inverter's, so with the inverter 2 minutes
            // behind this shows the current time less 2 minutes.
            state_.InvTime = platform::Now() - state_.dTime;
            host_.showInverterClock(PadValue(
                platform::FormatDateTime(QStringLiteral("YYYY/MM/DD HH:NN:SS"), state_.InvTime)));
        }
        // Usually where the last exchange's reply is handed over and parsed.
        host_.processMessages();
        // Checked after the pump, which may have ended the exchange that was in flight.
        if (!host_.sendingRequest())
            sendNext();
    } else if (state_.Pollcntr <= 0) {
        host_.traceLog(QStringLiteral("PollTimer - Inverter not connected"));
    }
    // Unticking "Poll" during the pump above must stop the cycle, not be undone here.
    if (host_.pollTicked())
        host_.setPollTimerEnabled(true);
    // Reset after the check above, so a disconnected inverter gives one line per 20 ticks.
    if (state_.Pollcntr <= 0)
        state_.Pollcntr = kTicksPerNotConnectedLine;
}

void PollCycle::sendNext() {
    int& ReqID = state_.ReqID;
    int& TC = state_.TC;
    --TC;
    // Once TC is reset to 100, the 100th call after it brings TC to 0 and sends the clock again.
    // ReqID 0, as set by a check-out, also takes this branch, so slot 0's table entry is never
    // read.
    if (ReqID == 0 || TC <= 0) {
        // The clock inquiry takes the place of the slot due; that slot waits a round.
        TC = kTicksPerClockQuery;
        host_.sendCommand(kClockQuery, false);
    } else if (ReqID > 0 && ReqID < kSlotCount) {
        const PollSlot& slot = slotTable()[std::size_t(ReqID)];
        if (!slot.command.isEmpty())
            host_.sendCommand(slot.command, slot.crc);
    }
    ++ReqID;
    // After slot 51, ReqID becomes 52 and wraps to 6. A value still below 0 after the increment
    // also restarts at 6.
    if (ReqID >= kSlotCount || ReqID < 0)
        ReqID = kFirstRepeatingSlot;
}
