#pragma once

#include "meter/AnalogMeter.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <memory>

namespace metertest {

// A dial inside a shown top-level window, the way the dashboard holds one: it has had
// its size notification and draws.
struct ShownDial {
    std::unique_ptr<QWidget> window;
    TAnalogMeter* dial = nullptr;
};

ShownDial showDial(int width, int height);

// The dial's picture as the window shows it, after pending paints ran.
QImage windowImage(TAnalogMeter& dial);

QColor pixel(const QImage& image, QPoint p);
QColor colorOf(platform::TColor color);

// The point at `fraction` of the way from the inner to the outer ellipse at an angle:
// somewhere inside the zone band.
QPoint bandPoint(const TAnalogMeter& dial, float angle, double fraction = 0.5);

} // namespace metertest
