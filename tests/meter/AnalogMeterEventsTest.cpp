// The dial's events in the order its setters raise them, and the rules its setters keep.
#include "MeterTestSupport.h"
#include "support/MouseRouting.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Bit flags, one per dial event, so a table row can choose which handlers get assigned. All is the
// OR of all five (1+2+4+8+16 = 31), and a row drops one handler with All & ~flag.
enum Handler : unsigned {
    Change = 1,
    RiseAboveHigh = 2,
    FallBelowHigh = 4,
    RiseAboveLow = 8,
    FallBelowLow = 16,
    All = 31,
};

// Records the events of a dial, with handlers assigned only for the events in `handlers`.
struct EventLog {
    // Names of the raised events, in the order the handlers ran. The test joins them with single
    // blanks and compares the result with EventCase::expected.
    QStringList events;

    void attach(TAnalogMeter& dial, unsigned handlers) {
        // Builds a handler that appends the given name. It captures this, so the log must outlive
        // every event the dial raises while the handler is attached.
        auto record = [this](const char* name) -> TAnalogMeter::TNotifyEvent {
            return [this, name](TAnalogMeter*) {
                events << QString::fromLatin1(name);
            };
        };
        // An event whose bit is clear gets nullptr. The rows use this to show which event is
        // raised instead when a handler is missing; for example, 5 to 95 without a rise-above-high
        // handler reports riseAboveLow.
        dial.setOnChange(handlers & Change ? record("change") : nullptr);
        dial.setOnRiseAboveHigh(handlers & RiseAboveHigh ? record("riseAboveHigh") : nullptr);
        dial.setOnFallBelowHigh(handlers & FallBelowHigh ? record("fallBelowHigh") : nullptr);
        dial.setOnRiseAboveLow(handlers & RiseAboveLow ? record("riseAboveLow") : nullptr);
        dial.setOnFallBelowLow(handlers & FallBelowLow ? record("fallBelowLow") : nullptr);
    }
};

using Step = std::function<void(TAnalogMeter&)>;

// Wraps a SetValue call as a Step, so a table row can give a plain value as its setup or action.
Step value(float v) {
    return [v](TAnalogMeter& d) {
        d.SetValue(v);
    };
}

// One table row. Setup runs before the log is attached, so its events are not recorded; only the
// events raised by action are compared with expected.
struct EventCase {
    const char* name;
    Step setup;
    Step action;
    const char* expected; // events in order, blank-separated
    // Defaults to all five handlers. Two rows clear one bit to show that the dial falls back from
    // the outer event to the inner one.
    unsigned handlers = All;
};

