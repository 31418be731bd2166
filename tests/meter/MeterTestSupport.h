#pragma once

#include "meter/AnalogMeter.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QColor& color, std::ostream* os) {
    *os << color.name().toStdString();
}

namespace metertest {

using platform::TColor;

// A dial inside a shown top-level window, the way the dashboard holds one: it has had
// its size notification and draws.
struct ShownDial {
    std::unique_ptr<QWidget> window;
    TAnalogMeter* dial = nullptr;
};

ShownDial showDial(int width, int height);

// A dial in a window not shown yet: it has had no size notification, so its setters only
// store until `show` draws it for the first time.
ShownDial hiddenDial(int width, int height);
void show(ShownDial& shown);

// Colours picked so that each part of a dial is recognisable.
inline constexpr TColor kFace = 0xF0CAA6;
inline constexpr TColor kLow = 0x00FFFF;
inline constexpr TColor kOK = 0x00C000;
inline constexpr TColor kHigh = 0xC00000;
inline constexpr TColor kTicks = 0x800080;

// Face, zones and ticks in the colours above.
void paintZones(TAnalogMeter& dial);

// A dashboard-sized dial (177 x 165: centre (88, 89), outer semi-axes (80, 81), inner
// (67, 68)) in the colours above.
class PaintedDial : public ::testing::Test {
protected:
    PaintedDial() { paintZones(dial); }
    ShownDial shown = showDial(177, 165);
    TAnalogMeter& dial = *shown.dial;
};

// The dial's picture as the window shows it, after pending paints ran.
QImage windowImage(TAnalogMeter& dial);

QColor pixel(const QImage& image, QPoint p);
QColor colorOf(platform::TColor color);

// The point at `fraction` of the way from the inner to the outer ellipse at an angle:
// somewhere inside the zone band.
QPoint bandPoint(const TAnalogMeter& dial, float angle, double fraction = 0.5);

// A point on the needle, `fraction` of the way from the centre to its tip, for a value
// at `angle`.
QPoint needlePoint(const TAnalogMeter& dial, float angle, double fraction);

// The rectangle around every pixel of the colour inside `area`.
QRect boundsOf(const QImage& image, TColor color, QRect area);

// The text cell of a text in the dial's font.
QSize cellOf(TAnalogMeter& dial, const QString& text);

// The pixels at which two pictures of one size differ.
std::vector<QPoint> differences(const QImage& a, const QImage& b);

// The glyph pixels of a text drawn with its cell's top-left corner at `topLeft` in the
// dial's font, as the dial's canvas draws it.
std::vector<QPoint> textInk(TAnalogMeter& dial, const QString& text, QPoint topLeft);

} // namespace metertest
