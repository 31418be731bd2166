/*
 * Turns hex text into one character per byte: hexDigit reads each digit and HexStrToStr pairs
 * them, high digit first.
 */
#include "HexStrToStr.h"

namespace debug {

namespace {

// Value of one hex digit in either case, or -1 for any other character.
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

} // namespace

// Example: "4G41" gives "?A".
QString HexStrToStr(const QString& hexStr) {
    if (hexStr.size() % 2 != 0)
        return QStringLiteral("?");
    QString out;
    out.reserve(hexStr.size() / 2);
    for (qsizetype i = 0; i < hexStr.size(); i += 2) {
        const int high = hexDigit(hexStr[i]);
        const int low = hexDigit(hexStr[i + 1]);
        out += (high < 0 || low < 0) ? QChar(u'?') : QChar(char16_t(high * 16 + low));
    }
    return out;
}

} // namespace debug
