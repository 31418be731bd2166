#pragma once

#include <QString>

// What one poll tick needs of the main window. Every call comes on the GUI thread.
class PollHost {
public:
    virtual ~PollHost() = default;

    virtual void setPollTimerEnabled(bool enabled) = 0;
    // Whether "Poll" on the Debug tab is ticked.
    virtual bool pollTicked() = 0;
    virtual bool inverterConnected() = 0;
    // The dashboard's "System Time:" panel.
    virtual void showInverterClock(const QString& caption) = 0;
    // Lets pending window messages run; a reply may be parsed, the inverter may come
    // or go and "Poll" may be clicked meanwhile.
    virtual void processMessages() = 0;
    // Whether a command is in flight, read under its lock.
    virtual bool sendingRequest() = 0;
    // Sends an inquiry; dropped silently when no inverter is held or one is in flight.
    virtual void sendCommand(const QString& command, bool useCrc) = 0;
    // An activity-log line written only while trace logging is on.
    virtual void traceLog(const QString& line) = 0;
};
