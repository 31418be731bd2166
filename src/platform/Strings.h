#pragma once

#include <QString>

namespace platform {

// Trimming as the program's texts expect it: every character up to and including
// the blank (0x20) counts as white space, control characters included.
QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);

// Bytes to text and back, one character per byte (Latin-1): how frames and replies
// are held as text without losing a byte.
QString bytesToText(const QByteArray& bytes);
QByteArray textToBytes(const QString& text);

// The value of a hexadecimal digit (0-9, A-F, a-f), or -1 for any other character.
int hexDigitValue(QChar c);

} // namespace platform
