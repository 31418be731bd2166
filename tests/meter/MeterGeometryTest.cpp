#include "meter/MeterGeometry.h"

#include <gtest/gtest.h>

namespace {

using meter::Geometry;
using meter::Scale;

struct SizeCase {
    int width, height;
    int optimalHalfHeight; // of the available height for that size
    Geometry expected;
};

class OptimizeSizesFixtures : public ::testing::TestWithParam<SizeCase> {};

TEST_P(OptimizeSizesFixtures, FrameCentreAndEllipses) {
    const SizeCase& c = GetParam();
    const Geometry g = meter::OptimizeSizes(c.width, c.height, 8, 45.0f);
    EXPECT_EQ(g.FrameWidth, c.expected.FrameWidth);
    EXPECT_EQ(g.CentrePoint, c.expected.CentrePoint);
    EXPECT_EQ(g.OuterHalfAxes, c.expected.OuterHalfAxes);
    EXPECT_EQ(g.InnerHalfAxes, c.expected.InnerHalfAxes);
    const int frame = c.expected.FrameWidth;
    EXPECT_EQ(meter::OptimalHalfHeight(c.height - 2 * frame - 10, 45.0f, c.width - 2 * frame),
              c.optimalHalfHeight);
}

INSTANTIATE_TEST_SUITE_P(DialSizes, OptimizeSizesFixtures,
                         ::testing::Values(
                             // The dashboard's dials.
                             SizeCase{177, 165, 81, {8, {88, 89}, {80, 81}, {67, 68}}},
                             // The constructor's size.
                             SizeCase{121, 117, 57, {5, {60, 62}, {55, 57}, {46, 48}}},
                             // The minimum size.
                             SizeCase{52, 37, 12, {2, {26, 14}, {24, 12}, {21, 9}}}));

TEST(Radius, OfTheDashboardOuterEllipse) {
    EXPECT_FLOAT_EQ(meter::Radius(45.0f, {80, 81}), 80.495346f);
    EXPECT_FLOAT_EQ(meter::Radius(0.0f, {80, 81}), 81.0f);
    EXPECT_FLOAT_EQ(meter::Radius(90.0f, {80, 81}), 80.0f);
}

TEST(Radius, ADegenerateSemiAxisPutsEveryPointOnTheCentre) {
    for (const QPoint axes : {QPoint(0, 81), QPoint(80, 0), QPoint(-5, 10), QPoint(10, -5)}) {
        EXPECT_EQ(meter::Radius(45.0f, axes), 0.0f);
        EXPECT_EQ(meter::XinEllipse(45.0f, axes), 0);
        EXPECT_EQ(meter::YinEllipse(45.0f, axes), 0);
    }
}

TEST(Radius, HugeSemiAxesDoNotOverflow) {
    // 50000 * 50000 passes 2^31.
    EXPECT_FLOAT_EQ(meter::Radius(0.0f, {50000, 50000}), 50000.0f);
    EXPECT_EQ(meter::YinEllipse(0.0f, {60000, 50000}), 50000);
}

struct PointCase {
    float angle;
    QPoint halfAxes;
    QPoint offset;
};

class EllipsePoints : public ::testing::TestWithParam<PointCase> {};

TEST_P(EllipsePoints, OffsetFromTheCentre) {
    const PointCase& c = GetParam();
    EXPECT_EQ(meter::XinEllipse(c.angle, c.halfAxes), c.offset.x());
    EXPECT_EQ(meter::YinEllipse(c.angle, c.halfAxes), c.offset.y());
}

INSTANTIATE_TEST_SUITE_P(
    Angles, EllipsePoints,
    ::testing::Values(
        // Angle 0 points down, 90 left, 180 up, 270 right.
        PointCase{0, {80, 81}, {0, 81}}, PointCase{90, {80, 81}, {-80, 0}},
        PointCase{180, {80, 81}, {0, -81}}, PointCase{270, {80, 81}, {80, 0}},
        // The dashboard dial's scale ends: (31, 146) and (145, 146) around (88, 89).
        PointCase{45, {80, 81}, {-57, 57}}, PointCase{315, {80, 81}, {57, 57}},
        // The nine ticks of 0..6000: inner ellipse (67, 68) to tick ellipse (58, 59).
        PointCase{45, {67, 68}, {-48, 48}}, PointCase{45, {58, 59}, {-41, 41}},
        PointCase{180, {67, 68}, {0, -68}}, PointCase{180, {58, 59}, {0, -59}},
        PointCase{315, {67, 68}, {48, 48}}, PointCase{315, {58, 59}, {41, 41}}));

TEST(Ticks, NineTicksEveryThirtyThreeAndThreeQuarterDegrees) {
    // TickCount 9 on 0..6000: every tick at 45 + 33.75 i, first (40, 137)-(47, 130), fifth
    // (88, 21)-(88, 30), last (136, 137)-(129, 130).
    const Scale scale{0, 6000, 270, 45};
    const QPoint centre(88, 89);
    const QPoint inner(67, 68), tick(58, 59);
    struct Tick {
        int i;
        QPoint from, to;
    };
    for (const Tick& t : {Tick{0, {40, 137}, {47, 130}}, Tick{4, {88, 21}, {88, 30}},
                          Tick{8, {136, 137}, {129, 130}}}) {
        const float angle = meter::AngleOf(6000.0f * t.i / 8, scale);
        EXPECT_FLOAT_EQ(angle, 45.0f + 33.75f * t.i);
        EXPECT_EQ(centre + QPoint(meter::XinEllipse(angle, inner), meter::YinEllipse(angle, inner)),
                  t.from);
        EXPECT_EQ(centre + QPoint(meter::XinEllipse(angle, tick), meter::YinEllipse(angle, tick)),
                  t.to);
    }
}

TEST(Ticks, TheNineTicksMirrorEachOtherAboutTheVertical) {
    const Scale scale{0, 6000, 270, 45};
    auto end = [&](int i, QPoint axes) {
        const float angle = meter::AngleOf(6000.0f * i / 8, scale);
        return QPoint(88 + meter::XinEllipse(angle, axes), 89 + meter::YinEllipse(angle, axes));
    };
    for (int i = 0; i < 9; ++i) {
        for (const QPoint axes : {QPoint(67, 68), QPoint(58, 59)}) {
            const QPoint a = end(i, axes), b = end(8 - i, axes);
            EXPECT_EQ(a.x() + b.x(), 176) << i;
            EXPECT_EQ(a.y(), b.y()) << i;
        }
        // Each tick points inwards: its inner end is nearer the centre.
        const QPoint outer = end(i, {67, 68}) - QPoint(88, 89);
        const QPoint inner = end(i, {58, 59}) - QPoint(88, 89);
        EXPECT_LT(QPoint::dotProduct(inner, inner), QPoint::dotProduct(outer, outer)) << i;
    }
}

TEST(OptimalHalfHeight, EdgesOfTheSweep) {
    // 180 degrees or less: the ends lie at or above the centre, the whole height is used.
    EXPECT_EQ(meter::OptimalHalfHeight(139, 90.0f, 161), 139);
    EXPECT_EQ(meter::OptimalHalfHeight(139, 175.0f, 161), 139);
    // 360 degrees: the scale reaches from the top to the bottom of the ellipse.
    EXPECT_EQ(meter::OptimalHalfHeight(139, 0.0f, 161), 69);
    // The starting value already fits (the loop does not run).
    EXPECT_EQ(meter::OptimalHalfHeight(23, 45.0f, 48), 12);
}

TEST(OptimalHalfHeight, ADialNarrowerThanItsFrameStillEnds) {
    // A tall narrow dial leaves a width of zero or less inside the frame; at 360 degrees
    // the used height never grows there.
    EXPECT_LE(meter::OptimalHalfHeight(500, 0.0f, -40), 500);
    EXPECT_LE(meter::OptimalHalfHeight(500, 0.0f, 0), 500);
    EXPECT_LE(meter::OptimalHalfHeight(-20, 45.0f, 10), 0);
}

TEST(OptimizeSizes, SweepOfHalfACircleCentresTheScaleAboveTheValueText) {
    // Theta 90: the outer ellipse takes the whole available height, so the centre sits
    // TH (text height + 2) above the lower margin.
    const Geometry g = meter::OptimizeSizes(177, 165, 8, 90.0f);
    EXPECT_EQ(g.OuterHalfAxes.y(), 165 - 2 * 8 - 10);
    EXPECT_EQ(g.CentrePoint.y(), 165 - 8 - 10);
}

TEST(AngleOf, LinearScale) {
    const Scale scale{0, 100, 270, 45};
    EXPECT_FLOAT_EQ(meter::AngleOf(0, scale), 45.0f);
    EXPECT_FLOAT_EQ(meter::AngleOf(100, scale), 315.0f);
    // The constructor's thresholds.
    EXPECT_FLOAT_EQ(meter::AngleOf(10, scale), 72.0f);
    EXPECT_FLOAT_EQ(meter::AngleOf(90, scale), 288.0f);
    // An empty range points every value straight down, not at the zero angle.
    EXPECT_EQ(meter::AngleOf(5, {5, 5, 270, 45}), 0.0f);
    EXPECT_EQ(meter::LogAngleOf(5, {5, 5, 270, 45}), 0.0f);
}

TEST(LogAngleOf, LogarithmicScaleAndItsLinearFallback) {
    const Scale scale{1, 1000, 270, 45};
    EXPECT_FLOAT_EQ(meter::LogAngleOf(1, scale), 45.0f);
    EXPECT_FLOAT_EQ(meter::LogAngleOf(10, scale), 135.0f);
    EXPECT_FLOAT_EQ(meter::LogAngleOf(100, scale), 225.0f);
    EXPECT_FLOAT_EQ(meter::LogAngleOf(1000, scale), 315.0f);
    // No logarithm of zero or less: those fall back to the linear angle.
    const Scale fromZero{0, 100, 270, 45};
    EXPECT_FLOAT_EQ(meter::LogAngleOf(50, fromZero), meter::AngleOf(50, fromZero));
    EXPECT_FLOAT_EQ(meter::LogAngleOf(0, scale), meter::AngleOf(0, scale));
    EXPECT_FALSE(meter::HasLogAngle(0, scale));
    EXPECT_TRUE(meter::HasLogAngle(10, scale));
}

} // namespace
