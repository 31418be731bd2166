#pragma once

namespace platform {

// Whole numbers from reals the way the program's arithmetic expects them. Both
// saturate at the ends of the 32-bit range and read a NaN as 0, so a degenerate
// geometry never turns into undefined behaviour.

// To the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
int Round(long double value);
// Toward zero (-2.7 -> -2).
int Trunc(long double value);

} // namespace platform
