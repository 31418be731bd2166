/*
 * Trims text by treating every code unit up to the blank (0x20) as white space, converts bytes to
 * text and back one Latin-1 character per byte, and gives the value of a hex digit.
 */
#include "Strings.h"

namespace platform {

namespace {

bool isBlank(QChar c) {
    return c.unicode() <= 0x20;
}

} // namespace

QString TrimLeft(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return s.mid(i);
}

QString TrimRight(const QString& s) {
    qsizetype n = s.size();
    // Counts down from the end; an all-blank string stops at n == 0 and yields an empty string.
    while (n > 0 && isBlank(s[n - 1]))
        --n;
    return s.left(n);
}

QString Trim(const QString& s) {
    return TrimLeft(TrimRight(s));
}

QString bytesToText(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

QByteArray textToBytes(const QString& text) {
    return text.toLatin1();
}

int hexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    // Lower-case letters count from 10, so 'c' gives 2 + 10 = 12.
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace platform
