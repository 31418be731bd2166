#pragma once

#include <QString>

// The live-status replies, whose fields go to the dashboard and the dials.
enum class LiveStatusReply { GeneralStatus, BatteryCurrent, DeviceMode, WarningFlags };

// What the reply parser writes to. The main window implements it over its widgets and
// logs; every call comes on the GUI thread, in the middle of one parse.
class ReplyParserHost {
public:
    virtual ~ReplyParserHost() = default;

    // The settings window's status line ("Status: ACK", "Status: NAK" or empty).
    virtual void setSettingsStatus(const QString& text) = 0;
    // One line at the end of the Debug tab's memo.
    virtual void addMemoLine(const QString& line) = 0;
    // The caption of the "PV Generation" page's energy-collection panel.
    virtual void setEnergyCollection(const QString& text) = 0;
    // An activity-log line written whatever the trace setting says.
    virtual void writeLog(const QString& line) = 0;
    // An activity-log line written only while trace logging is on.
    virtual void traceLog(const QString& line) = 0;
    // Lets pending window messages run; anything may happen meanwhile.
    virtual void processMessages() = 0;
    // Decodes a live-status reply onto the dashboard. May throw: the parser reports it.
    virtual void decodeLiveStatus(LiveStatusReply reply, const QString& ReturnStr) = 0;
    // Refreshes the dashboard's identity panels from the records.
    virtual void updateMainPanels() = 0;
};
