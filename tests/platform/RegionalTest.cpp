#include "platform/Regional.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using platform::FormatDateTime;
using platform::FormatSettings;

const QDateTime kSample(QDate(2016, 5, 4), QTime(13, 7, 9, 42));

struct PatternCase {
    const char* pattern;
    FormatSettings settings;
    const char* expected;
};

class FormatDateTimePatterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(FormatDateTimePatterns, FormatsFieldByField) {
    const auto& c = GetParam();
    EXPECT_EQ(FormatDateTime(QString::fromLatin1(c.pattern), kSample, c.settings),
              QString::fromLatin1(c.expected));
    // The same moment as days since 1899-12-30 prints the same.
    EXPECT_EQ(FormatDateTime(QString::fromLatin1(c.pattern), platform::toTDateTime(kSample),
                             c.settings),
              QString::fromLatin1(c.expected));
}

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

TEST(DateTime, DaysCountFrom18991230InLocalWallClock) {
    EXPECT_DOUBLE_EQ(platform::toTDateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_DOUBLE_EQ(platform::toTDateTime(QDateTime(QDate(1900, 1, 1), QTime(18, 0))), 2.75);
    EXPECT_DOUBLE_EQ(platform::toTDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    EXPECT_EQ(platform::fromTDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    const double v = platform::toTDateTime(kSample);
    EXPECT_EQ(platform::fromTDateTime(v), kSample);
    EXPECT_FALSE(platform::fromTDateTime(std::numeric_limits<double>::quiet_NaN()).isValid());
    EXPECT_FALSE(platform::fromTDateTime(1e300).isValid());
}

TEST(DateTime, TryEncodeAcceptsOnlyRealDates) {
    platform::TDateTime out = -7;
    EXPECT_TRUE(platform::TryEncodeDateTime(2016, 3, 4, 6, 31, 44, 0, out));
    EXPECT_EQ(platform::fromTDateTime(out), QDateTime(QDate(2016, 3, 4), QTime(6, 31, 44)));
    struct Bad {
        int y, m, d, h, n, s, z;
    };
    for (const Bad& b : {Bad{2016, 13, 4, 0, 0, 0, 0}, Bad{2015, 2, 29, 0, 0, 0, 0},
                         Bad{2016, 1, 1, 24, 0, 0, 0}, Bad{2016, 1, 1, 0, 60, 0, 0},
                         Bad{2016, 1, 1, 0, 0, 60, 0}, Bad{0, 1, 1, 0, 0, 0, 0},
                         Bad{10000, 1, 1, 0, 0, 0, 0}, Bad{2016, 0, 1, 0, 0, 0, 0},
                         Bad{2016, 1, 1, 0, 0, 0, 1000}}) {
        out = -7;
        EXPECT_FALSE(platform::TryEncodeDateTime(b.y, b.m, b.d, b.h, b.n, b.s, b.z, out));
        EXPECT_EQ(out, -7);
    }
    EXPECT_TRUE(platform::TryEncodeDateTime(2016, 2, 29, 23, 59, 59, 999, out));
}

TEST(DateTime, NowFollowsTheInjectedClock) {
    testsupport::FakeClock clock(kSample);
    EXPECT_EQ(platform::fromTDateTime(platform::Now()), kSample);
}

} // namespace
