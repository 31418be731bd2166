#include "Rounding.h"

#include <cmath>
#include <limits>

namespace platform {

namespace {

int saturated(long double whole) {
    if (std::isnan(whole))
        return 0;
    if (whole >= static_cast<long double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (whole <= static_cast<long double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(whole);
}

} // namespace

int Round(long double value) {
    // nearbyint follows the current rounding mode, which is round-to-nearest-even
    // unless someone changed it; rounding explicitly keeps this independent of that.
    const long double floor = std::floor(value);
    const long double diff = value - floor;
    long double whole = floor;
    if (diff > 0.5L || (diff == 0.5L && std::fmod(floor, 2.0L) != 0.0L))
        whole = floor + 1.0L;
    return saturated(whole);
}

int Trunc(long double value) {
    return saturated(std::trunc(value));
}

} // namespace platform
