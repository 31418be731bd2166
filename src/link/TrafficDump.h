#pragma once

#include <QByteArray>
#include <QString>

// How HID traffic reads in the activity log and the Debug memo: "RD 00  " (report ID,
// two blanks), then "28 41 0D " (each byte and a blank), and beside it the bytes as
// characters, one character per byte.
namespace devlink {

struct ReportText {
    QString dump;           // "RD 00  28 41 0D 00 "
    QString characters;     // the payload, one character per byte
    bool endsReply = false; // the report ID or a payload byte is a carriage return
};

ReportText ReadDump(quint8 ReportID, const quint8* Data, quint16 Size);

// "%.2X " for each byte of `bytes` from `from` up to (not including) `to`.
QString HexBytes(const QByteArray& bytes, qsizetype from, qsizetype to);

// The system's message for an error code and the code in hex: "No such device (13)".
QString SystemError(quint32 code);

} // namespace devlink
