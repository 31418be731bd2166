#include "Canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

constexpr double kPi = 3.14159265358979323846;

// One figure's pixels are decided by sampling each pixel's centre against the figure's
// ideal outline: a curve of pen width 1 runs through the centres of the outermost
// pixels of its rectangle, and a wider pen is centred on that curve.
struct EllipseShape {
    double cx = 0, cy = 0; // centre, in pixel-corner coordinates
    double a = 0, b = 0;   // semi-axes of the filled area (half the rectangle)

    // Whether the point lies inside the ellipse grown (or shrunk) by `grow` on each
    // semi-axis; an ellipse shrunk to nothing holds no point.
    bool inside(double px, double py, double grow) const {
        const double ga = a + grow;
        const double gb = b + grow;
        if (ga <= 0 || gb <= 0)
            return false;
        const double dx = px - cx;
        const double dy = py - cy;
        return dx * dx * gb * gb + dy * dy * ga * ga <= ga * ga * gb * gb;
    }
};

EllipseShape shapeOf(int x1, int y1, int x2, int y2) {
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    EllipseShape s;
    s.cx = (x1 + static_cast<double>(x2)) / 2;
    s.cy = (y1 + static_cast<double>(y2)) / 2;
    s.a = (x2 - static_cast<double>(x1)) / 2;
    s.b = (y2 - static_cast<double>(y1)) / 2;
    return s;
}

// The part of the plane swept counterclockwise on the screen from one ray to another.
struct Sector {
    double sx = 0, sy = 0, ex = 0, ey = 0; // ray directions, y pointing up
    double sweep = 2 * kPi;

    static double cross(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }

    bool contains(double dx, double dyUp) const {
        if (sweep >= 2 * kPi)
            return true;
        if (sweep <= kPi)
            return cross(sx, sy, dx, dyUp) >= 0 && cross(dx, dyUp, ex, ey) >= 0;
        return !(cross(ex, ey, dx, dyUp) > 0 && cross(dx, dyUp, sx, sy) > 0);
    }
};

Sector sectorOf(const EllipseShape& e, int x3, int y3, int x4, int y4) {
    Sector s;
    s.sx = x3 - e.cx;
    s.sy = e.cy - y3;
    s.ex = x4 - e.cx;
    s.ey = e.cy - y4;
    const double start = std::atan2(s.sy, s.sx);
    const double end = std::atan2(s.ey, s.ex);
    double sweep = std::fmod(end - start + 4 * kPi, 2 * kPi);
    if (sweep <= 0 || (x3 == x4 && y3 == y4))
        sweep = 2 * kPi;
    s.sweep = sweep;
    return s;
}

class Pixels {
public:
    Pixels(QImage* image, TColor color)
        : image_(image && !image->isNull() ? image : nullptr), rgb_(ColorToRGB(color)) {}

    bool valid() const { return image_ != nullptr; }
    int width() const { return image_->width(); }
    int height() const { return image_->height(); }

    void plot(int x, int y) {
        if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height())
            return;
        reinterpret_cast<QRgb*>(image_->scanLine(y))[x] = rgb_;
    }

    // Sets every pixel of the rectangle [x1, x2) x [y1, y2) on the picture whose centre
    // passes the test.
    template <class F> void forEach(long long x1, long long y1, long long x2, long long y2, F f) {
        const int top = static_cast<int>(std::max<long long>(y1, 0));
        const int bottom = static_cast<int>(std::min<long long>(y2, image_->height()));
        for (int y = top; y < bottom; ++y)
            forEachInRow(y, x1, x2, f);
    }

    // The same for the columns [x1, x2) of one row.
    template <class F> void forEachInRow(int y, long long x1, long long x2, F f) {
        const int left = static_cast<int>(std::max<long long>(x1, 0));
        const int right = static_cast<int>(std::min<long long>(x2, image_->width()));
        if (left >= right || y < 0 || y >= image_->height())
            return;
        QRgb* line = reinterpret_cast<QRgb*>(image_->scanLine(y));
        for (int x = left; x < right; ++x) {
            if (f(x + 0.5, y + 0.5))
                line[x] = rgb_;
        }
    }

private:
    QImage* image_;
    QRgb rgb_;
};

// The columns of one row whose pixel centres may lie inside the ellipse grown by `grow`,
// one pixel of margin on each side (the exact test decides); empty when the row misses it.
struct Span {
    long long left = 0, right = -1; // inclusive
    bool empty() const { return right < left; }
};

Span rowSpan(const EllipseShape& e, double grow, double rowCentre) {
    const double ga = e.a + grow;
    const double gb = e.b + grow;
    const double dy = rowCentre - e.cy;
    if (ga <= 0 || gb <= 0 || std::fabs(dy) > gb)
        return {};
    const double half = ga * std::sqrt(std::max(0.0, 1 - (dy / gb) * (dy / gb)));
    return {static_cast<long long>(std::floor(e.cx - half - 0.5)) - 1,
            static_cast<long long>(std::ceil(e.cx + half - 0.5)) + 1};
}

