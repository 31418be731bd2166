/*
 * Formats HID report bytes for the logs: ReadDump and HexBytes write each byte through
 * appendHexByte, and SystemError turns an error code into text.
 */
#include "TrafficDump.h"

#include <cstring>

namespace devlink {

namespace {

const char kHex[] = "0123456789ABCDEF";

// Three characters per byte: two upper-case hex digits and a blank.
void appendHexByte(QString& text, quint8 byte) {
    text += QLatin1Char(kHex[byte >> 4]);
    text += QLatin1Char(kHex[byte & 0x0F]);
    text += u' ';
}

} // namespace

ReportText ReadDump(quint8 ReportID, const quint8* Data, quint16 Size) {
    ReportText text;
    // Seven covers "RD ", the report ID's three characters and the extra blank; each payload byte
    // adds three.
    text.dump.reserve(7 + 3 * Size);
    text.dump += QStringLiteral("RD ");
    appendHexByte(text.dump, ReportID);
    text.dump += u' ';
    text.characters.reserve(Size);
    text.endsReply = ReportID == 0x0D;
    for (quint16 k = 0; k < Size; ++k) {
        appendHexByte(text.dump, Data[k]);
        text.characters += QChar(char16_t(Data[k]));
        text.endsReply = text.endsReply || Data[k] == 0x0D;
    }
    return text;
}

// Stops at `to` or at the end of bytes, whichever comes first.
QString HexBytes(const QByteArray& bytes, qsizetype from, qsizetype to) {
    QString text;
    text.reserve(3 * (to - from));
    for (qsizetype k = from; k < to && k < bytes.size(); ++k)
        appendHexByte(text, quint8(bytes[k]));
    return text;
}

QString SystemError(quint32 code) {
    char buffer[256] = {};
    // The GNU strerror_r: thread-safe, returns the message (not always in `buffer`).
    const char* message = strerror_r(int(code), buffer, sizeof buffer);
    return QString::fromLocal8Bit(message) + QStringLiteral(" (") +
           QString::number(code, 16).toUpper() + u')';
}

} // namespace devlink
