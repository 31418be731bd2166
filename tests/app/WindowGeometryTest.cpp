/*
 * Checks three window-placement functions against tables of rectangles, each given as left, top,
 * right and bottom. clampToDesktop is expected to pull a dragged rectangle back so that a
 * four-pixel gap remains to each desktop edge, while keeping the rectangle's size. startPosition
 * is expected to centre a window on the primary monitor unless a position was remembered.
 * centreInWorkArea is expected to centre a box over a window and then push it back inside the work
 * area. Each table row is one named case, and the lambda after each table turns that name into the
 * test name.
 */
#include "app/WindowGeometry.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

// One clamp row holds the rectangle being dragged, the desktop it must stay in and the rectangle
// expected back.
struct ClampCase {
    const char* name;
    WinRect drag;
    WinRect desktop;
    WinRect expected;
};

class ClampToDesktop : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampToDesktop, KeepsAFourPixelGap) {
    EXPECT_EQ(clampToDesktop(GetParam().drag, GetParam().desktop), GetParam().expected);
}

const WinRect kDesk{0, 0, 1920, 1080};
// With this desktop the four-pixel gap is measured from the negative origin, so the smallest
// allowed left is -1280 + 4 = -1276 and the smallest top is -196.
const WinRect kTwoMonitors{-1280, -200, 1920, 1080}; // a second monitor left of and above

// Widths and heights are kept: LeftEdge moves {-50, …, 909} right by 54, to a left of 4 and a
// right of 963. When the window is wider than the desktop, the right-edge rule wins: {0, 0, 2000,
// 500} ends with right 1916 (1920 - 4) and left -84. A rectangle already inside, even on the
// second monitor, comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, ClampToDesktop,
    ::testing::Values(
        ClampCase{"Inside", {100, 100, 1059, 796}, kDesk, {100, 100, 1059, 796}},
        ClampCase{"ExactlyFourInside", {4, 4, 963, 700}, kDesk, {4, 4, 963, 700}},
        ClampCase{"LeftEdge", {-50, 100, 909, 796}, kDesk, {4, 100, 963, 796}},
        ClampCase{"TopEdge", {100, 2, 1059, 698}, kDesk, {100, 4, 1059, 700}},
        ClampCase{"RightEdge", {1000, 100, 1959, 796}, kDesk, {957, 100, 1916, 796}},
        ClampCase{"BottomEdge", {100, 500, 1059, 1196}, kDesk, {100, 380, 1059, 1076}},
        ClampCase{"Corner", {1900, 1000, 2859, 1696}, kDesk, {957, 380, 1916, 1076}},
        ClampCase{
            "WiderThanDesktopEndsRightEdgeInside", {0, 0, 2000, 500}, kDesk, {-84, 4, 1916, 504}},
        ClampCase{"TallerThanDesktopEndsBottomEdgeInside",
                  {0, 0, 500, 1200},
                  kDesk,
                  {4, -124, 504, 1076}},
        ClampCase{
            "NegativeDesktop", {-1300, -300, -341, 396}, kTwoMonitors, {-1276, -196, -317, 500}},
        ClampCase{"OnSecondMonitor", {-1000, 0, -41, 696}, kTwoMonitors, {-1000, 0, -41, 696}}),
    [](const auto& info) { return std::string(info.param.name); });

struct StartCase {
    const char* name;
    QPoint remembered;
    QSize size;
    WinRect primary;
    QPoint expected;
};

class StartPosition : public ::testing::TestWithParam<StartCase> {};

// startPosition takes the remembered x and y, the window's own size, the main window's size and
// the primary monitor's rectangle.
TEST_P(StartPosition, CentresOnThePrimaryMonitorOrOnTheRememberedMainWindow) {
    const StartCase& c = GetParam();
    EXPECT_EQ(startPosition(c.remembered.x(), c.remembered.y(), c.size, QSize(959, 696), c.primary),
              c.expected);
}

const QSize kMain(959, 696);
const QSize kSplash(371, 391);

