/*
 * Holds one constant row of settings per dashboard dial, kept in DashDial order and checked at
 * compile time. dashboardDial returns a row by indexing directly with its dial. SetupDashboardDial
 * applies a row to a meter through its setters in a fixed sequence. The row's flags choose whether
 * the sweep and tick labels are set before or after the zones, and whether the OK and high zones
 * are set at all.
 */
#include "DashboardDials.h"

#include "meter/AnalogMeter.h"

namespace {

constexpr platform::TColor kGreen = 0x7FE97F;
constexpr platform::TColor kYellow = 0x7FE9E8;
constexpr platform::TColor kRed = 0x7F7FE9;
constexpr platform::TColor kPVBand = 0xCB955B;

// Grid: feeding (negative) and light drawing are green, heavy drawing red. Battery
// capacity: low is red, full is green. Battery current: heavy discharge is red.
constexpr std::array<DashDialSettings, kDashDialCount> kDials{{
    {DashDial::PV, 0, 6000, kPVBand, 100, false, 0, 0, 0, false, QLatin1String("W")},
    {DashDial::Grid, -3000, 9000, kGreen, 45, true, kYellow, kRed, 50, false, QLatin1String("W")},
    {DashDial::BatCap, 0, 100, kRed, 55, true, kYellow, kGreen, 95, true, QLatin1String("%")},
    {DashDial::BatCur, -100, 100, kRed, 20, true, kYellow, kGreen, 50, false, QLatin1String("A")},
    {DashDial::Load, 0, kLoadPowerMax, kGreen, 25, true, kYellow, kRed, 33, false,
     QLatin1String("W")},
}};

// Checks that each row sits at its own enum's index, which is what lets dashboardDial index the
// table directly.
constexpr bool inDialOrder() {
    for (std::size_t i = 0; i < kDials.size(); ++i) {
        if (kDials[i].dial != DashDial(i))
            return false;
    }
    return true;
}
static_assert(inDialOrder(), "the table is looked up by DashDial");

void setRangeAndLabels(TAnalogMeter& meter) {
    meter.SetAngularRange(270);
    meter.SetShowTicksScale(true);
}

} // namespace

const std::array<DashDialSettings, kDashDialCount>& dashboardDials() {
    return kDials;
}

// Indexes without a bounds check, relying on the order checked above.
const DashDialSettings& dashboardDial(DashDial dial) {
    return kDials[std::size_t(dial)];
}

// The low-zone colour is set before its threshold. Rows without okAndHighZones leave the meter's
// OK and high zone settings as they were. Bounds and digits come last, after the scale and zones.
void SetupDashboardDial(TAnalogMeter& meter, const DashDialSettings& s) {
    meter.SetCaption(QString());
    meter.SetShowValue(false);
    meter.SetMin(s.Min);
    meter.SetMax(s.Max);
    // Nine ticks divide each range into eight steps; for the grid dial that is 1500 W each.
    meter.SetTickCount(9);
    // Exactly one of this call and the one below runs, depending on the row's flag.
    if (s.rangeBeforeZones)
        setRangeAndLabels(meter);
    meter.SetLowZoneColor(s.LowZoneColor);
    meter.SetLowZone(s.LowZone);
    if (s.okAndHighZones) {
        meter.SetOKZoneColor(s.OKZoneColor);
        meter.SetHighZoneColor(s.HighZoneColor);
        meter.SetHighZone(s.HighZone);
    }
    if (!s.rangeBeforeZones)
        setRangeAndLabels(meter);
    meter.SetColor(kDialFaceColor);
    meter.SetShowBackgound(false);
    meter.GetFont()->SetColor(platform::clBlack);
    meter.SetTickColor(platform::clBlack);
    meter.setGeometry(kDialLeft, kDialTop, kDialWidth, kDialHeight);
    meter.SetValueDigits(0);
    meter.SetTickDigits(0);
}
