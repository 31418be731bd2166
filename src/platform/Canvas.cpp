#include "Canvas.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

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
// A sweep up to half a turn is what lies on the inner side of both rays; a wider one is
// what does not lie strictly on the outer side of both.
struct Sector {
    double sx = 0, sy = 0, ex = 0, ey = 0; // ray directions, y pointing up
    double sweep = 2 * kPi;

    static double cross(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }

    bool whole() const { return sweep >= 2 * kPi; }
    bool narrow() const { return sweep <= kPi; }
    // For a narrow sweep, the point lies on the inner side of the start and of the end
    // ray; for a wide one, strictly on the outer side of the end and of the start ray.
    bool firstSide(double dx, double dyUp) const {
        return narrow() ? cross(sx, sy, dx, dyUp) >= 0 : cross(ex, ey, dx, dyUp) > 0;
    }
    bool secondSide(double dx, double dyUp) const {
        return narrow() ? cross(dx, dyUp, ex, ey) >= 0 : cross(dx, dyUp, sx, sy) > 0;
    }
    // Where, on the row dyUp, each side's ray crosses: the offset from the centre.
    double firstEdge(double dyUp) const { return narrow() ? sx * dyUp / sy : ex * dyUp / ey; }
    double secondEdge(double dyUp) const { return narrow() ? dyUp * ex / ey : dyUp * sx / sy; }
    bool contains(double dx, double dyUp) const {
        if (whole())
            return true;
        const bool both = firstSide(dx, dyUp) && secondSide(dx, dyUp);
        return narrow() ? both : !both;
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

// The columns [lo, hi) of one row.
struct Run {
    long long lo = 0, hi = 0;
    bool empty() const { return hi <= lo; }
};

Run intersect(Run a, Run b) {
    return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)};
}

// The column nearest to where a pixel centre at x (a real coordinate) would lie, as a
// starting point for a search; the middle of [lo, hi) when x is no number.
long long nearColumn(double x, long long lo, long long hi) {
    if (x >= static_cast<double>(lo) && x < static_cast<double>(hi))
        return static_cast<long long>(std::floor(x));
    if (x >= static_cast<double>(hi))
        return hi - 1;
    return x < static_cast<double>(lo) ? lo : lo + (hi - lo) / 2;
}

// Where a test of a pixel centre holds within the columns [lo, hi), for a test that is
// monotone along the row (it holds on a leading or a trailing part, on all or on none).
// Every shape below is cut out of rows by such tests: each is a comparison of a product
// of the column's offset with a fixed number, and rounding keeps it monotone, so the
// boundary found by searching is exactly where testing every pixel would put it. The
// search starts at `near`, where the boundary would lie without rounding, and widens
// its steps from there.
template <class Test> Run monotoneRun(long long lo, long long hi, double near, Test holds) {
    if (hi <= lo)
        return {lo, lo};
    const long long start = nearColumn(near, lo, hi);
    // Mostly the test changes right there.
    const bool here = holds(start);
    if (start + 1 < hi && holds(start + 1) != here)
        return here ? Run{lo, start + 1} : Run{start + 1, hi};
    if (start > lo && holds(start - 1) != here)
        return here ? Run{start, hi} : Run{lo, start};
    const bool first = holds(lo);
    if (first == holds(hi - 1))
        return first ? Run{lo, hi} : Run{lo, lo};
    long long a = lo, b = hi - 1; // holds(a) == first, holds(b) != first
    if (here == first) {
        a = start;
        for (long long step = 1; a + step < b; step *= 2) {
            if (holds(a + step) != first) {
                b = a + step;
                break;
            }
            a += step;
        }
    } else {
        b = start;
        for (long long step = 1; b - step > a; step *= 2) {
            if (holds(b - step) == first) {
                a = b - step;
                break;
            }
            b -= step;
        }
    }
    while (b - a > 1) {
        const long long mid = a + (b - a) / 2;
        (holds(mid) == first ? a : b) = mid;
    }
    return first ? Run{lo, b} : Run{b, hi};
}

