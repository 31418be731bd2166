/*
 * Turns one reply into stored inverter data and display updates, chosen by the command that was
 * sent. ProcessReturnString clears the settings status, rewrites the short acknowledgement forms,
 * stops at a NAK and shows an ACK. For any other reply it runs decode once for each kCommandTable
 * row whose test matches the command. decode hands each case to a decoder that writes InvInfo
 * under a write hold on MRInvInfo, passes live-status replies to the host, or writes energy lines
 * to the memo. The identity panels are refreshed last unless a decoder threw, and every exception
 * becomes one log line.
 */
#include "ReplyParser.h"

#include "monitor/ReplyFields.h"
#include "platform/Error.h"
#include "platform/Strings.h"

#include <QLatin1String>
#include <exception>

namespace {

// Used for the energy-collection start, whose minutes and seconds are encoded as 0.
const QString kClockFormat = QStringLiteral("YYYY/MM/DD HH:NN:SS");

enum class Test { Equals, BeginsWith, Contains };

// One row of the command table: how to compare, the name to compare with, and what a match decodes
// into.
struct CommandTest {
    Test test;
    QLatin1String name;
    ReplyDecoding decoding;
};

// In the order the tests run. Each stands on its own: a command may match several.
// The "None" entries are commands the program knows and sends, whose replies get the
// acknowledgement handling and the refresh only.
const CommandTest kCommandTable[] = {
    {Test::Equals, QLatin1String("QT"), ReplyDecoding::InverterClock},
    {Test::Equals, QLatin1String("QPI"), ReplyDecoding::ProductType},
    {Test::Equals, QLatin1String("QID"), ReplyDecoding::SerialNumber},
    {Test::Equals, QLatin1String("QVFW"), ReplyDecoding::MainFirmware},
    {Test::Equals, QLatin1String("QVFW2"), ReplyDecoding::SecondaryFirmware},
    {Test::Equals, QLatin1String("QSVFW2"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QMD"), ReplyDecoding::ModelAndNominal},
    {Test::Equals, QLatin1String("MD"), ReplyDecoding::ModelAndNominal},
    {Test::Equals, QLatin1String("QPIRI"), ReplyDecoding::Ratings},
    {Test::Equals, QLatin1String("PIRI"), ReplyDecoding::Ratings},
    {Test::Equals, QLatin1String("QPIGS"), ReplyDecoding::GeneralStatus},
    {Test::Equals, QLatin1String("PIGS"), ReplyDecoding::GeneralStatus},
    {Test::Equals, QLatin1String("QCHGS"), ReplyDecoding::BatteryCurrent},
    {Test::Equals, QLatin1String("QVFTR"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QDM"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QFT"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("I"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QGOV"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QGOF"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QBSDV"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QOPMP"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QPVIPV"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QLST"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QGLTV"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QMPPTV"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QGPMP"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QPRIO"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QENF"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QPKT"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QOFFC"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QLDT"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QFLAG"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("GNTMQ"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QDI"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QDI2"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QPIBI"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QPICF"), ReplyDecoding::None},
    {Test::BeginsWith, QLatin1String("QPIHF0"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QMOD"), ReplyDecoding::DeviceMode},
    {Test::Equals, QLatin1String("QPIWS"), ReplyDecoding::WarningFlags},
    {Test::Equals, QLatin1String("QFLAG"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QET"), ReplyDecoding::None},
    {Test::Equals, QLatin1String("QFET"), ReplyDecoding::EnergyCollectionStart},
    // Energy queries carry their date and check digits after the name.
    {Test::Contains, QLatin1String("QEY"), ReplyDecoding::EnergyYear},
    {Test::Contains, QLatin1String("QEM"), ReplyDecoding::EnergyMonth},
    {Test::Contains, QLatin1String("QED"), ReplyDecoding::EnergyDay},
    {Test::Contains, QLatin1String("QEH"), ReplyDecoding::EnergyHour},
    {Test::Equals, QLatin1String("QEBGP"), ReplyDecoding::None},
};

// Equals needs the whole command, while BeginsWith and Contains let parameters follow or surround
// the name; any command starting "QPIHF0" matches that row.
bool matches(const CommandTest& t, const QString& CommandStr) {
    switch (t.test) {
    case Test::Equals:
        return CommandStr == t.name;
    case Test::BeginsWith:
        return CommandStr.startsWith(t.name);
    case Test::Contains:
        return CommandStr.contains(t.name);
    }
    // Reached only for a Test value outside the enum.
    return false;
}

using reply::cut;
using reply::integerAt;
using reply::numberAt;

// Takes its copy by value so that remove() can strip every "#"; "#12# " becomes "12".
QString withoutHashes(QString text) {
    return platform::Trim(text.remove(u'#'));
}

// The memo label and the last position of the energy value; the value always starts at position 2.
struct EnergyLine {
    const char* label;
    int to;
};

// The value shrinks by one character per step: year 2-9 (8 characters), month 2-8, day 2-7, hour
// 2-6. The default stands for EnergyHour, since only the four energy decodings reach this.
EnergyLine energyLine(ReplyDecoding decoding) {
    switch (decoding) {
    case ReplyDecoding::EnergyYear:
        return {"Energy for the year: ", 9};
    case ReplyDecoding::EnergyMonth:
        return {"Energy for the month: ", 8};
    case ReplyDecoding::EnergyDay:
        return {"Energy for the day: ", 7};
    default:
        return {"Energy for the hour: ", 6};
    }
}

// Called only for the four live-status decodings, so the default stands for GeneralStatus.
LiveStatusReply liveStatusOf(ReplyDecoding decoding) {
    switch (decoding) {
    case ReplyDecoding::BatteryCurrent:
        return LiveStatusReply::BatteryCurrent;
    case ReplyDecoding::DeviceMode:
        return LiveStatusReply::DeviceMode;
    case ReplyDecoding::WarningFlags:
        return LiveStatusReply::WarningFlags;
    default:
        return LiveStatusReply::GeneralStatus;
    }
}

} // namespace

ReplyParser::ReplyParser(ReplyParserHost& host, InverterRecord record)
    : host_(host), record_(record) {}

// The first rewrite cannot trigger the second, because "(NAKss" does not start with "^1".
QString ReplyParser::CheckDataAckNak(QString ReturnStr) {
    if (ReturnStr.startsWith(QLatin1String("^0")))
        ReturnStr = QStringLiteral("(NAKss");
    if (ReturnStr.startsWith(QLatin1String("^1")))
        ReturnStr = QStringLiteral("(ACK9");
    return ReturnStr;
}

// Scans the whole table without stopping at the first match, so a command gets every decoding
// whose test fits, in table order.
std::vector<ReplyDecoding> ReplyParser::decodingsFor(const QString& CommandStr) {
    std::vector<ReplyDecoding> out;
    for (const CommandTest& t : kCommandTable) {
        if (matches(t, CommandStr))
            out.push_back(t.decoding);
    }
    return out;
}

void ReplyParser::ProcessReturnString(const QString& CommandStr, QString ReturnStr) {
    // Cleared first so that an earlier reply's status does not stay on show for this one.
    host_.setSettingsStatus(QString());
    try {
        ReturnStr = CheckDataAckNak(ReturnStr);
        // A NAK puts only "(NAK" in the memo, logs the rewritten reply, and skips both the
        // decodings and the panel refresh.
        if (ReturnStr.startsWith(QLatin1String("(NAK"))) {
            host_.addMemoLine(QStringLiteral("(NAK"));
            host_.setSettingsStatus(QStringLiteral("Status: NAK"));
            host_.traceLog(QStringLiteral("ProcessReturnString - \"") + ReturnStr +
                           QStringLiteral("\" returned"));
            return;
        }
        // An acknowledgement carries no data: decoding "(ACK9" as, say, a rating reply
        // would overwrite the stored ratings with its few characters.
        const bool acknowledged = ReturnStr.startsWith(QLatin1String("(ACK"));
        // An ACK shows its status and memo line and skips decoding. It still reaches the refresh
        // unless the command is blank.
        if (acknowledged) {
            host_.setSettingsStatus(QStringLiteral("Status: ACK"));
            host_.addMemoLine(QStringLiteral("(ACK"));
        }
        // A blank command stops here, after any ACK has been shown but before decoding and the
        // refresh.
        if (platform::Trim(CommandStr).isEmpty())
            return;
        if (!acknowledged) {
            // An unknown command yields no decodings but still reaches the refresh below.
            for (const ReplyDecoding decoding : decodingsFor(CommandStr))
                decode(decoding, CommandStr, ReturnStr);
        }
        // Skipped when a decoder throws.
        host_.updateMainPanels();
    } catch (const std::exception& e) {
        host_.writeLog(QStringLiteral("ProcessReturnString - Parse Error: ") +
                       platform::messageOf(e));
    } catch (...) {
        host_.writeLog(QStringLiteral("ProcessReturnString - Parse Error: Unknown exception"));
    }
}

void ReplyParser::decode(ReplyDecoding decoding, const QString& CommandStr,
                         const QString& ReturnStr) {
    switch (decoding) {
    case ReplyDecoding::None:
        break;
    case ReplyDecoding::InverterClock:
        decodeClock(ReturnStr);
        break;
    case ReplyDecoding::ProductType:
        decodeProductType(ReturnStr);
        break;
    case ReplyDecoding::SerialNumber:
        decodeSerialNumber(ReturnStr);
        break;
    case ReplyDecoding::MainFirmware:
        decodeFirmware(&TInvInfo::FW1, ReturnStr, 8, 15);
        break;
    case ReplyDecoding::SecondaryFirmware:
        decodeFirmware(&TInvInfo::FW2, ReturnStr, 9, 16);
        break;
    case ReplyDecoding::ModelAndNominal:
        decodeModel(ReturnStr);
        break;
    case ReplyDecoding::Ratings:
        decodeRatings(ReturnStr);
        break;
    case ReplyDecoding::GeneralStatus:
    case ReplyDecoding::BatteryCurrent:
    case ReplyDecoding::DeviceMode:
    case ReplyDecoding::WarningFlags:
        host_.decodeLiveStatus(liveStatusOf(decoding), ReturnStr);
        break;
    case ReplyDecoding::EnergyCollectionStart:
        decodeEnergyCollectionStart(ReturnStr);
        break;
    case ReplyDecoding::EnergyYear:
    case ReplyDecoding::EnergyMonth:
    case ReplyDecoding::EnergyDay:
    case ReplyDecoding::EnergyHour: {
        const EnergyLine line = energyLine(decoding);
        // The label, the command as sent, the value's characters, then "Wh"; for EnergyDay the
        // value is positions 2-7 of the reply.
        host_.addMemoLine(QLatin1String(line.label) + CommandStr + cut(ReturnStr, 2, line.to) +
                          QStringLiteral("Wh"));
        break;
    }
    }
}

void ReplyParser::decodeClock(const QString& ReturnStr) {
    platform::TDateTime clock = 0;
    // Year 2-5, month 6-7, day 8-9, hour 10-11, minute 12-13, second 14-15; a field that is no
    // number reads 0. If the encode fails, InvTime and dTime keep their values.
    if (!platform::TryEncodeDateTime(integerAt(ReturnStr, 2, 5), integerAt(ReturnStr, 6, 7),
                                     integerAt(ReturnStr, 8, 9), integerAt(ReturnStr, 10, 11),
                                     integerAt(ReturnStr, 12, 13), integerAt(ReturnStr, 14, 15), 0,
                                     clock))
        return;
    record_.InvTime = clock;
    // The offset the poll cycle subtracts from the computer's clock, so the dashboard clock keeps
    // moving between clock replies.
    record_.dTime = platform::Now() - clock;
    // Runs after both fields are stored, so whatever runs during the pump finds them updated
    // together.
    host_.processMessages();
}

void ReplyParser::decodeProductType(const QString& ReturnStr) {
    // Each InvInfo writer below takes this hold before touching InvInfo and keeps it until it
    // returns.
    const platform::WriteHold hold(record_.MRInvInfo);
    TInvInfo& info = record_.InvInfo;
    // DevRatInfo keeps the two raw characters; ProdType is derived from them as a number.
    info.DevRatInfo = cut(ReturnStr, 4, 5);
    const int n = integerAt(ReturnStr, 4, 5);
    // A field that is no number reads 0 and so gives "UPS". Any value outside 0-24 and 80 leaves
    // ProdType as it was.
    if ((n >= 0 && n <= 14) || n == 80)
        info.ProdType = QStringLiteral("UPS");
    else if (n >= 15 && n <= 24)
        info.ProdType = QStringLiteral("PV Inverter");
}

void ReplyParser::decodeSerialNumber(const QString& ReturnStr) {
    const platform::WriteHold hold(record_.MRInvInfo);
    // Five characters from position 11. The manufacturing date takes year and month from 6-7 and
    // 8-9, so "21" and "03" give "2021/03".
    record_.InvInfo.SerialNo = cut(ReturnStr, 11, 15);
    record_.InvInfo.ManuDate =
        QStringLiteral("20") + cut(ReturnStr, 6, 7) + u'/' + cut(ReturnStr, 8, 9);
}

void ReplyParser::decodeFirmware(QString TInvInfo::*field, const QString& ReturnStr, int from,
                                 int to) {
    const platform::WriteHold hold(record_.MRInvInfo);
    // field selects FW1 or FW2. The number is reformatted with two decimals, so a non-number shows
    // as zero with two decimals.
    record_.InvInfo.*field =
        platform::FormatFloat(QStringLiteral("#0.00"), numberAt(ReturnStr, from, to));
}

void ReplyParser::decodeModel(const QString& ReturnStr) {
    const platform::WriteHold hold(record_.MRInvInfo);
    TInvInfo& info = record_.InvInfo;
    // Model and rated VA have every "#" removed and are trimmed; the other fields are kept as cut.
    info.Model = withoutHashes(cut(ReturnStr, 2, 16));
    info.RateOutVA = withoutHashes(cut(ReturnStr, 18, 24));
    // "0." is part of the text as the inverter means it, not a regional separator.
    info.PFactor = QStringLiteral("0.") + cut(ReturnStr, 26, 27);
    info.Phase = cut(ReturnStr, 29, 31);
    info.NomDevVolt = cut(ReturnStr, 33, 35);
    info.NomOutVolt = cut(ReturnStr, 37, 39);
}

// Amperages and the battery voltage are parsed and shown again with one decimal; the other ratings
// keep the reply's text.
void ReplyParser::decodeRatings(const QString& ReturnStr) {
    const QString oneDecimal = QStringLiteral("#0.0");
    const platform::WriteHold hold(record_.MRInvInfo);
    TInvInfo& info = record_.InvInfo;
    info.RateGridVolt = cut(ReturnStr, 2, 6);
    info.RateGridFreq = cut(ReturnStr, 8, 11);
    info.RateGridAmp = platform::FormatFloat(oneDecimal, numberAt(ReturnStr, 13, 17));
    info.RateOutVolt = cut(ReturnStr, 19, 23);
    info.RateOutAmp = platform::FormatFloat(oneDecimal, numberAt(ReturnStr, 25, 29));
    info.RateMPPTAmp = cut(ReturnStr, 31, 34);
    info.RateBatVolt = platform::FormatFloat(oneDecimal, numberAt(ReturnStr, 36, 40));
    info.RateNumMPPTs = cut(ReturnStr, 42, 42);
    // A code other than "00", "01" or "10" leaves InvType as it was; topology below works the same
    // way.
    const QString type = cut(ReturnStr, 44, 45);
    if (type == QLatin1String("00"))
        info.InvType = QStringLiteral("Grid Tie");
    else if (type == QLatin1String("01"))
        info.InvType = QStringLiteral("Off Grid");
    else if (type == QLatin1String("10"))
        info.InvType = QStringLiteral("Hybrid");
    const QString topology = cut(ReturnStr, 47, 47);
    if (topology == QLatin1String("0"))
        info.Topology = QStringLiteral("Transformerless");
    else if (topology == QLatin1String("1"))
        info.Topology = QStringLiteral("Transformer");
}

void ReplyParser::decodeEnergyCollectionStart(const QString& ReturnStr) {
    // The raw reply reaches the memo even when its date is invalid.
    host_.addMemoLine(ReturnStr);
    platform::TDateTime started = 0;
    // Year, month, day and hour come from 2-5, 6-7, 8-9 and 10-11, with minutes and seconds 0. If
    // the encode fails, the panel keeps its caption.
    if (platform::TryEncodeDateTime(integerAt(ReturnStr, 2, 5), integerAt(ReturnStr, 6, 7),
                                    integerAt(ReturnStr, 8, 9), integerAt(ReturnStr, 10, 11), 0, 0,
                                    0, started))
        host_.setEnergyCollection(platform::FormatDateTime(kClockFormat, started));
}
