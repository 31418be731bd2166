#pragma once

#include "monitor/LiveStatusView.h"
#include "monitor/ReplyParserHost.h"

#include <QString>

// The main window's state that the general-status reply keeps for the load view.
struct LoadViewState {
    QString& LoadPower; // output power text of the last general-status reply, as sent
    QString& LoadPerc;  // load percentage text of the last general-status reply, as sent
    bool LoadViewPower; // the load dial shows watts (else the percentage)
};

// What the load dial shows: its value and its reading panel's caption.
struct LoadReading {
    float value;
    QString caption;
};

// The load dial in the power or the percentage view; a text that is no number is 0.
LoadReading loadReading(bool LoadViewPower, const QString& LoadPower, const QString& LoadPerc);

// Decodes the live-status replies (general status, battery current, device mode,
// warning flags) onto the dashboard, the dials and the Debug memo. Each step writes as
// soon as it has its value, so a step that throws leaves the earlier ones shown and the
// later ones as they were.
class LiveStatusDecoder {
public:
    LiveStatusDecoder(LiveStatusView& view, LoadViewState load);

    // Throws when the general-status reply's PV power is no number.
    void decode(LiveStatusReply reply, const QString& ReturnStr);

    void decodeGeneralStatus(const QString& ReturnStr);
    void decodeBatteryCurrent(const QString& ReturnStr);
    void decodeDeviceMode(const QString& ReturnStr);
    void decodeWarningFlags(const QString& ReturnStr);

private:
    LiveStatusView& view_;
    LoadViewState load_;
};