// Used both as a value and as a threshold. The rows expect either kind of NaN to raise no event.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Thresholds are the constructor's: 10 and 90 on 0..100.
const EventCase kEventCases[] = {
    {"unchanged value", value(50), value(50), ""},
    {"value clamped to itself", value(100), value(150), ""},
    {"50 to 95", value(50), value(95), "change riseAboveHigh"},
    {"95 to 50", value(95), value(50), "change fallBelowHigh"},
    {"50 to 5", value(50), value(5), "change fallBelowLow"},
    {"5 to 50", value(5), value(50), "change riseAboveLow"},
    {"5 to 95 raises only the outer event", value(5), value(95), "change riseAboveHigh"},
    {"95 to 5 raises only the outer event", value(95), value(5), "change fallBelowLow"},
    {"5 to 95 without a rise-above-high handler", value(5), value(95), "change riseAboveLow",
     All & ~RiseAboveHigh},
    {"95 to 5 without a fall-below-low handler", value(95), value(5), "change fallBelowHigh",
     All & ~FallBelowLow},
    {"89 to 90: on the threshold counts as above", value(89), value(90), "change riseAboveHigh"},
    {"10 to 9.5", value(10), value(9.5f), "change fallBelowLow"},
    {"9 to 10", value(9), value(10), "change riseAboveLow"},
    {"zone events off",
     [](TAnalogMeter& d) {
         d.SetValue(50);
         // Zone events are switched off only after the value is placed at 50. The action's move to
         // 95 then raises change but no zone event.
         d.setEnableZoneEvents(false);
     },
     value(95), "change"},
    {"not a number", value(50), value(kNaN), ""},
    {"low threshold moves up past the value", value(50),
     [](TAnalogMeter& d) { d.SetLowZoneValue(60); }, "fallBelowLow"},
    {"high threshold moves down past the value", value(50),
     [](TAnalogMeter& d) { d.SetHighZoneValue(40); }, "riseAboveHigh"},
    {"low threshold moves down past the value", value(5),
     [](TAnalogMeter& d) { d.SetLowZoneValue(4); }, "riseAboveLow"},
    {"high threshold moves up past the value", value(95),
     [](TAnalogMeter& d) { d.SetHighZoneValue(96); }, "fallBelowHigh"},
    {"low threshold above the high one pushes it without an event", value(0),
     [](TAnalogMeter& d) { d.SetLowZoneValue(95); }, ""},
    {"a threshold that is not a number", value(50),
     [](TAnalogMeter& d) {
         // Both thresholds are set to NaN. The empty expected log means neither setter raises
         // anything.
         d.SetLowZoneValue(kNaN);
         d.SetHighZoneValue(kNaN);
     },
     ""},
    {"threshold events off",
     [](TAnalogMeter& d) {
         d.SetValue(50);
         // With zone events off, moving the low threshold from 10 to 60 past the value raises
         // nothing. The same move with events on raises fallBelowLow (see the row "low threshold
         // moves up past the value").
         d.setEnableZoneEvents(false);
     },
     [](TAnalogMeter& d) { d.SetLowZoneValue(60); }, ""},
    // Max below Min: Min follows first, the value is clamped, then each threshold keeps its
    // percentage of the now empty range and passes the value.
    {"Max -10 with Min 0", nullptr, [](TAnalogMeter& d) { d.SetMax(-10); },
     "change riseAboveLow riseAboveHigh"},
    // Min above the value: the value follows, then the thresholds keep their percentages.
    {"Min 20 with the value at 5", value(5), [](TAnalogMeter& d) { d.SetMin(20); },
     "change riseAboveLow fallBelowLow"},
    {"logarithmic scale from 0", nullptr, [](TAnalogMeter& d) { d.SetLogScale(true); }, "change"},
};

class DialEvents : public ::testing::TestWithParam<EventCase> {};

// Each row gets a fresh dial at the constructor defaults (range 0..100, thresholds 10 and 90,
// value 0). The expected strings are traced from that state.
TEST_P(DialEvents, FireInTheDocumentedOrder) {
    const EventCase& c = GetParam();
    TAnalogMeter dial;
    // Setup is optional: the Max, Min-free and logarithmic rows pass nullptr and act directly on
    // the defaults.
    if (c.setup)
        c.setup(dial);
    EventLog log;
    // Attaching after setup keeps the events raised by setup out of the log.
    log.attach(dial, c.handlers);
    c.action(dial);
    // Joining an empty list gives "", which matches rows that expect no event. c.name identifies
    // the failing row, because instances are named only by index.
    EXPECT_EQ(log.events.join(u' '), QString::fromLatin1(c.expected)) << c.name;
}

// Instances are named by their position in kEventCases. The row names contain blanks, which gtest
// parameter names cannot hold.
INSTANTIATE_TEST_SUITE_P(Table, DialEvents, ::testing::ValuesIn(kEventCases),
                         [](const ::testing::TestParamInfo<EventCase>& info) {
                             return std::to_string(info.index);
                         });

