/*
 * Builds TAnalogMeter dials for painting tests and reads their pictures back. `hiddenDial` places
 * a dial with a 4-pixel margin in a window that is not yet shown, and `showDial` then calls
 * `show`, which runs pending events so the dial has had its size notification before a test
 * inspects it. The point helpers turn an angle into pixels from the dial's `CurrentGeometry`, with
 * 0 degrees straight down, x from -sin and y from cos. The image helpers match pixels by colour,
 * list the pixels at which two pictures differ, or draw text in the dial's font on a white bitmap
 * to list its ink.
 */
#include "MeterTestSupport.h"

#include "meter/MeterGeometry.h"
#include "platform/Bitmap.h"

#include <QCoreApplication>
#include <cmath>

namespace metertest {

ShownDial showDial(int width, int height) {
    ShownDial shown = hiddenDial(width, height);
    show(shown);
    return shown;
}

// The window is 8 pixels larger than the dial, so the dial at (4, 4) has a 4-pixel margin on every
// side. The dial is created with the window as its parent, and `window` is the only owning pointer
// held.
ShownDial hiddenDial(int width, int height) {
    ShownDial shown;
    shown.window = std::make_unique<QWidget>();
    shown.window->resize(width + 8, height + 8);
    shown.dial = new TAnalogMeter(shown.window.get());
    shown.dial->setGeometry(4, 4, width, height);
    return shown;
}

void show(ShownDial& shown) {
    shown.window->show();
    // Runs the queued show and resize events now, so the dial has its geometry when this returns.
    QCoreApplication::processEvents();
}

void paintZones(TAnalogMeter& dial) {
    dial.SetColor(kFace);
    dial.SetLowZoneColor(kLow);
    dial.SetOKZoneColor(kOK);
    dial.SetHighZoneColor(kHigh);
    dial.SetTickColor(kTicks);
}

QImage windowImage(TAnalogMeter& dial) {
    // Paints at once rather than scheduling a paint, so the image reflects every setter called
    // before this.
    dial.repaint();
    return dial.WindowImage();
}

QColor pixel(const QImage& image, QPoint p) {
    return QColor::fromRgb(image.pixel(p));
}

QColor colorOf(platform::TColor color) {
    return platform::ToQColor(color);
}

QPoint bandPoint(const TAnalogMeter& dial, float angle, double fraction) {
    const meter::Geometry g = dial.CurrentGeometry();
    // With this sign convention, angle 0 lands below the centre and 90 lands to its left, matching
    // the geometry functions.
    const double rad = angle * 3.14159265358979323846 / 180;
    const double outer = meter::Radius(angle, g.OuterHalfAxes);
    const double inner = meter::Radius(angle, g.InnerHalfAxes);
    // A fraction of 0 gives the inner ellipse and 1 the outer. On the dashboard dial at angle 0,
    // the radii 68 and 81 give 74.5 at 0.5, which lround makes 75, so the point is (88, 164).
    const double r = inner + (outer - inner) * fraction;
    return {g.CentrePoint.x() + static_cast<int>(std::lround(-std::sin(rad) * r)),
            g.CentrePoint.y() + static_cast<int>(std::lround(std::cos(rad) * r))};
}

QPoint needlePoint(const TAnalogMeter& dial, float angle, double fraction) {
    const meter::Geometry g = dial.CurrentGeometry();
    // The needle's reach is the inner ellipse shrunk by the needle width plus one on both axes, as
    // `needleAngles` in the dashboard review also computes it.
    const QPoint axes(g.InnerHalfAxes.x() - dial.NeedleWidth() - 1,
                      g.InnerHalfAxes.y() - dial.NeedleWidth() - 1);
    const QPoint tip(meter::XinEllipse(angle, axes), meter::YinEllipse(angle, axes));
    return g.CentrePoint + QPoint(static_cast<int>(std::lround(tip.x() * fraction)),
                                  static_cast<int>(std::lround(tip.y() * fraction)));
}

QRect boundsOf(const QImage& image, TColor color, QRect area) {
    QRect box;
    // Clipping keeps the loop inside the image. If no pixel matches, the result stays an empty
    // QRect.
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (pixel(image, {x, y}) == colorOf(color))
                box |= QRect(x, y, 1, 1);
    return box;
}

QSize cellOf(TAnalogMeter& dial, const QString& text) {
    // A fresh canvas that copies only the dial's font, so the measurement does not depend on any
    // other canvas state.
    platform::TCanvas canvas;
    canvas.Font().Assign(*dial.GetFont());
    return {canvas.TextWidth(text), canvas.TextHeight(text)};
}

// The loop follows `a`'s size, so `b` must be at least as large.
std::vector<QPoint> differences(const QImage& a, const QImage& b) {
    std::vector<QPoint> points;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                points.emplace_back(x, y);
    return points;
}

std::vector<QPoint> textInk(TAnalogMeter& dial, const QString& text, QPoint topLeft) {
    const QSize cell = cellOf(dial, text);
    platform::TBitmap picture;
    picture.SetSize(cell.width(), cell.height(), platform::clWhite);
    platform::TCanvas& canvas = picture.Canvas();
    canvas.Font().Assign(*dial.GetFont());
    canvas.Font().SetColor(platform::clBlack);
    // A clear brush keeps the background white, so any pixel that is not white, including
    // antialiased edges, counts as ink.
    canvas.Brush().SetStyle(platform::TBrushStyle::bsClear);
    canvas.TextOut(0, 0, text);
    std::vector<QPoint> ink;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x)
            if (picture.Image().pixel(x, y) != platform::ColorToRGB(platform::clWhite))
                ink.push_back(topLeft + QPoint(x, y));
    return ink;
}

} // namespace metertest
