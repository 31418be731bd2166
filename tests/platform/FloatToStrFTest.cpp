/*
 * Checks FloatToStrF in fixed format against a table of values, precisions and decimal counts,
 * using a comma as the decimal separator. It also checks that NaN and infinities come out as words
 * whatever precision and digits are asked for.
 */
#include "platform/FloatToStrF.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using platform::FloatToStrF;
using platform::TFloatFormat;

struct FixedCase {
    long double value;
    int precision, digits;
    const char* expected;
};

class FixedFormat : public ::testing::TestWithParam<FixedCase> {};

// Only the first of the three format settings shows in the expected texts, as the decimal
// separator.
TEST_P(FixedFormat, DigitsSeparatorAndRounding) {
    const FixedCase& c = GetParam();
    EXPECT_EQ(
        FloatToStrF(c.value, TFloatFormat::ffFixed, c.precision, c.digits, {u',', u'/', u':'}),
        QString::fromLatin1(c.expected));
}

// Halves round away from zero: 2.5 gives 3, -2.5 gives -3 and 0.125 gives 0,13. A negative that
// rounds to zero loses its sign, and a carry lengthens the integer part, so 9.96 with one decimal
// is 10,0.
INSTANTIATE_TEST_SUITE_P(
    Values, FixedFormat,
    ::testing::Values(
        FixedCase{12.5L, 7, 1, "12,5"}, FixedCase{0, 7, 1, "0,0"}, FixedCase{0, 7, 0, "0"},
        FixedCase{-3000, 7, 0, "-3000"}, FixedCase{0.5L, 7, 0, "1"}, FixedCase{2.5L, 7, 0, "3"},
        FixedCase{-2.5L, 7, 0, "-3"}, FixedCase{0.125L, 7, 2, "0,13"},
        FixedCase{0.05L, 7, 1, "0,1"}, FixedCase{0.004L, 7, 1, "0,0"},
        FixedCase{-0.004L, 7, 1, "0,0"}, FixedCase{9.96L, 7, 1, "10,0"},
        FixedCase{1234.5678L, 7, 3, "1234,568"},
        // Single-precision readings print as their decimal value, not their binary one.
        FixedCase{static_cast<long double>(0.1f), 7, 1, "0,1"},
        FixedCase{static_cast<long double>(2640.0f), 7, 1, "2640,0"},
        // Fewer significant digits than decimals asked for: the rest are zeros.
        FixedCase{1.23456L, 3, 4, "1,2300"},
        // The integer part needs more digits than the precision allows: scientific.
        FixedCase{12345678.0L, 7, 1, "1,234568E+7"}, FixedCase{12, 1, 0, "1E+1"},
        FixedCase{9999999.6L, 7, 2, "1,000000E+07"}));

// NaN gives NAN and negative infinity keeps its sign as -INF, with the same precision and digits
// as an ordinary fixed case.
TEST(FloatToStrF, NotANumberAndInfinities) {
    const platform::FormatSettings dot{u'.', u'/', u':'};
    EXPECT_EQ(
        FloatToStrF(std::numeric_limits<double>::quiet_NaN(), TFloatFormat::ffFixed, 7, 1, dot),
        QStringLiteral("NAN"));
    EXPECT_EQ(
        FloatToStrF(-std::numeric_limits<double>::infinity(), TFloatFormat::ffFixed, 7, 1, dot),
        QStringLiteral("-INF"));
}

} // namespace
