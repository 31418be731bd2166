#include "app/WindowGeometry.h"

#include <gtest/gtest.h>

namespace {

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
const WinRect kTwoMonitors{-1280, -200, 1920, 1080}; // a second monitor left of and above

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
        ClampCase{"WiderThanDesktopEndsRightEdgeInside", {0, 0, 2000, 500}, kDesk, {-84, 4, 1916, 504}},
        ClampCase{"TallerThanDesktopEndsBottomEdgeInside", {0, 0, 500, 1200}, kDesk, {4, -124, 504, 1076}},
        ClampCase{"NegativeDesktop", {-1300, -300, -341, 396}, kTwoMonitors, {-1276, -196, -317, 500}},
        ClampCase{"OnSecondMonitor", {-1000, 0, -41, 696}, kTwoMonitors, {-1000, 0, -41, 696}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