// Checks the constructor's defaults, among them the 0..100 range and the 10 % and 90 % thresholds
// that the event table is traced from.
TEST(DialProperties, ConstructorDefaults) {
    TAnalogMeter dial;
    EXPECT_EQ(dial.size(), QSize(121, 117));
    EXPECT_TRUE(dial.BackGround().isNull());
    EXPECT_FALSE(dial.ShowBackground());
    EXPECT_EQ(dial.BackGroundTop(), 0);
    EXPECT_EQ(dial.BackGroundLeft(), 0);
    EXPECT_EQ(dial.Caption(), QStringLiteral("mV"));
    EXPECT_EQ(dial.CaptionPosition(), cpTop);
    EXPECT_EQ(dial.CaptionVertAdj(), 0);
    EXPECT_EQ(dial.ValueVertAdj(), 0);
    EXPECT_EQ(dial.Min(), 0.0f);
    EXPECT_EQ(dial.Max(), 100.0f);
    EXPECT_EQ(dial.Value(), 0.0f);
    EXPECT_EQ(dial.TickPrecision(), 7);
    EXPECT_EQ(dial.TickDigits(), 1);
    EXPECT_FALSE(dial.LogScale());
    EXPECT_FALSE(dial.TickValAbbr());
    EXPECT_EQ(dial.ValuePrecision(), 7);
    EXPECT_EQ(dial.ValueDigits(), 1);
    EXPECT_EQ(dial.AngularRange(), 270);
    EXPECT_EQ(dial.TickCount(), 11);
    EXPECT_EQ(dial.GetLowZone(), 10);
    EXPECT_EQ(dial.GetHighZone(), 90);
    EXPECT_EQ(dial.HighZoneColor(), platform::clRed);
    EXPECT_EQ(dial.LowZoneColor(), platform::clYellow);
    EXPECT_EQ(dial.OKZoneColor(), platform::cl3DLight);
    EXPECT_FALSE(dial.TransparentZones());
    EXPECT_EQ(dial.LowZoneValue(), 10.0f);
    EXPECT_EQ(dial.HighZoneValue(), 90.0f);
    EXPECT_EQ(dial.KnobSize(), 10);
    EXPECT_EQ(dial.NeedleWidth(), 2);
    EXPECT_EQ(dial.TickColor(), platform::clBlack);
    EXPECT_TRUE(dial.ShowTicks());
    EXPECT_FALSE(dial.ShowTicksScale());
    EXPECT_TRUE(dial.ShowZones());
    EXPECT_TRUE(dial.ShowFrame());
    EXPECT_TRUE(dial.ShowValue());
    EXPECT_TRUE(dial.EnableZoneEvents());
    EXPECT_EQ(dial.Color(), platform::clBtnFace);
    EXPECT_EQ(dial.GetFont()->Color(), platform::clWindowText);
    EXPECT_FALSE(dial.onChange());
    // Nothing is drawn before the first size notification.
    EXPECT_TRUE(dial.FaceImage().isNull());
    // The geometry stays zeroed until a size notification works it out.
    EXPECT_EQ(dial.CurrentGeometry().CentrePoint, QPoint(0, 0));
}

TEST(DialProperties, ThresholdsStayOrderedAndInRange) {
    TAnalogMeter dial;
    // Raising the low threshold to 95, above the high one at 90, pushes the high threshold up to
    // 95. The next step mirrors this: lowering the high threshold to 5 pulls the low one down to
    // 5.
    dial.SetLowZoneValue(95);
    EXPECT_EQ(dial.HighZoneValue(), 95.0f);
    dial.SetHighZoneValue(5);
    EXPECT_EQ(dial.LowZoneValue(), 5.0f);
    // A threshold value beyond Max is clamped to 100.
    dial.SetLowZoneValue(150);
    EXPECT_EQ(dial.LowZoneValue(), 100.0f);
    TAnalogMeter percent;
    // SetLowZone takes a percentage. 150 % clamps to 100 %, and the high threshold follows it up
    // to Max.
    percent.SetLowZone(150);
    EXPECT_EQ(percent.LowZoneValue(), 100.0f);
    EXPECT_EQ(percent.HighZoneValue(), 100.0f);
}

TEST(DialProperties, ThresholdsKeepWholePercentagesAcrossARangeChange) {
    TAnalogMeter dial;
    // 10.4 on 0..100 is kept as the whole percentage 10 %. On 0..200 it therefore becomes 20, and
    // the high threshold's 90 % becomes 180.
    dial.SetLowZoneValue(10.4f);
    dial.SetMax(200);
    EXPECT_EQ(dial.LowZoneValue(), 20.0f);
    EXPECT_EQ(dial.HighZoneValue(), 180.0f);
    // The dashboard's grid dial: 45 % and 50 % of -3000..9000.
    TAnalogMeter grid;
    grid.SetMin(-3000);
    grid.SetMax(9000);
    grid.SetLowZone(45);
    grid.SetHighZone(50);
    // The range is 12000 wide from -3000. 45 % of it gives -3000 + 5400 = 2400, and 50 % gives
    // -3000 + 6000 = 3000.
    EXPECT_EQ(grid.LowZoneValue(), 2400.0f);
    EXPECT_EQ(grid.HighZoneValue(), 3000.0f);
}

