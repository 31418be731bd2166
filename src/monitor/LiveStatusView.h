#pragma once

#include <QString>

// The dashboard's five dials, each with its reading panel on the face.
enum class DashDial { PV, Grid, BatCap, BatCur, Load };
inline constexpr int kDashDialCount = 5;

// The dashboard's value panels that the general-status reply fills.
enum class LivePanel { Temp, PVV, PVI, GridV, GridF, BattV, BattSOC, OutV, OutF };

// What the live-status decoding writes to. The main window implements it over its
// widgets; a dial or panel that does not exist takes nothing. Every call comes on the
// GUI thread, in the middle of one parse.
class LiveStatusView {
public:
    virtual ~LiveStatusView() = default;

    virtual void setLivePanel(LivePanel panel, const QString& caption) = 0;
    virtual void setDialValue(DashDial dial, float value) = 0;
    virtual void setDialReading(DashDial dial, const QString& caption) = 0;
    // The settings window's copy of the battery voltage.
    virtual void setSettingsBattV(const QString& caption) = 0;
    // The caption under the battery-current dial.
    virtual void setBatteryCurrentCaption(const QString& caption) = 0;
    // One line at the end of the Debug tab's memo.
    virtual void addMemoLine(const QString& line) = 0;
};