// The pixels of one row whose centres lie inside the ellipse grown by `grow`. Along a
// row the test grows with the distance from the centre column, so it holds on one run.
Run ellipseRun(const EllipseShape& e, double grow, int y, long long lo, long long hi) {
    const double cy = y + 0.5;
    auto inside = [&](long long x) {
        return e.inside(static_cast<double>(x) + 0.5, cy, grow);
    };
    const double ga = e.a + grow, gb = e.b + grow;
    const double ratio = (cy - e.cy) / gb;
    const double half = ga * std::sqrt(std::max(0.0, 1 - ratio * ratio));
    // Columns left of `split` have their centres left of the ellipse's centre.
    const long long split =
        std::clamp<long long>(static_cast<long long>(std::ceil(e.cx - 0.5)), lo, std::max(lo, hi));
    const Run left = monotoneRun(lo, split, e.cx - half - 0.5, inside);
    const Run right = monotoneRun(split, hi, e.cx + half + 0.5, inside);
    if (left.empty())
        return right;
    return right.empty() ? left : Run{left.lo, right.hi};
}

// The pixels of one row inside the sector: one run for a sweep up to half a turn, the
// row less one run for a wider one.
int sectorRuns(const Sector& s, const EllipseShape& e, int y, Run row, Run out[2]) {
    if (s.whole()) {
        out[0] = row;
        return 1;
    }
    const double dyUp = e.cy - (y + 0.5);
    auto offset = [&](long long x) {
        return static_cast<double>(x) + 0.5 - e.cx;
    };
    const Run both =
        intersect(monotoneRun(row.lo, row.hi, e.cx + s.firstEdge(dyUp),
                              [&](long long x) { return s.firstSide(offset(x), dyUp); }),
                  monotoneRun(row.lo, row.hi, e.cx + s.secondEdge(dyUp),
                              [&](long long x) { return s.secondSide(offset(x), dyUp); }));
    if (s.narrow()) {
        out[0] = both;
        return 1;
    }
    if (both.empty()) {
        out[0] = row;
        return 1;
    }
    out[0] = {row.lo, both.lo};
    out[1] = {both.hi, row.hi};
    return 2;
}

class Pixels {
public:
    Pixels(QImage* image, TColor color) : rgb_(ColorToRGB(color)) {
        if (image && !image->isNull()) {
            bits_ = reinterpret_cast<QRgb*>(image->bits());
            stride_ = image->bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
            width_ = image->width();
            height_ = image->height();
        }
    }

    bool valid() const { return bits_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The columns of the picture.
    Run columns() const { return {0, width_}; }

    void plot(int x, int y) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return;
        bits_[y * stride_ + x] = rgb_;
    }

    // Sets the pixels of a run of one row, as far as they lie on the picture.
    void fill(int y, Run run) {
        if (y < 0 || y >= height_)
            return;
        run = intersect(run, columns());
        if (run.empty())
            return;
        QRgb* line = bits_ + y * stride_;
        std::fill(line + run.lo, line + run.hi, rgb_);
    }

    // Sets the pixels of both runs where they overlap.
    void fillBoth(int y, Run a, const Run* b, int bCount) {
        for (int i = 0; i < bCount; ++i)
            fill(y, intersect(a, b[i]));
    }

private:
    QRgb* bits_ = nullptr;
    qsizetype stride_ = 0;
    int width_ = 0, height_ = 0;
    QRgb rgb_;
};

// The rows of the picture that the ellipse grown by `grow` may reach.
void rowsOf(const Pixels& px, const EllipseShape& e, double grow, int& top, int& bottom) {
    top = static_cast<int>(std::clamp<double>(std::floor(e.cy - e.b - grow) - 1, 0, px.height()));
    bottom = static_cast<int>(std::clamp<double>(std::ceil(e.cy + e.b + grow) + 1, 0, px.height()));
}

