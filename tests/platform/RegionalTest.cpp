/*
 * Checks the date-time and number helpers against explicit settings. Date patterns are printed
 * field by field, both from a QDateTime and from its day count, and day counts convert both ways.
 * Encoding rejects impossible dates, and numbers are parsed and formatted with the decimal
 * separator the settings carry. Each FormatSettings is a braced triple: decimal separator, date
 * separator and time separator, as the cases below show. Calls without settings take them from the
 * default that ScopedFormatSettings installs for its block.
 */
#include "platform/Regional.h"

#include "platform/Error.h"
#include "support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

using platform::FormatDateTime;
using platform::FormatSettings;

// The 42 milliseconds show the padding: "zzz" prints "042" and "z" prints "42".
const QDateTime kSample(QDate(2016, 5, 4), QTime(13, 7, 9, 42));

// One pattern, the separators to print it with, and the text it must produce for kSample.
struct PatternCase {
    const char* pattern;
    FormatSettings settings;
    const char* expected;
};

class FormatDateTimePatterns : public ::testing::TestWithParam<PatternCase> {};

// Each case goes through both overloads, so the QDateTime and day-count paths must agree,
// milliseconds included.
TEST_P(FormatDateTimePatterns, FormatsFieldByField) {
    const auto& c = GetParam();
    EXPECT_EQ(FormatDateTime(QString::fromLatin1(c.pattern), kSample, c.settings),
              QString::fromLatin1(c.expected));
    // The same moment as days since 1899-12-30 prints the same.
    EXPECT_EQ(
        FormatDateTime(QString::fromLatin1(c.pattern), platform::toTDateTime(kSample), c.settings),
        QString::fromLatin1(c.expected));
}

// In the patterns, "/" and ":" become the date and time separators from the settings, while "-"
// stays as written. Letter case does not matter, and "nn" or an "mm" after "hh" means minutes.
// Single letters print unpadded, and quoted text is copied as is.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatDateTimePatterns,
    ::testing::Values(
        PatternCase{"yyyy/mm/dd hh:mm:ss:zzz", {u'.', u'/', u':'}, "2016/05/04 13:07:09:042"},
        PatternCase{"yyyy/mm/dd hh:mm:ss:zzz", {u',', u'.', u'.'}, "2016.05.04 13.07.09.042"},
        PatternCase{"YYYY/MM/DD HH:NN:SS", {u'.', u'-', u'.'}, "2016-05-04 13.07.09"},
        PatternCase{"YYYY-MM-DD", {u'.', u'.', u'.'}, "2016-05-04"},
        PatternCase{"YYYYMMDD HH:NN:SS", {u'.', u'/', u':'}, "20160504 13:07:09"},
        PatternCase{"HH:NN:SS", {u'.', u'/', u'.'}, "13.07.09"},
        PatternCase{"yy m d h n s z", {u'.', u'/', u':'}, "16 5 4 13 7 9 42"},
        PatternCase{"'at' hh", {u'.', u'/', u':'}, "at 13"}));

