#pragma once

#include "Regional.h"

#include <QString>

namespace platform {

enum class TFloatFormat { ffFixed };

// A number as text in the fixed-point format: rounded (halves away from zero on the
// decimal digits) to at most `precision` significant digits and at most `digits`
// decimals, then written with exactly `digits` decimals, a leading "-" when negative and
// at least one digit before the separator ("0.5"); no separator when `digits` is 0.
// When the integer part needs more digits than the precision allows, the number is
// written in scientific notation instead ("1.23E+10", `precision` significant digits,
// at least `digits` exponent digits). Precision is taken within 1..18, digits within
// 0..18. Of the settings only the decimal separator is used.
QString FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                    const FormatSettings& settings);
// With the user's regional settings.
QString FloatToStrF(long double value, TFloatFormat format, int precision, int digits);

} // namespace platform
