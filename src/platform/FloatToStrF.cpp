/*
 * Formats a long double on its decimal digits rather than by binary arithmetic. toDecimal turns
 * the value into up to 18 significant digits and a point position. roundTo rounds that string in
 * place, where a carry can add a leading digit. scientific writes the E form. FloatToStrF rounds
 * once and tests for the scientific case both before and after, since a carry can lengthen the
 * integer part.
 */
#include "FloatToStrF.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

// The value's decimal digits as an 18-digit extended value holds them: the digits
// without leading zeros, and the position of the decimal point counted from their start.
struct Decimal {
    std::string digits; // empty for zero
    int pointPos = 0;
    bool negative = false;
};

Decimal toDecimal(long double value) {
    Decimal d;
    d.negative = std::signbit(value);
    char buf[64];
    // One digit before the point and 17 after: 123.45 prints as 1.23450000000000000e+02, which
    // leaves digits 12345 and pointPos 3 after trimming.
    std::snprintf(buf, sizeof buf, "%.17Le", std::fabs(value));
    // "d.ddddddddddddddddde+XX"
    const char* p = buf;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            d.digits.push_back(*p);
    }
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    d.pointPos = exponent + 1;
    const auto last = d.digits.find_last_not_of('0');
    // Zero prints as all zeros, so its digit string ends up empty.
    if (last == std::string::npos)
        d.digits.clear();
    else
        d.digits.resize(last + 1);
    return d;
}

// Keeps the first `keep` digits, rounding halves away from zero.
void roundTo(Decimal& d, int keep) {
    if (d.digits.empty())
        return;
    // A negative count rounds every digit away, so the value becomes zero.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    if (static_cast<std::size_t>(keep) >= d.digits.size())
        return;
    // With keep 0 the first digit alone decides: 0.6 (digits 6, pointPos 0) becomes 1 with
    // pointPos 1 through the carry below.
    const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        for (; i >= 0; --i) {
            char& c = d.digits[static_cast<std::size_t>(i)];
            if (c == '9') {
                c = '0';
            } else {
                ++c;
                break;
            }
        }
        // The carry ran past the first digit: 999 kept to 2 becomes 100, one more integer digit,
        // then trimmed to 1.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.pointPos;
        }
    }
    const auto last = d.digits.find_last_not_of('0');
    if (last == std::string::npos)
        d.digits.clear();
    else
        d.digits.resize(last + 1);
}

char digitAt(const Decimal& d, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < d.digits.size()
               ? d.digits[static_cast<std::size_t>(index)]
               : '0';
}

QString scientific(Decimal d, int precision, int expDigits, QChar separator) {
    roundTo(d, precision);
    QString out;
    if (d.negative)
        out += u'-';
    out += QChar::fromLatin1(digitAt(d, 0));
    if (precision > 1) {
        out += separator;
        for (int i = 1; i < precision; ++i)
            out += QChar::fromLatin1(digitAt(d, i));
    }
    const int exponent = d.pointPos - 1;
    out += exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
    // The exponent is zero-padded to a width taken within 0..4; longer exponents are not cut.
    out += QStringLiteral("%1").arg(std::abs(exponent), std::clamp(expDigits, 0, 4), 10,
                                    QLatin1Char('0'));
    return out;
}

} // namespace

QString FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                    const FormatSettings& settings) {
    Q_UNUSED(format);
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    precision = std::clamp(precision, 1, 18);
    digits = std::clamp(digits, 0, 18);

    Decimal d = toDecimal(value);
    // 12345678901 at precision 3 has 11 integer digits, more than 3, and becomes 1.23E+10.
    if (!d.digits.empty() && d.pointPos > precision)
        return scientific(d, precision, digits, settings.decimalSeparator);
    // Stops at the precision or the last wanted decimal, whichever comes first; 0.0004 with 2
    // decimals gives keep -1 and so zero.
    roundTo(d, std::min(precision, d.pointPos + digits));
    // A carry can add an integer digit: 9999.6 at precision 4 and 0 decimals becomes 1 with
    // pointPos 5, written 1.000E+4.
    if (!d.digits.empty() && d.pointPos > precision)
        return scientific(d, precision, digits, settings.decimalSeparator);

    QString out;
    // A value rounded to zero, or negative zero, gets no minus sign.
    if (d.negative && !d.digits.empty())
        out += u'-';
    if (d.pointPos <= 0 || d.digits.empty()) {
        out += u'0';
    } else {
        for (int i = 0; i < d.pointPos; ++i)
            out += QChar::fromLatin1(digitAt(d, i));
    }
    if (digits > 0) {
        out += settings.decimalSeparator;
        for (int i = 0; i < digits; ++i)
            out += QChar::fromLatin1(d.digits.empty() ? '0' : digitAt(d, d.pointPos + i));
    }
    return out;
}

QString FloatToStrF(long double value, TFloatFormat format, int precision, int digits) {
    return FloatToStrF(value, format, precision, digits, formatSettings());
}

} // namespace platform
