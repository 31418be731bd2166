/*
 * Cuts fixed-position reply fields and reads them as point-decimal numbers, defaulting to 0.
 */
#include "ReplyFields.h"

namespace reply {

QString cut(const QString& ReturnStr, int from, int to) {
    // cut(s, 2, 5) is mid(1, 4), the four characters after "(".
    return ReturnStr.mid(from - 1, to - from + 1);
}

int integerAt(const QString& ReturnStr, int from, int to) {
    return platform::StrToIntDef(cut(ReturnStr, from, to), 0);
}

double number(const QString& text) {
    return platform::StrToFloatDef(text, 0, kNumbers);
}

double numberAt(const QString& ReturnStr, int from, int to) {
    return number(cut(ReturnStr, from, to));
}

} // namespace reply
