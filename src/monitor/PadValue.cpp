/*
 * Trims the value and wraps it in single blanks; blank gives empty.
 */
#include "PadValue.h"

#include "platform/Strings.h"

QString PadValue(const QString& Inp) {
    const QString trimmed = platform::Trim(Inp);
    return trimmed.isEmpty() ? QString() : u' ' + trimmed + u' ';
}
