#include "MeterTestSupport.h"

#include "meter/MeterGeometry.h"

#include <QCoreApplication>
#include <cmath>

namespace metertest {

ShownDial showDial(int width, int height) {
    ShownDial shown;
    shown.window = std::make_unique<QWidget>();
    shown.window->resize(width + 8, height + 8);
    shown.dial = new TAnalogMeter(shown.window.get());
    shown.dial->setGeometry(4, 4, width, height);
    shown.window->show();
    QCoreApplication::processEvents();
    return shown;
}

QImage windowImage(TAnalogMeter& dial) {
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
    const double rad = angle * 3.14159265358979323846 / 180;
    const double outer = meter::Radius(angle, g.OuterHalfAxes);
    const double inner = meter::Radius(angle, g.InnerHalfAxes);
    const double r = inner + (outer - inner) * fraction;
    return {g.CentrePoint.x() + static_cast<int>(std::lround(-std::sin(rad) * r)),
            g.CentrePoint.y() + static_cast<int>(std::lround(std::cos(rad) * r))};
}

} // namespace metertest