// A pen of width w covers the centres between the curve shrunk by w/2 (excluded) and
// grown by w/2 (included); the curve itself lies half a pixel inside the filled area.
void drawOutline(Pixels& px, const EllipseShape& e, int penWidth, const Sector& sector) {
    const double half = std::max(penWidth, 1) / 2.0;
    const double outer = -0.5 + half;
    const double inner = -0.5 - half;
    int top, bottom;
    rowsOf(px, e, outer, top, bottom);
    Run sectorPart[2];
    for (int y = top; y < bottom; ++y) {
        const Run out = ellipseRun(e, outer, y, 0, px.width());
        if (out.empty())
            continue;
        const Run in = intersect(ellipseRun(e, inner, y, 0, px.width()), out);
        const int n = sectorRuns(sector, e, y, out, sectorPart);
        if (in.empty()) {
            px.fillBoth(y, out, sectorPart, n);
        } else {
            px.fillBoth(y, {out.lo, in.lo}, sectorPart, n);
            px.fillBoth(y, {in.hi, out.hi}, sectorPart, n);
        }
    }
}

void fillShape(Pixels& px, const EllipseShape& e, const Sector& sector) {
    int top, bottom;
    rowsOf(px, e, 0, top, bottom);
    Run sectorPart[2];
    for (int y = top; y < bottom; ++y) {
        const Run inside = ellipseRun(e, 0, y, 0, px.width());
        if (!inside.empty())
            px.fillBoth(y, inside, sectorPart, sectorRuns(sector, e, y, inside, sectorPart));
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
    const Run columns = intersect({x1, x2}, px.columns());
    const int top = static_cast<int>(std::max<long long>(y1, 0));
    const int bottom = static_cast<int>(std::min<long long>(y2, px.height()));
    for (int y = top; y < bottom; ++y) {
        const double ry = y + 0.5 - ay;
        auto along = [&](long long x) {
            return (static_cast<double>(x) + 0.5 - ax) * ux + ry * uy;
        };
        auto across = [&](long long x) {
            return (static_cast<double>(x) + 0.5 - ax) * -uy + ry * ux;
        };
        // Where each of the four edges crosses this row.
        const double start = ax - ry * uy / ux, end = ax + (length - ry * uy) / ux;
        const double left = ax + (half + ry * ux) / uy, right = ax + (ry * ux - half) / uy;
        Run run =
            monotoneRun(columns.lo, columns.hi, start, [&](long long x) { return along(x) >= 0; });
        run = intersect(run, monotoneRun(columns.lo, columns.hi, end,
                                         [&](long long x) { return along(x) < length; }));
        run = intersect(run, monotoneRun(columns.lo, columns.hi, left,
                                         [&](long long x) { return across(x) > -half; }));
        run = intersect(run, monotoneRun(columns.lo, columns.hi, right,
                                         [&](long long x) { return across(x) <= half; }));
        px.fill(y, run);
    }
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

// ---- Texts ----

// A text as one font draws it: its cell, measured once, and the pixels its glyphs cover,
// rendered once, as runs of a row relative to the cell's top-left corner. A text whose
// glyphs were not all covered whole (or that reached past the margin rendered around
// it), or that is underlined or struck out, keeps no pixels and is drawn by the toolkit
// each time.
struct ShapedText {
    struct Ink {
        int dy, dx, length;
    };
    int width = 0;
    bool exact = false;
    std::vector<Ink> ink;
};

class TCanvas::TextCache {
public:
    struct Face {
        QString name;
        int size;
        unsigned style;
        QFont font;
        QFontMetrics metrics;
        QHash<QString, ShapedText> texts;
    };

    // The face of a font, whatever its colour.
    Face& faceOf(const TFont& font) {
        for (auto it = faces_.begin(); it != faces_.end(); ++it) {
            if (it->name == font.Name() && it->size == font.Size() && it->style == font.Style()) {
                if (it != faces_.begin())
                    std::rotate(faces_.begin(), it, it + 1);
                return faces_.front();
            }
        }
        // A canvas uses a few fonts at most; one that changes its font all the time keeps
        // only the latest ones.
        if (faces_.size() >= kFaces)
            faces_.pop_back();
        const QFont qfont = font.ToQFont();
        faces_.insert(faces_.begin(),
                      Face{font.Name(), font.Size(), font.Style(), qfont, QFontMetrics(qfont), {}});
        return faces_.front();
    }

    const ShapedText& shaped(Face& face, const QString& text) {
        const auto found = face.texts.constFind(text);
        if (found != face.texts.constEnd())
            return *found;
        // Value texts change with every reading; the labels stay. Starting afresh now and
        // then keeps the cache small.
        if (face.texts.size() >= kTexts)
            face.texts.clear();
        return *face.texts.insert(text, shape(face, text));
    }

private:
    static constexpr std::size_t kFaces = 4;
    static constexpr qsizetype kTexts = 256;

    static ShapedText shape(const Face& face, const QString& text) {
        ShapedText s;
        s.width = face.metrics.horizontalAdvance(text);
        // Underlines and strike-outs are lines that the toolkit cuts at the picture's
        // edge a pixel differently from the glyphs; such texts are always drawn afresh.
        if ((face.style & (fsUnderline | fsStrikeOut)) != 0)
            return s;
        // White glyphs on black, drawn the way TextOut draws them, with room around the
        // cell for glyphs that reach out of it.
        const int margin = face.metrics.height() + 2;
        const int w = std::max(s.width, 0) + 2 * margin;
        const int h = face.metrics.height() + 2 * margin;
        QImage picture(w, h, QImage::Format_RGB32);
        if (picture.isNull())
            return s;
        picture.fill(0xFF000000);
        {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setRenderHint(QPainter::TextAntialiasing, false);
            painter.setFont(face.font);
            painter.setPen(QColor(Qt::white));
            painter.drawText(margin, margin + face.metrics.ascent(), text);
        }
        for (int y = 0; y < h; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = 0; x < w;) {
                if (line[x] == 0xFF000000) {
                    ++x;
                    continue;
                }
                if (line[x] != 0xFFFFFFFF || x == 0 || y == 0 || y == h - 1)
                    return s;
                const int start = x;
                while (x < w && line[x] == 0xFFFFFFFF)
                    ++x;
                if (x == w || (x < w && line[x] != 0xFF000000))
                    return s;
                s.ink.push_back({y - margin, start - margin, x - start});
            }
        }
        s.exact = true;
        return s;
    }

    std::vector<Face> faces_;
};

TCanvas::TCanvas(QImage* image) : image_(image), texts_(std::make_shared<TextCache>()) {}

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
    const int top = std::max(y1, 0);
    const int bottom = std::min(y2, px.height());
    for (int y = top; y < bottom; ++y)
        px.fill(y, {x1, x2});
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
    TextCache::Face& face = texts_->faceOf(font_);
    const ShapedText& shaped = texts_->shaped(face, text);
    if (image_ && !image_->isNull()) {
        if (brush_.Style() == TBrushStyle::bsSolid) {
            Pixels cell(image_, brush_.Color());
            const int bottom = std::min(y + face.metrics.height(), cell.height());
            for (int row = std::max(y, 0); row < bottom; ++row)
                cell.fill(row, {x, static_cast<long long>(x) + shaped.width});
        }
        if (shaped.exact) {
            Pixels glyphs(image_, font_.Color());
            for (const ShapedText::Ink& run : shaped.ink)
                glyphs.fill(y + run.dy, {static_cast<long long>(x) + run.dx,
                                         static_cast<long long>(x) + run.dx + run.length});
        } else {
            QPainter painter(image_);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setRenderHint(QPainter::TextAntialiasing, false);
            painter.setFont(face.font);
            painter.setPen(ToQColor(font_.Color()));
            painter.drawText(x, y + face.metrics.ascent(), text);
        }
    }
    penPos_ = QPoint(x + shaped.width, y);
}

int TCanvas::TextWidth(const QString& text) const {
    return texts_->shaped(texts_->faceOf(font_), text).width;
}

int TCanvas::TextHeight(const QString& text) const {
    Q_UNUSED(text);
    return texts_->faceOf(font_).metrics.height();
}

} // namespace platform
