#pragma once

#include "monitor/LiveStatusView.h"
#include "platform/Color.h"

#include <QLatin1String>
#include <array>

class TAnalogMeter;

// How the dashboard sets up one of its five dials.
struct DashDialSettings {
    DashDial dial;
    float Min;
    float Max;
    platform::TColor LowZoneColor;
    int LowZone; // percent of the range
    // The PV dial has one zone only: its low threshold at 100 % pushes the high one to
    // Max, so the whole band is drawn in the low colour.
    bool okAndHighZones;
    platform::TColor OKZoneColor;
    platform::TColor HighZoneColor;
    int HighZone; // percent of the range
    // The capacity dial gets its sweep and tick labels before its zones.
    bool rangeBeforeZones;
    QLatin1String unit; // the reading panel's caption until a reply arrives
};

// The face colour of every dial and of the reading panels on them.
inline constexpr platform::TColor kDialFaceColor = 0xF0CAA6;
// Where a dial sits on its panel, and its reading panel on the dial.
inline constexpr int kDialLeft = 4, kDialTop = 4, kDialWidth = 177, kDialHeight = 165;
inline constexpr int kReadingLeft = 36, kReadingTop = 144, kReadingWidth = 106, kReadingHeight = 17;

// The five dials in the order they are created: PV, grid, battery capacity, battery
// current, load.
const std::array<DashDialSettings, kDashDialCount>& dashboardDials();
const DashDialSettings& dashboardDial(DashDial dial);

// Sets up a dial that has just been given its panel as parent and its bold 8-point
// font: scale, zones, colours, bounds and digits. The value text stays off: the
// reading panel shows the value.
void SetupDashboardDial(TAnalogMeter& meter, const DashDialSettings& s);

// The load dial's upper end in the power and in the percentage view.
inline constexpr float kLoadPowerMax = 8000.0f;
inline constexpr float kLoadPercentMax = 267.0f;
