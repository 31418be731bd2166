// The texts on the dial pinned to the pixel: tick labels where they belong and clear of
// their ticks.
#include "MeterTestSupport.h"

#include <QRect>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

using metertest::cellOf;
using metertest::paintZones;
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

} // namespace