// The rows of the picture that the ellipse grown by `grow` may reach.
void rowsOf(const Pixels& px, const EllipseShape& e, double grow, int& top, int& bottom) {
    top = static_cast<int>(std::clamp<double>(std::floor(e.cy - e.b - grow) - 1, 0, px.height()));
    bottom = static_cast<int>(std::clamp<double>(std::ceil(e.cy + e.b + grow) + 1, 0, px.height()));
}

// A pen of width w covers the centres between the curve shrunk by w/2 (excluded) and
// grown by w/2 (included); the curve itself lies half a pixel inside the filled area.
// Only the columns near the curve are tested: those well inside the shrunk curve are
// skipped.
void drawOutline(Pixels& px, const EllipseShape& e, int penWidth, const Sector& sector) {
    const double half = std::max(penWidth, 1) / 2.0;
    const double outer = -0.5 + half;
    const double inner = -0.5 - half;
    auto covered = [&](double cx, double cy) {
        return e.inside(cx, cy, outer) && !e.inside(cx, cy, inner) &&
               sector.contains(cx - e.cx, e.cy - cy);
    };
    int top, bottom;
    rowsOf(px, e, outer, top, bottom);
    for (int y = top; y < bottom; ++y) {
        const Span out = rowSpan(e, outer, y + 0.5);
        if (out.empty())
            continue;
        Span in = rowSpan(e, inner, y + 0.5);
        // A pixel inside the margins is well inside the shrunk curve.
        in.left += 3;
        in.right -= 3;
        if (in.empty()) {
            px.forEachInRow(y, out.left, out.right + 1, covered);
        } else {
            px.forEachInRow(y, out.left, in.left, covered);
            px.forEachInRow(y, in.right + 1, out.right + 1, covered);
        }
    }
}

void fillShape(Pixels& px, const EllipseShape& e, const Sector& sector) {
    auto covered = [&](double cx, double cy) {
        return e.inside(cx, cy, 0) && sector.contains(cx - e.cx, e.cy - cy);
    };
    int top, bottom;
    rowsOf(px, e, 0, top, bottom);
    for (int y = top; y < bottom; ++y) {
        const Span span = rowSpan(e, 0, y + 0.5);
        if (!span.empty())
            px.forEachInRow(y, span.left, span.right + 1, covered);
    }
}

// A line one pixel wide from `from` to `to`, without the end pixel.
void thinSegment(Pixels& px, QPoint from, QPoint to) {
    long long x = from.x(), y = from.y();
    const long long dx = std::llabs(static_cast<long long>(to.x()) - x);
    const long long dy = std::llabs(static_cast<long long>(to.y()) - y);
    const int stepX = to.x() >= from.x() ? 1 : -1;
    const int stepY = to.y() >= from.y() ? 1 : -1;
    const long long steps = std::max(dx, dy);
    long long err = (dx >= dy ? dx : dy) / 2;
    for (long long i = 0; i < steps; ++i) {
        if (x >= 0 && y >= 0 && x < px.width() && y < px.height())
            px.plot(static_cast<int>(x), static_cast<int>(y));
        if (dx >= dy) {
            x += stepX;
            err -= dy;
            if (err < 0) {
                y += stepY;
                err += dx;
            }
        } else {
            y += stepY;
            err -= dx;
            if (err < 0) {
                x += stepX;
                err += dy;
            }
        }
    }
}

// A line of pen width w > 1 with flat ends: the centres within w/2 of the segment between
// the two pixel centres, across it, and from its start up to (not including) its end.
void wideSegment(Pixels& px, QPoint from, QPoint to, int width) {
    const double ax = from.x() + 0.5, ay = from.y() + 0.5;
    const double ux0 = static_cast<double>(to.x()) - from.x();
    const double uy0 = static_cast<double>(to.y()) - from.y();
    const double length = std::hypot(ux0, uy0);
    if (length == 0)
        return;
    const double ux = ux0 / length, uy = uy0 / length;
    const double half = width / 2.0;
    const long long x1 =
        static_cast<long long>(std::floor(std::min<double>(from.x(), to.x()) - half)) - 1;
    const long long y1 =
        static_cast<long long>(std::floor(std::min<double>(from.y(), to.y()) - half)) - 1;
    const long long x2 =
        static_cast<long long>(std::ceil(std::max<double>(from.x(), to.x()) + half)) + 2;
    const long long y2 =
        static_cast<long long>(std::ceil(std::max<double>(from.y(), to.y()) + half)) + 2;
    px.forEach(x1, y1, x2, y2, [&](double cx, double cy) {
        const double along = (cx - ax) * ux + (cy - ay) * uy;
        const double across = (cx - ax) * -uy + (cy - ay) * ux;
        return along >= 0 && along < length && across > -half && across <= half;
    });
}