// Either coordinate at -1 means nothing is remembered, so the main window centres on the primary:
// (1920 - 959) / 2 = 480 and (1080 - 696) / 2 = 192. With a remembered position the main window
// goes there, and the splash centres on it: 100 + (959 - 371) / 2 = 394. At INT_MAX, 294 added
// would overflow, so the row expects INT_MAX - 371, the splash's width below the limit.
INSTANTIATE_TEST_SUITE_P(
    Table, StartPosition,
    ::testing::Values(
        StartCase{"MainNothingRemembered", {-1, -1}, kMain, kDesk, {480, 192}},
        StartCase{"SplashNothingRemembered", {-1, -1}, kSplash, kDesk, {774, 344}},
        StartCase{"OnlyXIsMinusOne", {-1, 50}, kMain, kDesk, {480, 192}},
        StartCase{"OnlyYIsMinusOne", {100, -1}, kSplash, kDesk, {774, 344}},
        StartCase{"MainRemembered", {100, 50}, kMain, kDesk, {100, 50}},
        StartCase{"SplashOnTheRememberedMainWindow", {100, 50}, kSplash, kDesk, {394, 202}},
        StartCase{"MinusTwoIsAPosition", {-2, -2}, kMain, kDesk, {-2, -2}},
        StartCase{"OddDifferencesTruncate", {-1, -1}, kMain, {0, 0, 1366, 769}, {203, 36}},
        // Smaller than the window: -159 / 2 and -96 / 2 truncate toward zero.
        StartCase{"MonitorSmallerThanTheWindow", {-1, -1}, kMain, {0, 0, 800, 600}, {-79, -48}},
        StartCase{"PrimaryNotAtTheOrigin", {-1, -1}, kMain, {1920, 0, 3200, 1024}, {2080, 164}},
        StartCase{"FarAwayMain", {-30000, 40000}, kMain, kDesk, {-30000, 40000}},
        StartCase{"FarAwaySplash", {-30000, 40000}, kSplash, kDesk, {-29706, 40152}},
        StartCase{"FarEdgeKeptInRange",
                  {INT_MAX, INT_MAX},
                  kSplash,
                  kDesk,
                  {INT_MAX - 371, INT_MAX - 391}},
        StartCase{
            "MostNegative", {INT_MIN, INT_MIN}, kSplash, kDesk, {INT_MIN + 294, INT_MIN + 152}}),
    [](const auto& info) { return std::string(info.param.name); });

// One centring row holds the window the box is centred over, the box's size, the work area and the
// expected top-left corner of the box.
struct BoxCase {
    const char* name;
    WinRect window;
    QSize box;
    WinRect work;
    QPoint expected;
};

class CentreInWorkArea : public ::testing::TestWithParam<BoxCase> {};

TEST_P(CentreInWorkArea, CentresTheBoxAndKeepsItInside) {
    const BoxCase& c = GetParam();
    EXPECT_EQ(centreInWorkArea(c.window, c.box, c.work), c.expected);
}

// The work area is 40 pixels shorter than kDesk, so a box may end no lower than 1040.
const WinRect kWork{0, 0, 1920, 1040}; // a task bar along the bottom

// Inside: 100 + (959 - 300) / 2 = 429 and 100 + (696 - 120) / 2 = 388. A centred box that would
// cross the work area is pushed back. At 1500 + 329 = 1829 it would end at 2129, so x becomes 1920
// - 300 = 1620. Above a top bar, y rises to the work area's top, 40. A box larger than the work
// area lands on the work area's top-left corner.
INSTANTIATE_TEST_SUITE_P(
    Table, CentreInWorkArea,
    ::testing::Values(
        // 659 / 2 truncates to 329.
        BoxCase{"Inside", {100, 100, 1059, 796}, {300, 120}, kWork, {429, 388}},
        BoxCase{"LargerThanTheWorkArea", {100, 100, 1059, 796}, {2000, 1200}, kWork, {0, 0}},
        BoxCase{"WindowHalfOffToTheRight", {1500, 100, 2459, 796}, {300, 120}, kWork, {1620, 388}},
        BoxCase{"WindowBelowTheTaskBar", {100, 900, 1059, 1596}, {300, 120}, kWork, {429, 920}},
        BoxCase{
            "WindowAboveATopBar", {0, -300, 959, 396}, {300, 120}, {0, 40, 1920, 1080}, {329, 40}},
        BoxCase{"SecondMonitorOnTheLeft",
                {-1200, 100, -241, 796},
                {300, 120},
                {-1280, 0, 0, 1024},
                {-871, 388}},
        // -99 / 2 and -49 / 2 truncate toward zero (floor would give -50 and -25).
        BoxCase{"BoxLargerThanTheWindow",
                {0, 0, 101, 51},
                {200, 100},
                {-500, -500, 1000, 1000},
                {-49, -24}},
        BoxCase{"NegativeWindowOddSizes",
                {-301, -201, 0, 0},
                {100, 50},
                {-1280, -1024, 1920, 1080},
                {-201, -126}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
