#include "LiveStatusDecoder.h"

#include "monitor/PadValue.h"
#include "monitor/ReplyFields.h"

#include <QLatin1String>
#include <cfloat>
#include <cmath>

namespace {

QString oneDecimal(double value) {
    return platform::FormatFloat(QStringLiteral("#0.0"), value);
}
QString noDecimals(double value) {
    return platform::FormatFloat(QStringLiteral("#0"), value);
}

// Dials hold single-precision values. A reply's number can lie beyond that range
// ("9e99" fits a five-character field); the dial clamps into its own scale anyway.
float dialValue(double value) {
    if (std::isnan(value))
        return 0.0f;
    return float(std::clamp(value, double(-FLT_MAX), double(FLT_MAX)));
}

// The general-status reply as the decoder reads it. Many inverters of this family send
// the 17th field (from position 94) as "-----" where others send "------": their reply
// is one character shorter and every field after it stands one position lower. Such a
// reply has a blank at position 99, where the longer form still has its last "-".
class GeneralStatusFields {
public:
    explicit GeneralStatusFields(const QString& ReturnStr)
        : reply_(ReturnStr), shift_(reply::cut(ReturnStr, 99, 99) == QLatin1String(" ") ? 1 : 0) {}

    QString text(int from, int to) const {
        if (from >= kShortFieldAt) {
            from -= shift_;
            to -= shift_;
        }
        return reply::cut(reply_, from, to);
    }
    double number(int from, int to) const { return reply::number(text(from, to)); }

private:
    static constexpr int kShortFieldAt = 94;
    const QString& reply_;
    int shift_;
};

struct ModeLine {
    char16_t letter;
    const char* line;
};

const ModeLine kDeviceModes[] = {
    {u'P', "Device Mode: Power On Mode"}, {u'S', "Device Mode: Standby Mode"},
    {u'Y', "Device Mode: Bypass Mode"},   {u'L', "Device Mode: Line Mode"},
    {u'B', "Device Mode: Battery Mode"},  {u'T', "Device Mode: Battery Test Mode"},
    {u'F', "Device Mode: Fault Mode"},    {u'D', "Device Mode: Shutdown Mode"},
    {u'G', "Device Mode: Grid Mode"},     {u'C', "Device Mode: Charge Mode"},
};

struct WarningLine {
    int position;
    const char* line;
};

// In ascending order of position; the positions left out are not examined.
const WarningLine kWarnings[] = {
    {4, "Warning: External flash fail"},
    {5, "Warning: PV loss"},
    {6, "Warning: PV low"},
    {7, "Warning: Islanding detect"},
    {8, "Warning: Initial fail"},
    {9, "Warning: Grid voltage upper limit reached"},
    {10, "Warning: Grid voltage lower limit reached"},
    {11, "Warning: Grid frequency upper limit reached"},
    {12, "Warning: Grid frequency lower limit reached"},
    {13, "Warning: Average feeding voltage upper limit reached"},
    {16, "Warning: Battery voltage too low"},
    {17, "Warning: Battery voltage too low"},
    {18, "Warning: Battery disconnected"},
    {19, "Warning: Battery discharged too much"},
    {20, "Warning: Overload"},
    {24, "Warning: Over temperature"},
    {25, "Warning: Ground loss"},
    {26, "Warning: Fan lock"},
    {27, "Warning: Unknown"},
    {28, "Warning: Unknown"},
    {29, "Warning: Unknown"},
};

} // namespace

LoadReading loadReading(bool LoadViewPower, const QString& LoadPower, const QString& LoadPerc) {
    const double value = reply::number(LoadViewPower ? LoadPower : LoadPerc);
    return {dialValue(value),
            oneDecimal(value) + (LoadViewPower ? QStringLiteral(" W") : QStringLiteral(" %"))};
}

LiveStatusDecoder::LiveStatusDecoder(LiveStatusView& view, LoadViewState load)
    : view_(view), load_(load) {}

void LiveStatusDecoder::decode(LiveStatusReply reply, const QString& ReturnStr) {
    switch (reply) {
    case LiveStatusReply::GeneralStatus:
        decodeGeneralStatus(ReturnStr);
        break;
    case LiveStatusReply::BatteryCurrent:
        decodeBatteryCurrent(ReturnStr);
        break;
    case LiveStatusReply::DeviceMode:
        decodeDeviceMode(ReturnStr);
        break;
    case LiveStatusReply::WarningFlags:
        decodeWarningFlags(ReturnStr);
        break;
    }
}

