// A dial drawn once and then changed shows, pixel for pixel, what a dial given the same
// change before its first drawing shows: nothing of the old layout stays behind, and
// nothing the dial keeps between redraws (tick and label positions, label texts, texts
// shaped per font) outlives a change of what it was worked out from.
#include "MeterTestSupport.h"
#include "support/TestSupport.h"

#include <QColor>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using metertest::ShownDial;

struct ChangeCase {
    const char* name;
    // Given to both dials before their first drawing, on top of the common set-up.
    std::function<void(TAnalogMeter&)> before;
    std::function<void(TAnalogMeter&)> change;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

ChangeCase changing(const char* name, std::function<void(TAnalogMeter&)> before,
                    std::function<void(TAnalogMeter&)> change) {
    return {name, std::move(before), std::move(change)};
}

ChangeCase changing(const char* name, std::function<void(TAnalogMeter&)> change) {
    return {name, nullptr, std::move(change)};
}

// The dashboard's size with labels on a range that reaches the abbreviated values and
// suits a logarithmic scale; the needle away from both ends.
void setUp(TAnalogMeter& dial) {
    metertest::paintZones(dial);
    dial.SetMax(5000);
    dial.SetMin(10);
    dial.SetShowTicksScale(true);
    dial.SetValue(1234);
}

// Empty when the pictures are equal; else how many pixels differ and the first of them.
std::string mismatch(const QImage& changed, const QImage& fresh) {
    if (changed.size() != fresh.size())
        return "the pictures differ in size";
    const std::vector<QPoint> points = metertest::differences(changed, fresh);
    if (points.empty())
        return {};
    const QPoint p = points.front();
    std::ostringstream text;
    text << points.size() << " pixels differ; the first, (" << p.x() << "," << p.y() << "), is "
         << QColor(changed.pixel(p)).name().toStdString() << " where a fresh dial shows "
         << QColor(fresh.pixel(p)).name().toStdString();
    return text.str();
}

platform::TFont fontWith(unsigned style) {
    platform::TFont font;
    font.SetStyle(style);
    return font;
}

void useDecimalComma() {
    platform::FormatSettings settings = platform::formatSettings();
    settings.decimalSeparator = u',';
    platform::setFormatSettings(settings);
}

QImage background() {
    QImage picture(177, 165, QImage::Format_RGB32);
    picture.fill(0xFF3060A0);
    return picture;
}

class ChangeAfterTheFirstDrawing : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeAfterTheFirstDrawing, ShowsWhatAFreshDialShows) {
    const ChangeCase& c = GetParam();
    // Gives back the separators that a case changes.
    const testsupport::ScopedFormatSettings separators(platform::formatSettings());
    ShownDial changed = metertest::hiddenDial(177, 165);
    ShownDial fresh = metertest::hiddenDial(177, 165);
    for (TAnalogMeter* dial : {changed.dial, fresh.dial}) {
        setUp(*dial);
        if (c.before)
            c.before(*dial);
    }
    metertest::show(changed);
    c.change(*changed.dial);
    c.change(*fresh.dial);
    metertest::show(fresh);