// The whole part counts days from 1899-12-30 and the fraction is the time of day: 1900-01-01 18:00
// is 2 + 0.75 = 2.75. Before the epoch the fraction keeps the time, so -1.25 is 1899-12-29 06:00,
// where a straight count would give 1899-12-28 18:00.
TEST(DateTime, DaysCountFrom18991230InLocalWallClock) {
    EXPECT_DOUBLE_EQ(platform::toTDateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_DOUBLE_EQ(platform::toTDateTime(QDateTime(QDate(1900, 1, 1), QTime(18, 0))), 2.75);
    EXPECT_DOUBLE_EQ(platform::toTDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    EXPECT_EQ(platform::fromTDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    const double v = platform::toTDateTime(kSample);
    // The round trip through a double keeps kSample exactly, down to its milliseconds.
    EXPECT_EQ(platform::fromTDateTime(v), kSample);
    // A NaN or an out-of-range count gives an invalid QDateTime rather than an exception.
    EXPECT_FALSE(platform::fromTDateTime(std::numeric_limits<double>::quiet_NaN()).isValid());
    EXPECT_FALSE(platform::fromTDateTime(1e300).isValid());
}

// Each Bad case breaks one range: month 1..12, days of that month (2015 is no leap year), hour
// 0..23, minute and second 0..59, year 1..9999, millisecond 0..999.
TEST(DateTime, TryEncodeAcceptsOnlyRealDates) {
    platform::TDateTime out = -7;
    EXPECT_TRUE(platform::TryEncodeDateTime(2016, 3, 4, 6, 31, 44, 0, out));
    EXPECT_EQ(platform::fromTDateTime(out), QDateTime(QDate(2016, 3, 4), QTime(6, 31, 44)));
    struct Bad {
        int y, m, d, h, n, s, z;
    };
    for (const Bad& b :
         {Bad{2016, 13, 4, 0, 0, 0, 0}, Bad{2015, 2, 29, 0, 0, 0, 0}, Bad{2016, 1, 1, 24, 0, 0, 0},
          Bad{2016, 1, 1, 0, 60, 0, 0}, Bad{2016, 1, 1, 0, 0, 60, 0}, Bad{0, 1, 1, 0, 0, 0, 0},
          Bad{10000, 1, 1, 0, 0, 0, 0}, Bad{2016, 0, 1, 0, 0, 0, 0},
          Bad{2016, 1, 1, 0, 0, 0, 1000}}) {
        // Resetting to -7 lets the next check prove that a failed encode leaves out unwritten.
        out = -7;
        EXPECT_FALSE(platform::TryEncodeDateTime(b.y, b.m, b.d, b.h, b.n, b.s, b.z, out));
        EXPECT_EQ(out, -7);
    }
    // The top of every range on a leap day is accepted.
    EXPECT_TRUE(platform::TryEncodeDateTime(2016, 2, 29, 23, 59, 59, 999, out));
}

// While the FakeClock lives, Now() returns its time as a day count.
TEST(DateTime, NowFollowsTheInjectedClock) {
    testsupport::FakeClock clock(kSample);
    EXPECT_EQ(platform::fromTDateTime(platform::Now()), kSample);
}

// ---- Numbers ----

const FormatSettings kPoint{u'.', u'/', u':'};
// Comma decimal separator, used to show that a point is then no longer accepted.
const FormatSettings kComma{u',', u'.', u':'};

struct FloatTextCase {
    const char* text;
    bool valid;
    double value;
};

// Spaces around the text, a sign, leading zeros, a bare point on one side and exponents are
// accepted. An underflow such as 1e-400 reads as 0, while an overflow such as 1e400 fails. Tabs,
// CR, thousands separators, nan or inf, hex, full-width digits and suffixes all fail.
TEST(Numbers, StrToFloatTakesOnlyPlainDecimalText) {
    const FloatTextCase cases[] = {
        {"12.5", true, 12.5},  {"  -0.75 ", true, -0.75},
        {"+3", true, 3},       {"007.50", true, 7.5},
        {"5.", true, 5},       {".5", true, 0.5},
        {"1e3", true, 1000},   {"2.5E-2", true, 0.025},
        {"-1e+2", true, -100}, {"1e-400", true, 0},
        {"", false, 0},        {" ", false, 0},
        {".", false, 0},       {"-", false, 0},
        {"1e", false, 0},      {"1e+", false, 0},
        {"e5", false, 0},      {"1.2.3", false, 0},
        {"1,5", false, 0},     {"1 000", false, 0},
        {"1,000.5", false, 0}, {"nan", false, 0},
        {"inf", false, 0},     {"-Infinity", false, 0},
        {"0x1p3", false, 0},   {"1e400", false, 0},
        {"---.-", false, 0},   {"12\r", false, 0},
        {"\t12", false, 0},    {"１２", false, 0},
        {"+-1", false, 0},     {"1d", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        // The -99 sentinel shows whether TryStrToFloat wrote to value.
        double value = -99;
        EXPECT_EQ(platform::TryStrToFloat(text, value, kPoint), c.valid);
        EXPECT_EQ(platform::StrToFloatDef(text, -99, kPoint), c.valid ? c.value : -99);
        if (c.valid) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(platform::StrToFloat(text, kPoint), c.value);
        } else {
            EXPECT_EQ(value, -99); // untouched
            EXPECT_THROW(platform::StrToFloat(text, kPoint), platform::Error);
        }
    }
}

// Only the settings' separator is a decimal point, so "3.10" fails under kComma and "3,10" fails
// under kPoint.
TEST(Numbers, TheDecimalSeparatorIsTheUsers) {
    EXPECT_EQ(platform::StrToFloatDef(QStringLiteral("3,10"), 0, kComma), 3.1);
    EXPECT_EQ(platform::StrToFloatDef(QStringLiteral("3.10"), -1, kComma), -1);
    EXPECT_EQ(platform::StrToFloatDef(QStringLiteral("3,10"), -1, kPoint), -1);
    {
        // Inside this block the calls without settings use kComma, for parsing and formatting
        // alike.
        testsupport::ScopedFormatSettings comma(kComma);
        EXPECT_EQ(platform::StrToFloat(QStringLiteral("-0,5")), -0.5);
        EXPECT_EQ(platform::StrToFloatDef(QStringLiteral("0.5"), 7), 7);
        EXPECT_EQ(platform::FormatFloat(QStringLiteral("#0.00"), 3.1), QStringLiteral("3,10"));
        EXPECT_EQ(platform::FloatToStrF(2.5, platform::TFloatFormat::ffFixed, 7, 1),
                  QStringLiteral("2,5"));
    }
    // The error message quotes the rejected text in single quotes.
    try {
        platform::StrToFloat(QStringLiteral("12V"), kPoint);
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'12V' is not a valid floating point value"));
    }
}

// Only the int range is read: 2147483648 is one too many and yields the default. Spaces are
// trimmed but CR is not, and neither hex nor "$" prefixes are read.
TEST(Numbers, StrToIntDefReadsDecimalWholeNumbersOnly) {
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"16", 16},
        {" 0042 ", 42},
        {"-7", -7},
        {"+7", 7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"2147483648", -1},
        {"99999999999999999999", -1},
        {"", -1},
        {"PI", -1},
        {"1.0", -1},
        {"$10", -1},
        {"0x10", -1},
        {"1e2", -1},
        {"1 2", -1},
        {"-", -1},
        {"\r5", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::StrToIntDef(QString::fromLatin1(c.text), -1), c.expected);
    }
}

struct FormatCase {
    const char* pattern;
    double value;
    const char* expected;
};

// Rounding works on the shortest decimal form of the double, so 2.675 gives 2.68 and 1.005 gives
// 1.01, with ties going away from zero: 2.5 gives 3 and -2.5 gives -3. A carry can add a digit
// (999.95 gives 1000.0), and a result of zero prints unsigned.
TEST(Numbers, FormatFloatRoundsTheDecimalValueHalfAwayFromZero) {
    const FormatCase cases[] = {
        {"#0.00", 3.1, "3.10"},
        {"#0.00", 0.31, "0.31"},
        {"#0.0", 13, "13.0"},
        {"#0.0", 0, "0.0"},
        {"#0", 542, "542"},
        {"#0", 0.4, "0"},
        // Ties go away from zero on the value as written, not on its binary neighbour.
        {"#0", 0.5, "1"},
        {"#0", 1.5, "2"},
        {"#0", 2.5, "3"},
        {"#0", -0.5, "-1"},
        {"#0", -2.5, "-3"},
        {"#0.0", 0.15, "0.2"},
        {"#0.00", 2.675, "2.68"},
        {"#0.00", 1.005, "1.01"},
        {"#0.0", -0.25, "-0.3"},
        {"#0.0", 0.05, "0.1"},
        {"#0.00", 0.004, "0.00"},
        {"#0.0", 9.96, "10.0"},
        {"#0.0", 999.95, "1000.0"},
        {"#0", 99.5, "100"},
        // A result of zero has no sign.
        {"#0.0", -0.04, "0.0"},
        {"#0", -0.0, "0"},
        // No thousands separators, whatever the size.
        {"#0", 1234567.0, "1234567"},
        {"#0.0", -98765.43, "-98765.4"},
        {"0.00", 0.5, "0.50"},
        {"000", 7, "007"},
        {"#0", 1e20, "100000000000000000000"},
        {"#0.0", 1.0 / 3.0, "0.3"},
        {"#0.00", 82.0 / 107.9, "0.76"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.value));
        EXPECT_EQ(platform::FormatFloat(QString::fromLatin1(c.pattern), c.value, kPoint),
                  QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(platform::FormatFloat(QStringLiteral("#0.00"), 2.675, kComma),
              QStringLiteral("2,68"));
    // Non-finite values print as NAN, INF and -INF, whatever the pattern.
    EXPECT_EQ(platform::FormatFloat(QStringLiteral("#0"), std::nan(""), kPoint),
              QStringLiteral("NAN"));
    EXPECT_EQ(platform::FormatFloat(QStringLiteral("#0.0"), HUGE_VAL, kPoint),
              QStringLiteral("INF"));
    EXPECT_EQ(platform::FormatFloat(QStringLiteral("#0.0"), -HUGE_VAL, kPoint),
              QStringLiteral("-INF"));
    // Only digit placeholders with fixed decimals are supported: a lone "#", grouping, optional
    // decimals and exponents all throw.
    for (const char* bad : {"", "#", "#,##0", "0.#", "0.00E+0", "x"})
        EXPECT_THROW(platform::FormatFloat(QString::fromLatin1(bad), 1.0, kPoint), platform::Error)
            << bad;
}

// Precision counts significant digits and digits counts decimals. 1234.5678 at precision 5 is
// first rounded to 1234.6 and then padded to 1234.600. An integer part longer than the precision
// switches to exponent form with trailing zeros dropped, so 12345678 at 7 gives 1.234568E7, while
// 1000000 still fits.
TEST(Numbers, FloatToStrFFixedHonoursPrecisionAndDigits) {
    struct Case {
        double value;
        int precision;
        int digits;
        const char* expected;
    };
    const Case cases[] = {
        {2.5, 7, 1, "2.5"},
        {0, 7, 1, "0.0"},
        {-1500, 7, 0, "-1500"},
        {1234.5678, 7, 1, "1234.6"},
        {1234.5678, 7, 3, "1234.568"},
        {1234.5678, 5, 3, "1234.600"},
        {0.1f, 7, 1, "0.1"},
        {2.25, 7, 1, "2.3"},
        {-2.25, 7, 1, "-2.3"},
        {0.000123, 2, 5, "0.00012"},
        {9.99, 7, 0, "10"},
        {-0.01, 7, 1, "0.0"},
        {12345678, 7, 0, "1.234568E7"},
        {1e20, 7, 1, "1E20"},
        {-2.5e9, 7, 2, "-2.5E9"},
        {1000000, 7, 1, "1000000.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(platform::FloatToStrF(c.value, platform::TFloatFormat::ffFixed, c.precision,
                                        c.digits, kPoint),
                  QString::fromLatin1(c.expected));
    }
    // The exponent form ignores digits and still uses the settings' decimal separator: 1.5e20
    // gives "1,5E20".
    EXPECT_EQ(platform::FloatToStrF(1e20, platform::TFloatFormat::ffFixed, 2, 1, kComma),
              QStringLiteral("1E20"));
    EXPECT_EQ(platform::FloatToStrF(1.5e20, platform::TFloatFormat::ffFixed, 7, 1, kComma),
              QStringLiteral("1,5E20"));
    EXPECT_EQ(platform::FloatToStrF(std::nan(""), platform::TFloatFormat::ffFixed, 7, 1, kPoint),
              QStringLiteral("NAN"));
}

} // namespace
