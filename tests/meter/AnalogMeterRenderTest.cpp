// Pixel probes on what the dial draws: its face picture, its mask and what its window
// shows. Positions follow from the dial's geometry; colours are picked so that each part
// is recognisable.
#include "MeterTestSupport.h"
#include "meter/MeterGeometry.h"
#include "platform/Canvas.h"

#include <QRect>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using metertest::bandPoint;
using metertest::boundsOf;
using metertest::cellOf;
using metertest::colorOf;
using metertest::kFace;
using metertest::kHigh;
using metertest::kLow;
using metertest::kOK;
using metertest::kTicks;
using metertest::needlePoint;
using metertest::PaintedDial;
using metertest::paintZones;
using metertest::pixel;
using metertest::showDial;
using metertest::ShownDial;
using platform::TColor;

struct DialSize {
    int width, height;
};

class ZoneBand : public ::testing::TestWithParam<DialSize> {};

TEST_P(ZoneBand, EachZoneInItsColour) {
    ShownDial shown = showDial(GetParam().width, GetParam().height);
    TAnalogMeter& dial = *shown.dial;
    paintZones(dial);
    const QImage& face = dial.FaceImage();
    // 10 and 90 on 0..100: low 45..72, OK 72..288, high 288..315 degrees.
    for (float angle : {50.0f, 58.0f, 68.0f})
        EXPECT_EQ(pixel(face, bandPoint(dial, angle)), colorOf(kLow)) << angle;
    for (float angle : {80.0f, 135.0f, 180.0f, 225.0f, 280.0f})
        EXPECT_EQ(pixel(face, bandPoint(dial, angle)), colorOf(kOK)) << angle;
    for (float angle : {292.0f, 301.0f, 310.0f})
        EXPECT_EQ(pixel(face, bandPoint(dial, angle)), colorOf(kHigh)) << angle;
    // Below the centre, between the scale's ends, there is no band (where that lies on the
    // control at all).
    for (float angle : {0.0f, 20.0f, 340.0f}) {
        const QPoint p = bandPoint(dial, angle);
        if (face.rect().adjusted(1, 1, -2, -2).contains(p)) {
            EXPECT_EQ(pixel(face, p), colorOf(kFace)) << angle;
        }
    }
    // The inner face stays in the face colour.
    const meter::Geometry g = dial.CurrentGeometry();
    EXPECT_EQ(
        pixel(face, g.CentrePoint + QPoint(g.InnerHalfAxes.x() / 4, -g.InnerHalfAxes.y() / 4)),
        colorOf(kFace));

    // Transparent zones: only the outlines show.
    dial.SetTransparentZones(true);
    EXPECT_EQ(pixel(dial.FaceImage(), bandPoint(dial, 180)), colorOf(kFace));
    dial.SetTransparentZones(false);
    // Without zones there is no band at all.
    dial.SetShowZones(false);
    EXPECT_EQ(pixel(dial.FaceImage(), bandPoint(dial, 180)), colorOf(kFace));
}

