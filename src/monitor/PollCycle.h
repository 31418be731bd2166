#pragma once

#include "monitor/PollHost.h"
#include "platform/Regional.h"

#include <QLatin1String>
#include <array>

// One entry of the poll table. An empty command is a slot that sends nothing but
// still takes its turn.
struct PollSlot {
    QLatin1String command;
    bool crc = false;
};

// The main window's fields a tick works on. They are references because the message
// pump inside a tick may change them (a check-out sets ReqID to 0) and the tick must
// go on with what they hold afterwards.
struct PollState {
    int& ReqID;    // the slot due next
    int& TC;       // sending ticks left until the next clock inquiry
    int& Pollcntr; // ticks left until the next "not connected" line
    platform::TDateTime& InvTime;
    const platform::TDateTime& dTime;
};

// The poll cycle: each tick of the poll timer sends at most one inquiry, walking a
// table of 52 slots. Slots 0-5 (clock, protocol, serial number, model, firmware) run
// once after each check-out, 6-51 repeat; every 100th sending tick asks for the clock
// instead of the slot due. Ticks while a command is in flight send nothing and do not
// count.
class PollCycle {
public:
    static constexpr int kSlotCount = 52;
    static constexpr int kFirstRepeatingSlot = 6;
    static constexpr int kTicksPerClockQuery = 100;
    static constexpr int kTicksPerNotConnectedLine = 20;

    static const std::array<PollSlot, kSlotCount>& slotTable();

    PollCycle(PollHost& host, PollState state);

    // One tick. An exception from the sending path ends it with the timer off.
    void tmrPollTimer();

private:
    void sendNext();

    PollHost& host_;
    PollState state_;
};