// Cuts a line far longer than the picture down to the picture grown by a margin, so that
// stepping along it costs no more than the picture's size. Returns false when nothing of
// it is left. A cut end may land a pixel off the uncut line; that pixel lies outside.
bool clipLong(const Pixels& px, QPoint& from, QPoint& to) {
    const double margin = 4;
    const double x0 = from.x(), y0 = from.y();
    const double ddx = static_cast<double>(to.x()) - x0, ddy = static_cast<double>(to.y()) - y0;
    double t0 = 0, t1 = 1;
    auto edge = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        const double r = q / p;
        if (p < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        return t0 <= t1;
    };
    if (!edge(-ddx, x0 + margin) || !edge(ddx, px.width() + margin - x0) ||
        !edge(-ddy, y0 + margin) || !edge(ddy, px.height() + margin - y0))
        return false;
    const QPoint start(static_cast<int>(std::lround(x0 + t0 * ddx)),
                       static_cast<int>(std::lround(y0 + t0 * ddy)));
    if (t1 < 1)
        to = QPoint(static_cast<int>(std::lround(x0 + t1 * ddx)),
                    static_cast<int>(std::lround(y0 + t1 * ddy)));
    from = start;
    return true;
}

void segment(Pixels& px, QPoint from, QPoint to, int width) {
    const long long span = std::max(std::llabs(static_cast<long long>(to.x()) - from.x()),
                                    std::llabs(static_cast<long long>(to.y()) - from.y()));
    if (span > 2LL * (px.width() + px.height()) && !clipLong(px, from, to))
        return;
    if (width <= 1)
        thinSegment(px, from, to);
    else
        wideSegment(px, from, to, width);
}

// The point where the ray from the centre through (x, y) meets the outline.
QPoint rayEnd(const EllipseShape& e, int x, int y) {
    const double dx = x - e.cx;
    const double dy = y - e.cy;
    const double a = e.a - 0.5;
    const double b = e.b - 0.5;
    if (a <= 0 || b <= 0 || (dx == 0 && dy == 0))
        return QPoint(static_cast<int>(std::floor(e.cx)), static_cast<int>(std::floor(e.cy)));
    const double t = a * b / std::sqrt(b * b * dx * dx + a * a * dy * dy);
    return QPoint(static_cast<int>(std::floor(e.cx + dx * t)),
                  static_cast<int>(std::floor(e.cy + dy * t)));
}

} // namespace

void TCanvas::LineTo(int x, int y) {
    Pixels px(image_, pen_.Color());
    if (px.valid())
        segment(px, penPos_, QPoint(x, y), pen_.Width());
    penPos_ = QPoint(x, y);
}

void TCanvas::FillRect(int x1, int y1, int x2, int y2) {
    if (brush_.Style() == TBrushStyle::bsClear)
        return;
    Pixels px(image_, brush_.Color());
    if (!px.valid())
        return;
    px.forEach(x1, y1, x2, y2, [](double, double) { return true; });
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    const EllipseShape e = shapeOf(x1, y1, x2, y2);
    const Sector whole;
    if (brush_.Style() == TBrushStyle::bsSolid) {
        Pixels fill(image_, brush_.Color());
        if (fill.valid())
            fillShape(fill, e, whole);
    }
    Pixels pen(image_, pen_.Color());
    if (pen.valid())
        drawOutline(pen, e, pen_.Width(), whole);
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    const EllipseShape e = shapeOf(x1, y1, x2, y2);
    const Sector sector = sectorOf(e, x3, y3, x4, y4);
    if (brush_.Style() == TBrushStyle::bsSolid) {
        Pixels fill(image_, brush_.Color());
        if (fill.valid())
            fillShape(fill, e, sector);
    }
    Pixels pen(image_, pen_.Color());
    if (!pen.valid())
        return;
    drawOutline(pen, e, pen_.Width(), sector);
    if (sector.sweep < 2 * kPi) {
        const QPoint centre(static_cast<int>(std::floor(e.cx)), static_cast<int>(std::floor(e.cy)));
        for (const QPoint end : {rayEnd(e, x3, y3), rayEnd(e, x4, y4)}) {
            segment(pen, centre, end, pen_.Width());
            if (pen_.Width() <= 1)
                pen.plot(end.x(), end.y());
        }
    }
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    const EllipseShape e = shapeOf(x1, y1, x2, y2);
    Pixels pen(image_, pen_.Color());
    if (pen.valid())
        drawOutline(pen, e, pen_.Width(), sectorOf(e, x3, y3, x4, y4));
}

void TCanvas::TextOut(int x, int y, const QString& text) {
    const QFont qfont = font_.ToQFont();
    const QFontMetrics metrics(qfont);
    const int width = metrics.horizontalAdvance(text);
    if (image_ && !image_->isNull()) {
        QPainter painter(image_);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        if (brush_.Style() == TBrushStyle::bsSolid)
            painter.fillRect(x, y, width, metrics.height(), ToQColor(brush_.Color()));
        painter.setFont(qfont);
        painter.setPen(ToQColor(font_.Color()));
        painter.drawText(x, y + metrics.ascent(), text);
    }
    penPos_ = QPoint(x + width, y);
}

int TCanvas::TextWidth(const QString& text) const {
    return QFontMetrics(font_.ToQFont()).horizontalAdvance(text);
}

int TCanvas::TextHeight(const QString& text) const {
    Q_UNUSED(text);
    return QFontMetrics(font_.ToQFont()).height();
}

} // namespace platform
