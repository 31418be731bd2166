/*
 * Checks Round and Trunc on long double: Round takes exact halves to the even integer, Trunc cuts
 * toward zero, and values that are not finite or do not fit an int saturate.
 */
#include "platform/Rounding.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// -0.5 rounds to 0, yet 2.5001 lies past the half and goes to 3.
TEST(Rounding, RoundTakesHalvesToTheEvenNeighbour) {
    struct Case {
        long double value;
        int rounded, truncated;
    };
    for (const Case& c :
         {Case{2.5L, 2, 2}, Case{3.5L, 4, 3}, Case{-2.5L, -2, -2}, Case{-3.5L, -4, -3},
          Case{0.5L, 0, 0}, Case{-0.5L, 0, 0}, Case{2.4999L, 2, 2}, Case{2.5001L, 3, 2},
          Case{-2.7L, -3, -2}, Case{57.0L, 57, 57}}) {
        EXPECT_EQ(platform::Round(c.value), c.rounded) << static_cast<double>(c.value);
        EXPECT_EQ(platform::Trunc(c.value), c.truncated) << static_cast<double>(c.value);
    }
}

// NaN gives 0, and infinities and 1e30 clamp to the int limits.
TEST(Rounding, NonFiniteAndHugeValuesSaturate) {
    const long double inf = std::numeric_limits<long double>::infinity();
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    EXPECT_EQ(platform::Round(nan), 0);
    EXPECT_EQ(platform::Trunc(nan), 0);
    EXPECT_EQ(platform::Round(inf), std::numeric_limits<int>::max());
    EXPECT_EQ(platform::Trunc(-inf), std::numeric_limits<int>::min());
    EXPECT_EQ(platform::Round(1e30L), std::numeric_limits<int>::max());
}

} // namespace