void LiveStatusDecoder::decodeGeneralStatus(const QString& ReturnStr) {
    const GeneralStatusFields f(ReturnStr);
    view_.setLivePanel(LivePanel::Temp, PadValue(oneDecimal(f.number(119, 123))));
    const double pvVolts = f.number(101, 105);
    view_.setLivePanel(LivePanel::PVV, PadValue(oneDecimal(pvVolts)));
    // At night the PV voltage reads 0: no current flows, and the readings after this
    // one must still be shown.
    double pvAmps = pvVolts == 0 ? 0 : f.number(82, 86) / pvVolts;
    if (!std::isfinite(pvAmps))
        pvAmps = 0;
    view_.setLivePanel(LivePanel::PVI, PadValue(oneDecimal(pvAmps)));
    view_.setLivePanel(LivePanel::GridV, PadValue(f.text(2, 6)));
    view_.setLivePanel(LivePanel::GridF, PadValue(f.text(15, 18)));
    const QString battV = PadValue(oneDecimal(f.number(66, 70)));
    view_.setLivePanel(LivePanel::BattV, battV);
    view_.setLivePanel(LivePanel::BattSOC, PadValue(noDecimals(f.number(78, 80))));
    view_.setLivePanel(LivePanel::OutV, PadValue(f.text(27, 31)));
    view_.setLivePanel(LivePanel::OutF, PadValue(f.text(39, 42)));

    // The one strict field: a reply without a PV power ends the decoding here.
    const double pvWatts = platform::StrToFloat(f.text(82, 86), reply::kNumbers);
    view_.setDialValue(DashDial::PV, dialValue(pvWatts));
    view_.setDialReading(DashDial::PV, noDecimals(pvWatts) + QStringLiteral(" W"));

    if (f.number(2, 6) == 0 && f.number(15, 18) == 0) {
        // No grid at all: whatever the power fields hold means nothing.
        view_.setDialReading(DashDial::Grid, QStringLiteral("0 W"));
        view_.setDialValue(DashDial::Grid, 0.0f);
    } else {
        const double gridWatts = f.number(9, 13);
        // "0" in the direction position: the inverter feeds into the grid.
        const bool feeding = f.text(8, 8) == QLatin1String("0");
        view_.setDialReading(DashDial::Grid,
                             noDecimals(gridWatts) + (feeding ? QStringLiteral(" W (Feeding)")
                                                              : QStringLiteral(" W (Drawing)")));
        view_.setDialValue(DashDial::Grid, dialValue(feeding ? -gridWatts : gridWatts));
    }

    const double capacity = f.number(78, 80);
    view_.setDialValue(DashDial::BatCap, dialValue(capacity));
    view_.setDialReading(DashDial::BatCap, noDecimals(capacity) + QStringLiteral(" %"));

    load_.LoadPower = f.text(33, 37);
    load_.LoadPerc = f.text(50, 52);
    const LoadReading load = loadReading(load_.LoadViewPower, load_.LoadPower, load_.LoadPerc);
    view_.setDialValue(DashDial::Load, load.value);
    view_.setDialReading(DashDial::Load, load.caption);

    view_.setSettingsBattV(PadValue(battV));

    const QString direction = f.text(130, 131);
    if (direction == QLatin1String("00"))
        view_.setBatteryCurrentCaption(QStringLiteral("Battery Current"));
    else if (direction == QLatin1String("01"))
        view_.setBatteryCurrentCaption(QStringLiteral("Battery Charge Current"));
    else if (direction == QLatin1String("10"))
        view_.setBatteryCurrentCaption(QStringLiteral("Battery Discharge Current"));
}

void LiveStatusDecoder::decodeBatteryCurrent(const QString& ReturnStr) {
    const double amps = reply::numberAt(ReturnStr, 2, 5);
    view_.setDialValue(DashDial::BatCur, dialValue(amps));
    view_.setDialReading(DashDial::BatCur, oneDecimal(amps) + QStringLiteral(" A"));
}

void LiveStatusDecoder::decodeDeviceMode(const QString& ReturnStr) {
    const QString mode = reply::cut(ReturnStr, 2, 2);
    for (const ModeLine& m : kDeviceModes) {
        if (mode == QChar(m.letter)) {
            view_.addMemoLine(QLatin1String(m.line));
            return;
        }
    }
}

void LiveStatusDecoder::decodeWarningFlags(const QString& ReturnStr) {
    for (const WarningLine& w : kWarnings) {
        if (reply::cut(ReturnStr, w.position, w.position) == QLatin1String("1"))
            view_.addMemoLine(QLatin1String(w.line));
    }
}
