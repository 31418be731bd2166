/*
 * Builds and cuts the inverter's command frames. BuildFrame joins a header from AddPollHeader or
 * AddSetHeader, the command and, when asked, two CRC characters from GetCRC via HexStrToStr.
 * SplitFrame then cuts the bytes into output reports that start with report ID 0 and end with the
 * carriage return.
 */
#include "Framing.h"

#include "platform/Strings.h"

namespace devlink {

namespace {

// Each entry is the CRC of one byte i shifted through eight rounds; crc is wider than 16 bits, so
// the cast drops what was shifted out.
constexpr std::array<quint16, 256> makeTable() {
    std::array<quint16, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
        table[i] = quint16(crc);
    }
    return table;
}

constexpr char kCR = 0x0D;

QString addHeader(const char* header, const QString& command, int crcLength) {
    // The +1 counts the carriage return: "QPI" without CRC gives "^P004QPI", and with CRC
    // "^P006QPI".
    return QLatin1String(header) + PadInteger(int(command.size()) + crcLength + 1, 3) + command;
}

} // namespace

const std::array<quint16, 256> crc_ta = makeTable();

QString PadInteger(int value, int minDigits) {
    QString text = QString::number(value);
    while (text.size() < minDigits)
        text.prepend(u'0');
    return text;
}

QString AddPollHeader(const QString& command, int crcLength) {
    return addHeader("^P", command, crcLength);
}

QString AddSetHeader(const QString& command, int crcLength) {
    return addHeader("^S", command, crcLength);
}

quint16 GetCRC(QStringView text) {
    quint16 crc = 0;
    for (const QChar ch : text) {
        const unsigned c = ch.unicode();
        unsigned da = crc >> 12;
        crc = quint16(crc << 4);
        // Each step shifts the top nibble out and XORs it with the next input nibble, high nibble
        // first, to index the table.
        crc ^= crc_ta[(da ^ (c >> 4)) & 0xFF];
        da = crc >> 12;
        crc = quint16(crc << 4);
        crc ^= crc_ta[(da ^ (c & 0x0F)) & 0xFF];
    }
    return AdjustCRC(crc);
}

// Example: 0x280D becomes 0x290E, while 0x1234 is unchanged.
quint16 AdjustCRC(quint16 crc) {
    const auto adjust = [](unsigned byte) {
        return (byte == 0x28 || byte == 0x0D || byte == 0x0A) ? byte + 1 : byte;
    };
    return quint16(adjust(crc >> 8) << 8 | adjust(crc & 0xFF));
}

QString HexStrToStr(const QString& HexStr) {
    if (HexStr.size() % 2 != 0)
        return QStringLiteral("?");
    QString result(HexStr.size() / 2, Qt::Uninitialized);
    for (qsizetype k = 0; k < result.size(); ++k) {
        const int high = platform::hexDigitValue(HexStr[2 * k]);
        const int low = platform::hexDigitValue(HexStr[2 * k + 1]);
        result[k] = (high < 0 || low < 0) ? QChar(u'?') : QChar(char16_t(high * 16 + low));
    }
    return result;
}

QByteArray BuildFrame(const QString& command, TCommandType type, bool useCRC) {
    const int crcLength = useCRC ? 2 : 0;
    QString frame =
        type == ctSet ? AddSetHeader(command, crcLength) : AddPollHeader(command, crcLength);
    if (useCRC)
        frame += HexStrToStr(QStringLiteral("%1").arg(GetCRC(command), 4, 16, QChar(u'0')));
    return platform::textToBytes(frame);
}

std::vector<QByteArray> SplitFrame(const QByteArray& frame, int reportLength) {
    std::vector<QByteArray> reports;
    if (reportLength < 2 || reportLength > kMaxReportLength)
        return reports;
    const qsizetype perReport = reportLength - 1;
    qsizetype at = 0;
    // A full report is cut only while at least perReport bytes remain. With reportLength 9, an
    // 8-byte frame gives one full report and a last report of ID, CR and fill; a 7-byte frame fits
    // with its CR into one report.
    while (frame.size() - at > perReport - 1) {
        reports.push_back(QByteArray(1, '\0') + frame.mid(at, perReport));
        at += perReport;
    }
    QByteArray last(1, '\0');
    last += frame.mid(at);
    last += kCR;
    last.append(reportLength - last.size(), '\0');
    reports.push_back(last);
    return reports;
}

} // namespace devlink
