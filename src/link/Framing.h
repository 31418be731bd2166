#pragma once

#include "link/CommandType.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <vector>

// The command frame the inverter reads: header ("^P" inquiry, "^S" setting), the length
// N in at least three decimal digits, the command, optionally two CRC bytes, and a
// carriage return. N counts the command, the CRC bytes and the carriage return.
namespace devlink {

// Byte table of CRC-16/XMODEM (polynomial 0x1021, MSB first, initial value 0).
extern const std::array<quint16, 256> crc_ta;

// The decimal text of `value`, with zeros in front up to `minDigits`; never cut.
QString PadInteger(int value, int minDigits);
// "^P" / "^S" + PadInteger(command length + CRC length + 1, 3) + command.
QString AddPollHeader(const QString& command, int crcLength);
QString AddSetHeader(const QString& command, int crcLength);

// CRC-16/XMODEM of the characters, a nibble at a time; a character above 0xFF feeds its
// bits 4..11 and 0..3 as the two nibbles. Then each of the two bytes that is "(", CR or
// LF is raised by one, so that neither can pass for the start of a reply or an end of
// line.
quint16 GetCRC(QStringView text);
// Only that byte adjustment.
quint16 AdjustCRC(quint16 crc);

// Hex text to one character per byte. Odd length gives "?"; a pair that is not two hex
// digits gives "?" in its place, so the result always has half the input's length.
QString HexStrToStr(const QString& HexStr);

// The frame as it goes into the output reports, without its closing carriage return.
// Characters above 0xFF (only a typed command can hold them) go out as "?".
QByteArray BuildFrame(const QString& command, TCommandType type, bool useCRC);

// The longest output report written: 64 bytes of data (full-speed USB's longest interrupt
// packet, common among HID devices) and the report-ID byte.
constexpr int kMaxReportLength = 65;

// The output reports of one frame for a report length of `reportLength` bytes (report ID
// 0 included, 2..kMaxReportLength): each report carries the next reportLength - 1 frame
// bytes, and the last one the remaining 0..reportLength - 2 bytes, the carriage return and
// zero fill. Empty for a length outside that range.
std::vector<QByteArray> SplitFrame(const QByteArray& frame, int reportLength);

} // namespace devlink