INSTANTIATE_TEST_SUITE_P(Shapes, ZoneBand,
                         ::testing::Values(DialSize{177, 165}, DialSize{121, 117},
                                           DialSize{320, 110}, DialSize{110, 260}),
                         [](const ::testing::TestParamInfo<DialSize>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST_F(PaintedDial, ALowZoneOverTheWholeSweep) {
    // The dashboard's PV dial: the low threshold at 100 % pushes the high one to Max.
    dial.SetMax(6000);
    dial.SetLowZone(100);
    for (float angle : {50.0f, 180.0f, 310.0f})
        EXPECT_EQ(pixel(dial.FaceImage(), bandPoint(dial, angle)), colorOf(kLow)) << angle;
    EXPECT_EQ(pixel(dial.FaceImage(), bandPoint(dial, 20)), colorOf(kFace));
}

TEST(ZoneBand, OutlinesTurnLightOnAShadowFace) {
    ShownDial shown = showDial(177, 165);
    TAnalogMeter& dial = *shown.dial;
    dial.SetTransparentZones(true);
    dial.SetColor(platform::clBtnShadow);
    const meter::Geometry g = dial.CurrentGeometry();
    // The top of the outer ellipse, on its 2-pixel outline.
    const QPoint top(g.CentrePoint.x(), g.CentrePoint.y() - g.OuterHalfAxes.y());
    EXPECT_EQ(pixel(dial.FaceImage(), top), colorOf(platform::cl3DLight));
    dial.SetColor(kFace);
    EXPECT_EQ(pixel(dial.FaceImage(), top), colorOf(platform::clBtnShadow));
}

struct KnobCase {
    float value;
    TColor knob;
};

class NeedleAndKnob : public ::testing::TestWithParam<KnobCase> {};

TEST_P(NeedleAndKnob, KnobInTheZoneColourOfTheValue) {
    ShownDial shown = showDial(177, 165);
    TAnalogMeter& dial = *shown.dial;
    paintZones(dial);
    dial.SetValue(GetParam().value);
    const QImage& face = dial.FaceImage();
    const QPoint c = dial.CurrentGeometry().CentrePoint;
    // r = 8: the knob covers (81, 81)..(96, 96), one pixel right of the centre.
    EXPECT_EQ(pixel(face, c + QPoint(1, 0)), colorOf(GetParam().knob));
    EXPECT_EQ(pixel(face, c + QPoint(6, 0)), colorOf(GetParam().knob));
    // Its ring, in the shadow colour, just outside the knob's rectangle.
    EXPECT_EQ(pixel(face, {c.x() - 8, c.y()}), colorOf(platform::clBtnShadow));
    EXPECT_EQ(pixel(face, {c.x() + 9, c.y()}), colorOf(platform::clBtnShadow));
    // The needle points at the value.
    const float angle = 45 + 2.7f * GetParam().value;
    for (double fraction : {0.4, 0.7, 0.95})
        EXPECT_EQ(pixel(face, needlePoint(dial, angle, fraction)), colorOf(kTicks)) << fraction;
}

INSTANTIATE_TEST_SUITE_P(Thresholds, NeedleAndKnob,
                         ::testing::Values(
                             // On the low threshold the knob is low, on the high one high.
                             KnobCase{10, kLow}, KnobCase{10.5f, kOK}, KnobCase{89.5f, kOK},
                             KnobCase{90, kHigh}, KnobCase{0, kLow}, KnobCase{100, kHigh},
                             KnobCase{50, kOK}));

TEST_F(PaintedDial, ALowThresholdAtMinNeverColoursTheKnob) {
    dial.SetLowZoneValue(0);
    EXPECT_EQ(pixel(dial.FaceImage(), dial.CurrentGeometry().CentrePoint + QPoint(1, 0)),
              colorOf(kOK));
}

TEST_F(PaintedDial, AnEmptyRangePointsTheNeedleStraightDown) {
    dial.SetShowValue(false);
    dial.SetMax(0);
    for (double fraction : {0.4, 0.7, 0.95})
        EXPECT_EQ(pixel(dial.FaceImage(), needlePoint(dial, 0, fraction)), colorOf(kTicks));
}

TEST_F(PaintedDial, ALogarithmicScaleWithoutAPositiveRangeFallsBackToLinear) {
    dial.SetShowTicksScale(true);
    dial.SetLogScale(true);
    // Max below Min: Min takes the value first, and stays below zero.
    dial.SetMax(-5);
    ASSERT_LT(dial.Min(), 0);
    dial.SetValue(-2);
    const float angle =
        meter::AngleOf(dial.Value(), {dial.Min(), dial.Max(), dial.AngularRange(), 45});
    EXPECT_EQ(pixel(dial.FaceImage(), needlePoint(dial, angle, 0.7)), colorOf(kTicks));
}

TEST_F(PaintedDial, TicksRunFromTheBandInwardsWithoutTheirEndPixel) {
    dial.SetShowValue(false);
    dial.SetMax(6000);
    dial.SetTickCount(9);
    dial.SetValue(6000); // the needle out of the way, pointing at 315
    const QImage& face = dial.FaceImage();
    // The first tick (40, 137)-(47, 130), the fifth (88, 21)-(88, 30).
    EXPECT_EQ(pixel(face, {40, 137}), colorOf(kTicks));
    EXPECT_EQ(pixel(face, {46, 131}), colorOf(kTicks));
    EXPECT_NE(pixel(face, {47, 130}), colorOf(kTicks));
    EXPECT_EQ(pixel(face, {88, 21}), colorOf(kTicks));
    EXPECT_EQ(pixel(face, {88, 29}), colorOf(kTicks));
    EXPECT_NE(pixel(face, {88, 30}), colorOf(kTicks));
    dial.SetShowTicks(false);
    EXPECT_EQ(pixel(dial.FaceImage(), {88, 25}), colorOf(kFace));
}

TEST(Frame, SunkenCorners) {
    ShownDial shown = showDial(177, 165);
    TAnalogMeter& dial = *shown.dial;
    dial.SetColor(kFace);
    const QImage& face = dial.FaceImage();
    const QColor dark = colorOf(platform::clBtnShadow);
    const QColor light = colorOf(platform::clBtnHighlight);
    EXPECT_EQ(pixel(face, {0, 0}), dark);
    EXPECT_EQ(pixel(face, {90, 0}), dark);
    EXPECT_EQ(pixel(face, {0, 90}), dark);
    EXPECT_EQ(pixel(face, {0, 164}), dark);
    EXPECT_EQ(pixel(face, {176, 0}), light);
    EXPECT_EQ(pixel(face, {176, 90}), light);
    EXPECT_EQ(pixel(face, {176, 164}), light);
    EXPECT_EQ(pixel(face, {90, 164}), light);
    EXPECT_EQ(pixel(face, {1, 1}), colorOf(kFace));
    dial.SetShowFrame(false);
    for (QPoint corner : {QPoint(0, 0), QPoint(176, 0), QPoint(176, 164), QPoint(0, 164)})
        EXPECT_EQ(pixel(dial.FaceImage(), corner), colorOf(kFace));
}

// A dial brought to its state step by step shows exactly what a dial set up directly shows:
// nothing of an earlier value text is left behind.
TEST(ValueText, ErasingLeavesNoStrayPixel) {
    ShownDial stepwise = showDial(177, 165);
    ShownDial direct = showDial(177, 165);
    for (TAnalogMeter* dial : {stepwise.dial, direct.dial}) {
        paintZones(*dial);
        dial->SetMax(1000);
    }
    for (float v : {12.5f, 888.8f, 0.1f, 777.7f})
        stepwise.dial->SetValue(v);
    direct.dial->SetValue(777.7f);
    EXPECT_EQ(stepwise.dial->FaceImage(), direct.dial->FaceImage());
}

TEST(ValueText, ErasingTheValueWithTheCaptionAfterItAfterTheCaptionChanged) {
    ShownDial stepwise = showDial(177, 165);
    ShownDial direct = showDial(177, 165);
    for (TAnalogMeter* dial : {stepwise.dial, direct.dial}) {
        paintZones(*dial);
        dial->SetCaptionPosition(cpConcat);
    }
    stepwise.dial->SetValue(12.5f);
    stepwise.dial->SetCaption(QStringLiteral("kW"));
    direct.dial->SetCaption(QStringLiteral("kW"));
    direct.dial->SetValue(12.5f);
    EXPECT_EQ(stepwise.dial->FaceImage(), direct.dial->FaceImage());
    stepwise.dial->SetValue(7);
    direct.dial->SetValue(7);
    EXPECT_EQ(stepwise.dial->FaceImage(), direct.dial->FaceImage());
}

TEST(ValueText, ErasingAfterTheFontWasChangedInPlace) {
    ShownDial stepwise = showDial(177, 165);
    ShownDial direct = showDial(177, 165);
    for (TAnalogMeter* dial : {stepwise.dial, direct.dial})
        paintZones(*dial);
    stepwise.dial->SetValue(12.5f);
    for (TAnalogMeter* dial : {stepwise.dial, direct.dial})
        dial->GetFont()->SetSize(12); // draws nothing
    stepwise.dial->SetValue(50);
    direct.dial->SetValue(50);
    EXPECT_EQ(stepwise.dial->FaceImage(), direct.dial->FaceImage());
}

TEST(Texts, CaptionAndValuePositionsOnTheDashboardSize) {
    ShownDial shown = showDial(177, 165);
    TAnalogMeter& dial = *shown.dial;
    constexpr TColor kText = 0x000080;
    dial.GetFont()->SetColor(kText);
    dial.SetColor(kFace);
    dial.SetCaption(QStringLiteral("Volt"));
    const QSize caption = cellOf(dial, QStringLiteral("Volt"));
    const QSize value = cellOf(dial, QStringLiteral("0.0"));
    const QRect captionCell(88 - caption.width() / 2, 50, caption.width(), caption.height());
    const QRect valueCell(88 - value.width() / 2, 148, value.width(), value.height());
    const QImage& face = dial.FaceImage();
    const QRect area(20, 35, 137, 125);
    const QRect glyphs = boundsOf(face, kText, area);
    ASSERT_FALSE(glyphs.isEmpty());
    EXPECT_TRUE((captionCell | valueCell).contains(glyphs));
    EXPECT_FALSE(boundsOf(face, kText, captionCell).isEmpty());
    EXPECT_FALSE(boundsOf(face, kText, valueCell).isEmpty());

    dial.SetCaptionVAdj(-5);
    dial.SetValueVAdj(3);
    EXPECT_TRUE(captionCell.translated(0, -5).contains(
        boundsOf(dial.FaceImage(), kText, captionCell.adjusted(-5, -12, 5, 5))));
    EXPECT_TRUE(valueCell.translated(0, 3).contains(
        boundsOf(dial.FaceImage(), kText, valueCell.adjusted(-5, -5, 5, 5))));

    // In the lower half the caption is centred on its row: 119 + adj - half its height.
    dial.SetCaptionPosition(cpBottom);
    const QRect bottomCell(captionCell.x(), 119 - 5 - caption.height() / 2, caption.width(),
                           caption.height());
    EXPECT_FALSE(boundsOf(dial.FaceImage(), kText, bottomCell).isEmpty());
    EXPECT_TRUE(boundsOf(dial.FaceImage(), kText, captionCell.translated(0, -5)).isEmpty());

    // Appended to the value: one text at the value's place, and none of its own.
    dial.SetCaptionPosition(cpConcat);
    const QSize both = cellOf(dial, QStringLiteral("0.0Volt"));
    const QRect concatCell(88 - both.width() / 2, 151, both.width(), both.height());
    EXPECT_TRUE(concatCell.contains(boundsOf(dial.FaceImage(), kText, area)));
    dial.SetShowValue(false);
    EXPECT_TRUE(boundsOf(dial.FaceImage(), kText, area).isEmpty());
}

TEST_F(PaintedDial, TheBackgroundShowsThroughTheMask) {
    QImage picture(177, 165, QImage::Format_RGB32);
    constexpr QRgb kMagenta = 0xFFFF00FF;
    picture.fill(kMagenta);
    dial.SetBackground(picture);
    dial.SetBackGroundLeft(10);
    dial.SetShowBackgound(true);
    const QImage window = metertest::windowImage(dial);
    const QColor magenta = QColor::fromRgb(kMagenta);
    // Left of the image the face colour fills in; from x = 10 on the image shows.
    EXPECT_EQ(pixel(window, {5, 3}), colorOf(kFace));
    EXPECT_EQ(pixel(window, {9, 3}), colorOf(kFace));
    EXPECT_EQ(pixel(window, {10, 3}), magenta);
    EXPECT_EQ(pixel(window, {170, 3}), magenta);
    // The inner face shows the image; band, ticks, frame and knob stay.
    const meter::Geometry g = dial.CurrentGeometry();
    EXPECT_EQ(pixel(window, g.CentrePoint + QPoint(30, -20)), magenta);
    EXPECT_EQ(pixel(window, bandPoint(dial, 180)), colorOf(kOK));
    EXPECT_EQ(pixel(window, {88, 25}), colorOf(kTicks));
    EXPECT_EQ(pixel(window, {0, 0}), colorOf(platform::clBtnShadow));
    EXPECT_EQ(pixel(window, g.CentrePoint + QPoint(1, 0)), colorOf(kLow));
    // A value change is composed the same way.
    dial.SetValue(50);
    const QImage after = metertest::windowImage(dial);
    EXPECT_EQ(pixel(after, g.CentrePoint + QPoint(30, -20)), magenta);
    EXPECT_EQ(pixel(after, g.CentrePoint + QPoint(1, 0)), colorOf(kOK));
    EXPECT_EQ(pixel(after, needlePoint(dial, 180, 0.7)), colorOf(kTicks));
    // Transparent zones let the image show in the band.
    dial.SetTransparentZones(true);
    EXPECT_EQ(pixel(metertest::windowImage(dial), bandPoint(dial, 180)), magenta);
    // Switching the image off draws the plain face again.
    dial.SetShowBackgound(false);
    EXPECT_EQ(pixel(metertest::windowImage(dial), g.CentrePoint + QPoint(30, -20)), colorOf(kFace));
}

TEST(Background, ACaptionInTheFontsOwnBlackLeavesItsCellToTheImage) {
    ShownDial shown = showDial(177, 165);
    TAnalogMeter& dial = *shown.dial;
    dial.SetShowValue(false);
    dial.SetCaption(QStringLiteral("Hi"));
    dial.SetShowBackgound(true);
    platform::TFont black;
    black.SetColor(platform::clBlack);
    dial.SetFont(black);
    const QSize cell = cellOf(dial, QStringLiteral("Hi"));
    const QRect captionCell(88 - cell.width() / 2, 50, cell.width(), cell.height());
    EXPECT_EQ(boundsOf(dial.MaskImage(), platform::clBlack, captionCell), captionCell);
}

TEST(MinimumSize, ASmallDialGrowsAndDrawsWhole) {
    ShownDial shown = showDial(121, 117);
    TAnalogMeter& dial = *shown.dial;
    paintZones(dial);
    dial.resize(40, 30);
    ASSERT_EQ(dial.size(), QSize(52, 37));
    const QImage window = metertest::windowImage(dial);
    ASSERT_EQ(window.size(), QSize(52, 37));
    // Centre (26, 14), r = 10 * 89 div 400 = 2: the knob's middle at (27, 14).
    EXPECT_EQ(pixel(window, {27, 14}), colorOf(kLow));
    EXPECT_EQ(pixel(window, {0, 0}), colorOf(platform::clBtnShadow));
    EXPECT_EQ(pixel(window, {51, 36}), colorOf(platform::clBtnHighlight));
}

} // namespace
