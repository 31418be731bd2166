// The texts on the dial pinned to the pixel: tick labels where they belong and clear of
// their ticks, the labels, needle and zones of a logarithmic scale, the row of the value
// text, and erasing the old value text without harm to what lies around it.
#include "MeterTestSupport.h"

#include <QRect>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

using metertest::bandPoint;
using metertest::cellOf;
using metertest::colorOf;
using metertest::kHigh;
using metertest::kLow;
using metertest::kOK;
using metertest::kTicks;
using metertest::needlePoint;
using metertest::paintZones;
using metertest::pixel;
using metertest::showDial;
using metertest::ShownDial;
using metertest::textInk;

std::vector<QPoint> sorted(std::vector<QPoint> points) {
    std::sort(points.begin(), points.end(), [](const QPoint& a, const QPoint& b) {
        return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
    });
    return points;
}

std::vector<QPoint> inside(const std::vector<QPoint>& points, const QRect& area) {
    std::vector<QPoint> kept;
    std::copy_if(points.begin(), points.end(), std::back_inserter(kept),
                 [&](const QPoint& p) { return area.contains(p); });
    return sorted(kept);
}

// What the tick labels add to the face: the face with them against the face without.
std::vector<QPoint> labelInk(TAnalogMeter& dial) {
    const QImage with = dial.FaceImage();
    dial.SetShowTicksScale(false);
    const QImage without = dial.FaceImage();
    dial.SetShowTicksScale(true);
    return metertest::differences(with, without);
}

struct ExpectedLabel {
    const char* text;
    QPoint topLeft;
};

// Every expected label is drawn exactly where given, pixel for pixel, and nothing else
// lies within three pixels of its cell.
void expectLabels(TAnalogMeter& dial, const std::vector<ExpectedLabel>& labels) {
    const std::vector<QPoint> ink = labelInk(dial);
    for (const ExpectedLabel& label : labels) {
        const QString text = QString::fromLatin1(label.text);
        const QRect cell(label.topLeft, cellOf(dial, text));
        EXPECT_EQ(inside(ink, cell.adjusted(-3, -3, 3, 3)),
                  sorted(textInk(dial, text, label.topLeft)))
            << label.text;
    }
}

// A 177 x 165 dial (centre (88, 89), tick ends on the ellipse with semi-axes (58, 59))
// with tick labels and nothing else in its texts.
class LabelledDial : public ::testing::Test {
protected:
    LabelledDial() {
        paintZones(dial);
        dial.SetShowValue(false);
        dial.SetCaption(QString());
        dial.SetTickDigits(0);
        dial.SetShowTicksScale(true);
    }
    QSize cell(const char* text) { return cellOf(dial, QString::fromLatin1(text)); }

    ShownDial shown = showDial(177, 165);
    TAnalogMeter& dial = *shown.dial;
};

TEST_F(LabelledDial, LabelsTwoPixelsInsideTheirTicksEnds) {
    dial.SetValue(27.5f); // the needle between the labels 20 and 30
    // The ticks end at (47, 130) for Min, (88, 30) at the top and (129, 130) for Max. Each
    // label's anchor lies two pixels further in: Min's label has its left end and bottom
    // on (49, 128), the top label is centred below (88, 32), Max's label has its right
    // end and bottom on (127, 128).
    expectLabels(dial, {{"0", {49, 128 - cell("0").height()}},
                        {"50", {88 - cell("50").width() / 2, 32}},
                        {"100", {127 - cell("100").width(), 128 - cell("100").height()}}});
}

// On a logarithmic scale the labels stay evenly spaced and carry the geometric values;
// needle and zones follow the logarithm.
class LogScaleDial : public LabelledDial {
protected:
    LogScaleDial() {
        dial.SetMax(1000);
        dial.SetMin(1);
        dial.SetLogScale(true);
        dial.SetTickCount(4);
        dial.SetLowZoneValue(10);
        dial.SetHighZoneValue(100);
    }
};

