// The yardstick for the dial's drawing: the same figures as one dashboard dial's redraws
// (177 x 165, three zones, nine ticks with labels, needle, knob, frame, the copy into the
// window's back store) drawn with plain QPainter on an image, unsmoothed, in the dial's
// font. Run beside AnalogMeterBench, the ratio of the two is what the dial's own drawing
// costs over the toolkit's.
#include "platform/Font.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int kWidth = 177, kHeight = 165;
constexpr QRgb kFace = 0xFFA6CAF0;
const QPoint kCentre(88, 89);
const QRect kOuter(8, 8, 160, 162);   // the zone band's outer ellipse
const QRect kInner(21, 21, 134, 136); // its inner edge
const QRect kInnerFace(23, 23, 130, 132);

QPoint onEllipse(double degrees, double rx, double ry) {
    const double rad = degrees * 3.14159265358979323846 / 180;
    return kCentre + QPoint(static_cast<int>(std::lround(-std::sin(rad) * rx)),
                            static_cast<int>(std::lround(std::cos(rad) * ry)));
}

// Qt counts angles in sixteenths of a degree, counterclockwise from three o'clock; the
// dial counts degrees clockwise from six o'clock.
int qtAngle(double degrees) {
    return static_cast<int>(std::lround((270 - degrees) * 16));
}

struct Reference {
    Reference() {
        platform::TFont dialFont;
        dialFont.SetSize(8);
        dialFont.SetStyle(platform::fsBold);
        font = dialFont.ToQFont();
        face.fill(kFace);
        window.fill(kFace);
    }

    void outerFace(QPainter& p) {
        p.fillRect(0, 0, kWidth, kHeight, QColor::fromRgb(kFace));
        p.setPen(QPen(QColor(0x808080), 2));
        const struct {
            double from, to;
            QRgb color;
        } zones[] = {{45, 166.5, 0xFF7FE97F}, {166.5, 180, 0xFFE8E97F}, {180, 315, 0xFFE97F7F}};
        for (const auto& z : zones) {
            p.setBrush(QColor::fromRgb(z.color));
            p.drawPie(kOuter, qtAngle(z.to), qtAngle(z.from) - qtAngle(z.to));
        }
    }

    void innerFace(QPainter& p, double needleAngle) {
        p.setBrush(Qt::NoBrush);
        p.drawArc(kInner, qtAngle(315), 270 * 16);
        p.setPen(QPen(QColor::fromRgb(kFace), 2));
        p.setBrush(QColor::fromRgb(kFace));
        p.drawEllipse(kInnerFace);
        p.setPen(QPen(Qt::black, 1));
        p.setFont(font);
        const QFontMetrics metrics = p.fontMetrics();
        for (int i = 0; i < 9; ++i) {
            const double angle = 45 + 33.75 * i;
            p.drawLine(onEllipse(angle, 67, 68), onEllipse(angle, 58, 59));
            const QString label = QString::number(-3000 + 1500 * i);
            const QPoint at = onEllipse(angle, 56, 57);
            p.drawText(at.x() - metrics.horizontalAdvance(label) / 2, at.y() + metrics.ascent(),
                       label);
        }
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(kCentre, onEllipse(needleAngle, 64, 65));
        p.setPen(QPen(QColor(0x808080), 3));
        p.drawEllipse(QRect(81, 81, 16, 16));
        p.setPen(QPen(QColor(0x7FE97F), 1));
        p.setBrush(QColor(0x7FE97F));
        p.drawEllipse(QRect(81, 81, 16, 16));
        p.setPen(QColor(0x808080));
        p.drawPolyline(QPolygon({QPoint(0, kHeight), QPoint(0, 0), QPoint(kWidth - 1, 0)}));
        p.setPen(Qt::white);
        p.drawPolyline(QPolygon(
            {QPoint(kWidth - 1, 0), QPoint(kWidth - 1, kHeight - 1), QPoint(0, kHeight - 1)}));
    }

    void show() {
        QPainter p(&window);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, face);
    }

    QFont font;
    QImage face{kWidth, kHeight, QImage::Format_RGB32};
    QImage window{kWidth, kHeight, QImage::Format_RGB32};
};

void BM_ReferenceFullRedraw(benchmark::State& state) {
    Reference r;
    for (auto _ : state) {
        {
            QPainter p(&r.face);
            r.outerFace(p);
            r.innerFace(p, 100);
        }
        r.show();
    }
}
BENCHMARK(BM_ReferenceFullRedraw)->Unit(benchmark::kMicrosecond);

void BM_ReferenceValueChange(benchmark::State& state) {
    Reference r;
    double angle = 45;
    for (auto _ : state) {
        angle = angle > 300 ? 45 : angle + 3.1;
        {
            QPainter p(&r.face);
            p.setPen(QPen(QColor(0x808080), 2));
            r.innerFace(p, angle);
        }
        r.show();
    }
}
BENCHMARK(BM_ReferenceValueChange)->Unit(benchmark::kMicrosecond);

} // namespace