TEST(DialProperties, EmptyRange) {
    TAnalogMeter dial;
    // Max -10 below Min 0 drags Min down to -10 and clamps the value there. On the now empty range
    // both thresholds read 0 %.
    dial.SetMax(-10);
    EXPECT_EQ(dial.Min(), -10.0f);
    EXPECT_EQ(dial.Max(), -10.0f);
    EXPECT_EQ(dial.Value(), -10.0f);
    EXPECT_EQ(dial.GetLowZone(), 0);
    EXPECT_EQ(dial.GetHighZone(), 0);
}

TEST(DialProperties, ClampedAndIgnoredSettings) {
    TAnalogMeter dial;
    // The angular range is clamped to 10..360 degrees. The tick count below is clamped to at most
    // 100.
    dial.SetAngularRange(5);
    EXPECT_EQ(dial.AngularRange(), 10);
    dial.SetAngularRange(400);
    EXPECT_EQ(dial.AngularRange(), 360);
    dial.SetTickCount(150);
    EXPECT_EQ(dial.TickCount(), 100);
    dial.SetCaptionVAdj(12);
    // 31 and -31 are both rejected, so the caption adjustment keeps 12. For the value adjustment,
    // -30 is accepted and -31 is ignored.
    dial.SetCaptionVAdj(31);
    dial.SetCaptionVAdj(-31);
    EXPECT_EQ(dial.CaptionVertAdj(), 12);
    dial.SetValueVAdj(-30);
    dial.SetValueVAdj(-31);
    EXPECT_EQ(dial.ValueVertAdj(), -30);
    // A NaN for Min or Max is ignored, so the range stays 0..100.
    dial.SetMin(kNaN);
    dial.SetMax(kNaN);
    EXPECT_EQ(dial.Min(), 0.0f);
    EXPECT_EQ(dial.Max(), 100.0f);
}

TEST(DialProperties, LogarithmicScaleMovesOnlyMin) {
    TAnalogMeter dial;
    // A logarithmic scale needs a positive Min, so Min 0 becomes 1 and the value follows it. The
    // thresholds keep their values, 10 and 90.
    dial.SetLogScale(true);
    EXPECT_EQ(dial.Min(), 1.0f);
    EXPECT_EQ(dial.Value(), 1.0f);
    EXPECT_EQ(dial.LowZoneValue(), 10.0f);
    EXPECT_EQ(dial.HighZoneValue(), 90.0f);
    // Below a positive Min a threshold reads 0 %, and keeps that across a range change
    // instead of landing at Max.
    TAnalogMeter below;
    // A low threshold at 0 lies below Min once the logarithmic scale moves Min to 1, so it reads 0
    // %. After SetMax(200) it sits at Min 1, while the high threshold keeps 90 % of 1..200, that
    // is 1 + 199 * 0.9.
    below.SetLowZoneValue(0);
    below.SetLogScale(true);
    EXPECT_EQ(below.GetLowZone(), 0);
    below.SetMax(200);
    EXPECT_EQ(below.LowZoneValue(), 1.0f);
    EXPECT_FLOAT_EQ(below.HighZoneValue(), 1 + 199 * 0.9f);
}

TEST(DialProperties, SizeNotificationsAndTheMinimumSize) {
    metertest::ShownDial shown = metertest::showDial(177, 165);
    TAnalogMeter& dial = *shown.dial;
    int resizes = 0;
    dial.setOnResize([&](TAnalogMeter* sender) {
        EXPECT_EQ(sender, &dial);
        ++resizes;
    });
    // Asking for 40x30 yields 52x37, the minimum size. The face picture follows that size, and the
    // geometry is recomputed with centre (26, 14) and outer half-axes (24, 12).
    dial.resize(40, 30);
    EXPECT_EQ(dial.size(), QSize(52, 37));
    EXPECT_GE(resizes, 1);
    EXPECT_EQ(dial.FaceImage().size(), QSize(52, 37));
    EXPECT_EQ(dial.CurrentGeometry().CentrePoint, QPoint(26, 14));
    EXPECT_EQ(dial.CurrentGeometry().OuterHalfAxes, QPoint(24, 12));
}