TEST_F(LogScaleDial, LabelsOneTenHundredThousandEvenlySpaced) {
    dial.SetValue(3.1622777f); // the needle straight to the left, clear of the labels
    // Labels at 45, 135, 225 and 315 degrees: tick ends (47, 130), (47, 48), (129, 48)
    // and (129, 130), each anchor two pixels further in.
    expectLabels(dial, {{"1", {49, 128 - cell("1").height()}},
                        {"10", {49, 50}},
                        {"100", {127 - cell("100").width(), 50}},
                        {"1000", {127 - cell("1000").width(), 128 - cell("1000").height()}}});
}

TEST_F(LogScaleDial, NeedleAtTheLogarithmicAngle) {
    dial.SetShowTicks(false);
    dial.SetShowTicksScale(false);
    struct Case {
        float value, angle;
    };
    // 10 is a third of the way in decades (135 degrees), 31.6 half (180); on a linear
    // scale 10 would lie at 47.4 degrees.
    for (const Case c : {Case{10, 135}, Case{31.622777f, 180}, Case{500, 45 + 270 * 0.8996f}}) {
        dial.SetValue(c.value);
        for (double fraction : {0.4, 0.7, 0.95}) {
            EXPECT_EQ(pixel(dial.FaceImage(), needlePoint(dial, c.angle, fraction)),
                      colorOf(kTicks))
                << c.value << " " << fraction;
            for (float off : {-8.0f, 8.0f})
                EXPECT_NE(pixel(dial.FaceImage(), needlePoint(dial, c.angle + off, fraction)),
                          colorOf(kTicks))
                    << c.value << " " << fraction << " " << off;
        }
    }
}

TEST_F(LogScaleDial, ZonesAtTheLogarithmicAngles) {
    // The thresholds 10 and 100 lie at 135 and 225 degrees.
    const QImage& face = dial.FaceImage();
    for (float angle : {50.0f, 90.0f, 130.0f})
        EXPECT_EQ(pixel(face, bandPoint(dial, angle)), colorOf(kLow)) << angle;
    for (float angle : {140.0f, 180.0f, 220.0f})
        EXPECT_EQ(pixel(face, bandPoint(dial, angle)), colorOf(kOK)) << angle;
    for (float angle : {230.0f, 270.0f, 310.0f})
        EXPECT_EQ(pixel(face, bandPoint(dial, angle)), colorOf(kHigh)) << angle;
}

// The value text's cell has its top edge on row 148 + ValueVertAdj of a 177 x 165 dial
// and is centred on the dial's middle column.
TEST(ValueText, OnItsRowToThePixel) {
    ShownDial shown = showDial(177, 165);
    TAnalogMeter& dial = *shown.dial;
    paintZones(dial);
    dial.SetCaption(QString());
    for (int adj : {-30, -7, 0, 3}) {
        dial.SetValueVAdj(adj);
        dial.SetShowValue(true);
        const QImage with = dial.FaceImage();
        dial.SetShowValue(false);
        const QString text = QStringLiteral("0.0");
        const QPoint topLeft(88 - cellOf(dial, text).width() / 2, 148 + adj);
        EXPECT_EQ(sorted(metertest::differences(with, dial.FaceImage())),
                  sorted(textInk(dial, text, topLeft)))
            << adj;
    }
}

// The old value text is overdrawn before anything else goes onto the inner face: with the
// value text raised onto the lowest labels, a change of value leaves the labels whole.
TEST(ValueText, ErasingLeavesTheLabelsWhole) {
    ShownDial stepwise = showDial(177, 165);
    ShownDial direct = showDial(177, 165);
    for (TAnalogMeter* dial : {stepwise.dial, direct.dial}) {
        paintZones(*dial);
        dial->SetMin(-100000);
        dial->SetMax(100000);
        dial->SetTickDigits(0);
        dial->SetShowTicksScale(true);
        dial->SetValueVAdj(-30);
        dial->SetShowBackgound(true);
    }
    for (float v : {-88888.8f, 12345.6f, -4444.4f, 77777.7f})
        stepwise.dial->SetValue(v);
    direct.dial->SetValue(77777.7f);
    EXPECT_EQ(stepwise.dial->FaceImage(), direct.dial->FaceImage());
    EXPECT_EQ(stepwise.dial->MaskImage(), direct.dial->MaskImage());
}

} // namespace
