// Zones whose thresholds lie within a pixel of an end of the scale, or of each other, or
// beyond an end: each is drawn as the part of the scale it covers (or as nothing), never
// as a whole ellipse across the gap below the centre.
#include "MeterTestSupport.h"
#include "meter/MeterGeometry.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using metertest::bandPoint;
using metertest::colorOf;
using metertest::kFace;
using metertest::kHigh;
using metertest::kLow;
using metertest::kOK;
using metertest::paintZones;
using metertest::pixel;
using metertest::showDial;
using metertest::ShownDial;

struct NearEndCase {
    const char* name;
    int width, height;
    float low, high; // thresholds on 0..100
};

void PrintTo(const NearEndCase& c, std::ostream* os) {
    *os << c.name;
}

class ZoneNearAnEnd : public ::testing::TestWithParam<NearEndCase> {};

TEST_P(ZoneNearAnEnd, LeavesTheGapBelowTheCentreEmpty) {
    const NearEndCase& c = GetParam();
    ShownDial shown = showDial(c.width, c.height);
    TAnalogMeter& dial = *shown.dial;
    paintZones(dial);
    dial.SetShowValue(false);
    dial.SetHighZoneValue(c.high);
    dial.SetLowZoneValue(c.low);
    const QImage& face = dial.FaceImage();
    // The scale runs from 45 to 315 degrees: from 315 over the bottom to 45 there is no
    // band (where that lies on the control, inside its frame).
    for (float angle : {0.0f, 15.0f, 30.0f, 330.0f, 345.0f}) {
        for (double fraction : {0.25, 0.75}) {
            const QPoint p = bandPoint(dial, angle, fraction);
            if (face.rect().adjusted(1, 1, -2, -2).contains(p)) {
                EXPECT_EQ(pixel(face, p), colorOf(kFace)) << angle << " " << fraction;
            }
        }
    }
    // The zones that are wide still lie where they belong.
    const float lowAngle = 45 + 2.7f * c.low;
    const float highAngle = 45 + 2.7f * c.high;
    if (lowAngle - 45 > 10) {
        EXPECT_EQ(pixel(face, bandPoint(dial, 50)), colorOf(kLow));
    }
    if (highAngle - lowAngle > 10) {
        EXPECT_EQ(pixel(face, bandPoint(dial, (lowAngle + highAngle) / 2)), colorOf(kOK));
    }
    if (315 - highAngle > 10) {
        EXPECT_EQ(pixel(face, bandPoint(dial, 310)), colorOf(kHigh));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, ZoneNearAnEnd,
    ::testing::Values(
        // A high threshold just below Max: the high zone is a sliver at 315 degrees.
        NearEndCase{"High99_8", 177, 165, 10, 99.8f},
        NearEndCase{"High99_85", 177, 165, 10, 99.85f},
        NearEndCase{"High99_9", 177, 165, 10, 99.9f},
        NearEndCase{"High99_99", 177, 165, 10, 99.99f},
        // A low threshold just above Min: the low zone is a sliver at 45 degrees.
        NearEndCase{"Low0_2", 177, 165, 0.2f, 90}, NearEndCase{"Low0_15", 177, 165, 0.15f, 90},
        NearEndCase{"Low0_1", 177, 165, 0.1f, 90}, NearEndCase{"Low0_01", 177, 165, 0.01f, 90},
        // Both at once, and the two thresholds a hair apart: the OK zone is the sliver.
        NearEndCase{"Both", 177, 165, 0.1f, 99.9f}, NearEndCase{"Apart0_05", 177, 165, 50, 50.05f},
        NearEndCase{"Apart0_01", 177, 165, 30, 30.01f},
        // Other shapes and sizes.
        NearEndCase{"Default99_9", 121, 117, 0.1f, 99.9f},
        NearEndCase{"Wide99_9", 320, 110, 0.1f, 99.9f},
        NearEndCase{"Tall99_9", 110, 260, 0.1f, 99.9f}),
    [](const ::testing::TestParamInfo<NearEndCase>& info) { return std::string(info.param.name); });

// On a full circle a zone that is nearly a whole turn is still drawn all the way round.
TEST(ZoneNearAnEnd, NearlyAWholeTurnFillsTheRing) {
    ShownDial shown = showDial(177, 165);
    TAnalogMeter& dial = *shown.dial;
    paintZones(dial);
    dial.SetAngularRange(360);
    for (float low : {99.9f, 99.99f, 99.5f}) {
        dial.SetHighZoneValue(100);
        dial.SetLowZoneValue(low);
        for (float angle : {5.0f, 90.0f, 180.0f, 270.0f, 355.0f})
            EXPECT_EQ(pixel(dial.FaceImage(), bandPoint(dial, angle)), colorOf(kLow))
                << low << " at " << angle;
    }
}

struct OutsideCase {
    const char* name;
    int angularRange;
    bool logScale;
    int lowPercent, highPercent; // of -100..100, before the logarithmic scale moves Min to 1
};

void PrintTo(const OutsideCase& c, std::ostream* os) {
    *os << c.name;
}

class ThresholdBelowMin : public ::testing::TestWithParam<OutsideCase> {};

// Switching the logarithmic scale on moves Min from -100 to 1 and leaves the thresholds
// where they were; switched off again, the linear scale keeps that Min. A zone from a
// threshold below Min starts at Min.
TEST_P(ThresholdBelowMin, TheZoneEndsAtTheScalesEnd) {
    const OutsideCase& c = GetParam();
    ShownDial shown = showDial(177, 165);
    TAnalogMeter& dial = *shown.dial;
    paintZones(dial);
    dial.SetAngularRange(c.angularRange);
    dial.SetMin(-100);
    dial.SetMax(100);
    dial.SetLowZone(c.lowPercent);
    dial.SetHighZone(c.highPercent);
    dial.SetLogScale(true);
    dial.SetLogScale(c.logScale);
    ASSERT_EQ(dial.Min(), 1.0f);
    ASSERT_LT(dial.LowZoneValue(), dial.Min());

    const float zero = (360 - c.angularRange) / 2.0f;
    const float end = zero + static_cast<float>(c.angularRange);
    const meter::Scale scale{dial.Min(), dial.Max(), c.angularRange, zero};
    const float threshold = dial.HighZoneValue();
    const float high = std::clamp(c.logScale ? meter::LogAngleOf(threshold, scale)
                                             : meter::AngleOf(threshold, scale),
                                  zero, end);
    const QImage& face = dial.FaceImage();
    // No low zone: the OK zone from Min up to the high threshold, the high zone beyond.
    for (float angle = zero + 5; angle < end - 4; angle += 10) {
        if (std::fabs(angle - high) >= 5) {
            EXPECT_EQ(pixel(face, bandPoint(dial, angle)), colorOf(angle < high ? kOK : kHigh))
                << angle;
        }
    }
    if (c.angularRange < 360) {
        // The gap below the centre, (88, 158) straight down.
        for (float angle : {15.0f, 345.0f})
            EXPECT_EQ(pixel(face, bandPoint(dial, angle)), colorOf(kFace)) << angle;
        EXPECT_EQ(pixel(face, {88, 158}), colorOf(kFace));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scales, ThresholdBelowMin,
    ::testing::Values(OutsideCase{"Logarithmic", 270, true, 10, 90},
                      OutsideCase{"Linear", 270, false, 10, 90},
                      // Both thresholds below Min: the high zone over the whole sweep.
                      OutsideCase{"BothLogarithmic", 270, true, 10, 25},
                      OutsideCase{"BothLinear", 270, false, 10, 25},
                      OutsideCase{"FullCircleLogarithmic", 360, true, 10, 90},
                      OutsideCase{"FullCircleLinear", 360, false, 10, 90},
                      OutsideCase{"FullCircleBoth", 360, true, 10, 25}),
    [](const ::testing::TestParamInfo<OutsideCase>& info) { return std::string(info.param.name); });

} // namespace