    EXPECT_EQ(mismatch(changed.dial->FaceImage(), fresh.dial->FaceImage()), "");
    EXPECT_EQ(mismatch(metertest::windowImage(*changed.dial), metertest::windowImage(*fresh.dial)),
              "");
    if (fresh.dial->ShowBackground()) {
        EXPECT_EQ(mismatch(changed.dial->MaskImage(), fresh.dial->MaskImage()), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Properties, ChangeAfterTheFirstDrawing,
    ::testing::Values(
        // What the kept tick and label positions and label texts are worked out from.
        changing("Min", [](TAnalogMeter& d) { d.SetMin(100); }),
        changing("Max", [](TAnalogMeter& d) { d.SetMax(2000); }),
        changing("LogScale", [](TAnalogMeter& d) { d.SetLogScale(true); }),
        changing("FewerTicks", [](TAnalogMeter& d) { d.SetTickCount(5); }),
        changing(
            "FewerTicksWithoutZones", [](TAnalogMeter& d) { d.SetShowZones(false); },
            [](TAnalogMeter& d) { d.SetTickCount(5); }),
        changing("MoreTicks", [](TAnalogMeter& d) { d.SetTickCount(21); }),
        changing("NoTicks", [](TAnalogMeter& d) { d.SetTickCount(1); }),
        changing("AbbreviatedLabels", [](TAnalogMeter& d) { d.SetAbbrTick(true); }),
        changing("TickPrecision", [](TAnalogMeter& d) { d.SetTickPrecision(3); }),
        changing(
            "ShorterLabels", [](TAnalogMeter& d) { d.SetTickDigits(8); },
            [](TAnalogMeter& d) { d.SetTickDigits(0); }),
        changing(
            "ShorterLabelsOnAFullCircle",
            [](TAnalogMeter& d) {
                d.SetAngularRange(360);
                d.SetMin(-1000000);
                d.SetTickDigits(8);
            },
            [](TAnalogMeter& d) { d.SetTickDigits(0); }),
        changing("LabelsOff", [](TAnalogMeter& d) { d.SetShowTicksScale(false); }),
        changing("TicksOff", [](TAnalogMeter& d) { d.SetShowTicks(false); }),
        changing("FullCircle", [](TAnalogMeter& d) { d.SetAngularRange(360); }),
        changing("Size", [](TAnalogMeter& d) { d.resize(200, 180); }),
        changing("DecimalComma",
                 [](TAnalogMeter& d) {
                     useDecimalComma();
                     d.SetValue(2345);
                 }),
        // The dial font, changed in place the way the dashboard sets it (that draws
        // nothing; the next reading redraws), and handed over whole.
        changing("BoldInPlace",
                 [](TAnalogMeter& d) {
                     d.GetFont()->SetStyle(platform::fsBold);
                     d.SetValue(2345);
                 }),
        changing("ItalicInPlace",
                 [](TAnalogMeter& d) {
                     d.GetFont()->SetStyle(platform::fsItalic);
                     d.SetValue(2345);
                 }),
        changing("LargerInPlace",
                 [](TAnalogMeter& d) {
                     d.GetFont()->SetSize(10);
                     d.SetValue(2345);
                 }),
        changing(
            "SmallerInPlace",
            [](TAnalogMeter& d) {
                d.GetFont()->SetSize(28);
                d.SetCaption(QStringLiteral("Battery"));
            },
            [](TAnalogMeter& d) {
                d.GetFont()->SetSize(8);
                d.SetValue(2345);
            }),
        changing("FontColourInPlace",
                 [](TAnalogMeter& d) {
                     d.GetFont()->SetColor(0x000080);
                     d.SetValue(2345);
                 }),
        changing(
            "BoldFont", [](TAnalogMeter& d) { d.SetFont(fontWith(0)); },
            [](TAnalogMeter& d) { d.SetFont(fontWith(platform::fsBold)); }),
        changing(
            "BoldItalicFont", [](TAnalogMeter& d) { d.SetFont(fontWith(0)); },
            [](TAnalogMeter& d) { d.SetFont(fontWith(platform::fsBold | platform::fsItalic)); }),
        // The other changes that redraw only the inner face, each after a first drawing
        // that reaches as far out as it can.
        changing("Value", [](TAnalogMeter& d) { d.SetValue(4321); }),
        changing("TickColour", [](TAnalogMeter& d) { d.SetTickColor(0x008000); }),
        changing(
            "SmallerKnob", [](TAnalogMeter& d) { d.SetKnobSize(120); },
            [](TAnalogMeter& d) { d.SetKnobSize(10); }),
        changing(
            "NarrowerNeedle", [](TAnalogMeter& d) { d.SetNeedleWidth(40); },
            [](TAnalogMeter& d) { d.SetNeedleWidth(2); }),
        changing(
            "ShorterCaption",
            [](TAnalogMeter& d) { d.SetCaption(QStringLiteral("Watts going into the battery")); },
            [](TAnalogMeter& d) { d.SetCaption(QStringLiteral("W")); }),
        changing(
            "FewerTicksOverABackground",
            [](TAnalogMeter& d) {
                d.SetBackground(background());
                d.SetShowBackgound(true);
            },
            [](TAnalogMeter& d) { d.SetTickCount(5); })),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

} // namespace