TEST(DialProperties, SettersThatChangeNothingDrawNothing) {
    metertest::ShownDial shown = metertest::showDial(177, 165);
    TAnalogMeter& dial = *shown.dial;
    dial.SetValue(100);
    // Every drawing call touches the face picture, which changes its key.
    const qint64 key = dial.FaceImage().cacheKey();
    dial.SetValue(100);
    // Each of these calls leaves the dial as it was: 150 clamps to the current 100, 11 ticks and
    // the "mV" caption are the defaults, and 31 is a rejected caption adjustment.
    dial.SetValue(150);
    dial.SetTickCount(11);
    dial.SetCaption(QStringLiteral("mV"));
    dial.SetColor(platform::clBtnFace);
    dial.SetCaptionVAdj(31);
    // With no background shown, the offset is stored but nothing is redrawn.
    dial.SetBackGroundLeft(10); // stored, but no background is shown
    dial.SetFont(*dial.GetFont());
    EXPECT_EQ(dial.FaceImage().cacheKey(), key);
    EXPECT_EQ(dial.BackGroundLeft(), 10);
    // Thresholds always redraw.
    dial.SetLowZoneValue(10);
    EXPECT_NE(dial.FaceImage().cacheKey(), key);
}

TEST(DialProperties, SetFontMeasuresAndRedrawsOnlyWhenATextIsShown) {
    metertest::ShownDial shown = metertest::showDial(177, 165);
    TAnalogMeter& dial = *shown.dial;
    // With the value hidden and a caption of only a blank and a tab, no text is shown. SetFont
    // therefore stores the 20-point font without drawing.
    dial.SetShowValue(false);
    dial.SetCaption(QStringLiteral(" \t"));
    platform::TFont big;
    big.SetSize(20);
    const qint64 key = dial.FaceImage().cacheKey();
    dial.SetFont(big);
    EXPECT_EQ(dial.FaceImage().cacheKey(), key);
    EXPECT_EQ(dial.GetFont()->Size(), 20);
    // The new text height takes effect at the next size notification: more room below.
    const int before = dial.CurrentGeometry().OuterHalfAxes.y();
    dial.resize(177, 165);
    // The resize to 178 wide brings a size notification. It measures the taller text and leaves
    // less vertical room for the outer ellipse.
    dial.resize(178, 165);
    EXPECT_LT(dial.CurrentGeometry().OuterHalfAxes.y(), before);
    // Once the caption "A" is shown, a font change redraws.
    dial.SetCaption(QStringLiteral("A"));
    const qint64 shownKey = dial.FaceImage().cacheKey();
    dial.SetFont(platform::TFont());
    EXPECT_NE(dial.FaceImage().cacheKey(), shownKey);
}

TEST(DialProperties, AClickIsAPressAndAReleaseInside) {
    metertest::ShownDial shown = metertest::showDial(177, 165);
    TAnalogMeter& dial = *shown.dial;
    int clicks = 0;
    dial.setOnClick([&](TAnalogMeter*) { ++clicks; });
    // Press and release at (50, 50) lie inside the 177-wide dial; the release at (500, 50) lies
    // outside it.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), QPointF(50, 50), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 50), QPointF(50, 50),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent releaseOutside(QEvent::MouseButtonRelease, QPointF(500, 50), QPointF(500, 50),
                               Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dial, &press);
    QCoreApplication::sendEvent(&dial, &release);
    EXPECT_EQ(clicks, 1);
    // A press followed by a release outside counts no click, so the total stays at 1.
    QCoreApplication::sendEvent(&dial, &press);
    QCoreApplication::sendEvent(&dial, &releaseOutside);
    EXPECT_EQ(clicks, 1);
}

TEST(DialProperties, ADoubleClickIsOneClickAndOneDoubleClick) {
    metertest::ShownDial shown = metertest::showDial(177, 165);
    TAnalogMeter& dial = *shown.dial;
    QStringList events;
    dial.setOnClick([&](TAnalogMeter*) { events << QStringLiteral("click"); });
    dial.setOnDblClick([&](TAnalogMeter*) { events << QStringLiteral("double"); });
    // The expected log is exactly one click followed by one double click; a second click entry
    // would fail the comparison.
    testsupport::doubleClickAt(&dial, QPoint(50, 50));
    // The load dial flips its view on a click: a double click must flip it once.
    EXPECT_EQ(events, (QStringList{QStringLiteral("click"), QStringLiteral("double")}));
}

} // namespace
