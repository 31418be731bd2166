#include "platform/Canvas.h"

#include "platform/BitBlt.h"
#include "platform/Bitmap.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <gtest/gtest.h>

namespace {

using platform::TBitmap;
using platform::TBrushStyle;
using platform::TCanvas;
using platform::TColor;

constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kGreen = 0x00FF00;

// A white picture to draw on.
struct Picture {
    explicit Picture(int w = 100, int h = 100) { bitmap.SetSize(w, h, platform::clWhite); }
    TCanvas& canvas() { return bitmap.Canvas(); }
    QRgb at(int x, int y) const { return bitmap.Image().pixel(x, y); }
    bool is(int x, int y, TColor color) const { return at(x, y) == platform::ColorToRGB(color); }
    // The smallest rectangle holding every pixel that is not white.
    QRect drawn() const {
        QRect box;
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                if (!is(x, y, platform::clWhite))
                    box |= QRect(x, y, 1, 1);
        return box;
    }
    TBitmap bitmap;
};

TEST(Canvas, LinesLeaveOutTheirEndPixel) {
    Picture p;
    p.canvas().Pen().SetColor(kRed);
    p.canvas().MoveTo(10, 10);
    p.canvas().LineTo(20, 10);
    EXPECT_TRUE(p.is(10, 10, kRed));
    EXPECT_TRUE(p.is(19, 10, kRed));
    EXPECT_FALSE(p.is(20, 10, kRed));
    EXPECT_EQ(p.canvas().PenPos(), QPoint(20, 10));
    // The next line starts where the last one ended, so a path has no gaps.
    p.canvas().LineTo(20, 15);
    EXPECT_TRUE(p.is(20, 10, kRed));
    EXPECT_FALSE(p.is(20, 15, kRed));
    EXPECT_EQ(p.drawn(), QRect(QPoint(10, 10), QPoint(20, 14)));
}

TEST(Canvas, DiagonalAndSteepLinesTouchEveryRow) {
    Picture p;
    p.canvas().Pen().SetColor(kRed);
    p.canvas().MoveTo(40, 137 - 40);
    p.canvas().LineTo(47, 130 - 40);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(p.is(40 + i, 97 - i, kRed)) << i;
    Picture steep;
    steep.canvas().Pen().SetColor(kRed);
    steep.canvas().MoveTo(10, 10);
    steep.canvas().LineTo(13, 30);
    for (int y = 10; y < 30; ++y) {
        int count = 0;
        for (int x = 0; x < 100; ++x)
            count += steep.is(x, y, kRed) ? 1 : 0;
        EXPECT_EQ(count, 1) << y;
    }
}

TEST(Canvas, AWidePenCoversItsWidthAcrossTheLine) {
    Picture p;
    p.canvas().Pen().SetColor(kRed);
    p.canvas().Pen().SetWidth(3);
    p.canvas().MoveTo(10, 50);
    p.canvas().LineTo(60, 50);
    for (int y : {49, 50, 51})
        EXPECT_TRUE(p.is(30, y, kRed)) << y;
    EXPECT_FALSE(p.is(30, 48, kRed));
    EXPECT_FALSE(p.is(30, 52, kRed));
    // Flat ends: nothing before the start or at the end.
    EXPECT_FALSE(p.is(9, 50, kRed));
    EXPECT_FALSE(p.is(60, 50, kRed));
}

TEST(Canvas, FillRectExcludesRightAndBottomEdges) {
    Picture p;
    p.canvas().Brush().SetColor(kBlue);
    p.canvas().FillRect(10, 20, 30, 25);
    EXPECT_EQ(p.drawn(), QRect(QPoint(10, 20), QPoint(29, 24)));
    // A clear brush fills nothing; giving it a colour makes it solid again.
    Picture q;
    q.canvas().Brush().SetStyle(TBrushStyle::bsClear);
    q.canvas().FillRect(0, 0, 100, 100);
    EXPECT_TRUE(q.drawn().isEmpty());
    q.canvas().Brush().SetColor(kBlue);
    EXPECT_EQ(q.canvas().Brush().Style(), TBrushStyle::bsSolid);
}

TEST(Canvas, EllipseFillsItsRectangleWithoutRightAndBottomEdges) {
    Picture p;
    p.canvas().Pen().SetColor(kRed);
    p.canvas().Brush().SetColor(kBlue);
    p.canvas().Ellipse(20, 30, 61, 51);
    EXPECT_EQ(p.drawn(), QRect(QPoint(20, 30), QPoint(60, 50)));
    EXPECT_TRUE(p.is(40, 40, kBlue));
    EXPECT_TRUE(p.is(20, 40, kRed)); // the outline on the left end
    EXPECT_TRUE(p.is(60, 40, kRed));
    EXPECT_TRUE(p.is(40, 30, kRed));
    EXPECT_TRUE(p.is(40, 50, kRed));
    EXPECT_FALSE(p.is(21, 31, kRed)); // corners of the rectangle stay outside
    // Reversed corners describe the same ellipse.
    Picture q;
    q.canvas().Pen().SetColor(kRed);
    q.canvas().Brush().SetColor(kBlue);
    q.canvas().Ellipse(61, 51, 20, 30);
    EXPECT_EQ(q.bitmap.Image(), p.bitmap.Image());
}

TEST(Canvas, AWideOutlineIsCentredOnTheCurve) {
    // Width 3 reaches one pixel outside the rectangle and two pixels in.
    Picture p;
    p.canvas().Pen().SetColor(kRed);
    p.canvas().Pen().SetWidth(3);
    p.canvas().Brush().SetColor(kBlue);
    p.canvas().Ellipse(30, 30, 71, 71);
    EXPECT_EQ(p.drawn(), QRect(QPoint(29, 29), QPoint(71, 71)));
    EXPECT_TRUE(p.is(29, 50, kRed));
    EXPECT_TRUE(p.is(31, 50, kRed));
    EXPECT_TRUE(p.is(32, 50, kBlue));
}

struct PieCase {
    QPoint start, end;
    bool upperRight, upperLeft, lowerLeft, lowerRight;
};

class PieSectors : public ::testing::TestWithParam<PieCase> {};

TEST_P(PieSectors, RunCounterclockwiseFromStartToEnd) {
    const PieCase& c = GetParam();
    Picture p;
    p.canvas().Pen().SetColor(kRed);
    p.canvas().Brush().SetColor(kBlue);
    p.canvas().Pie(0, 0, 100, 100, c.start.x(), c.start.y(), c.end.x(), c.end.y());
    EXPECT_EQ(p.is(75, 25, kBlue), c.upperRight);
    EXPECT_EQ(p.is(25, 25, kBlue), c.upperLeft);
    EXPECT_EQ(p.is(25, 75, kBlue), c.lowerLeft);
    EXPECT_EQ(p.is(75, 75, kBlue), c.lowerRight);
}

INSTANTIATE_TEST_SUITE_P(Rays, PieSectors,
                         ::testing::Values(
                             // From the ray to the right up to the ray to the top: one quadrant.
                             PieCase{{100, 50}, {50, 0}, true, false, false, false},
                             // The other way round: three quadrants.
                             PieCase{{50, 0}, {100, 50}, false, true, true, true},
                             // Only the direction of the points counts, not their distance.
                             PieCase{{51, 50}, {50, 49}, true, false, false, false},
                             // Coinciding points: the whole ellipse.
                             PieCase{{100, 50}, {100, 50}, true, true, true, true}));

TEST(Canvas, PieIsClosedByItsRadiiAndArcIsNot) {
    Picture pie(101, 101);
    pie.canvas().Pen().SetColor(kRed);
    pie.canvas().Brush().SetColor(kBlue);
    pie.canvas().Pie(0, 0, 101, 101, 100, 50, 50, 0);
    EXPECT_TRUE(pie.is(75, 50, kRed)); // along the radius to the right
    EXPECT_TRUE(pie.is(50, 25, kRed)); // along the radius to the top
    EXPECT_TRUE(pie.is(50, 50, kRed)); // the centre
    Picture arc(101, 101);
    arc.canvas().Pen().SetColor(kRed);
    arc.canvas().Brush().SetColor(kBlue);
    arc.canvas().Arc(0, 0, 101, 101, 100, 50, 50, 0);
    EXPECT_FALSE(arc.is(75, 50, kRed));
    EXPECT_FALSE(arc.is(75, 25, kBlue));
    EXPECT_TRUE(arc.is(100, 50, kRed) || arc.is(100, 49, kRed));
    EXPECT_TRUE(arc.is(50, 0, kRed) || arc.is(51, 0, kRed));
    EXPECT_FALSE(arc.is(0, 50, kRed)); // the left side is not part of that arc
}

TEST(Canvas, TextSitsInItsCellAndOverdrawingErasesIt) {
    Picture p(120, 40);
    TCanvas& c = p.canvas();
    c.Font().SetColor(platform::clBlack);
    c.Brush().SetStyle(TBrushStyle::bsClear);
    const QString text = QStringLiteral("12.5mV");
    const int w = c.TextWidth(text);
    const int h = c.TextHeight(text);
    EXPECT_GT(w, 20);
    EXPECT_EQ(h, c.TextHeight(QStringLiteral("S")));
    c.TextOut(10, 5, text);
    const QRect glyphs = p.drawn();
    ASSERT_FALSE(glyphs.isEmpty());
    EXPECT_TRUE(QRect(10, 5, w, h).contains(glyphs)) << glyphs.x() << "," << glyphs.y();
    EXPECT_EQ(c.PenPos(), QPoint(10 + w, 5));
    // Nothing is smoothed: every glyph pixel is the font colour.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            EXPECT_TRUE(p.is(x, y, platform::clWhite) || p.is(x, y, platform::clBlack));
    c.Font().SetColor(platform::clWhite);
    c.TextOut(10, 5, text);
    EXPECT_TRUE(p.drawn().isEmpty());
}

// Texts are shaped and rendered once and then only copied: what lands on the picture is
// still exactly what the toolkit draws there, also where the picture cuts the text.
TEST(Canvas, ATextDrawnAgainIsWhatTheToolkitDraws) {
    struct Font {
        int size;
        unsigned style;
    };
    for (const Font font : {Font{8, 0}, Font{8, platform::fsBold}, Font{14, platform::fsItalic},
                            Font{9, platform::fsUnderline}}) {
        Picture canvasPicture(90, 40);
        TCanvas& c = canvasPicture.canvas();
        c.Font().SetSize(font.size);
        c.Font().SetStyle(font.style);
        c.Font().SetColor(kRed);
        c.Brush().SetStyle(TBrushStyle::bsClear);
        QImage expected = canvasPicture.bitmap.Image();
        QPainter painter(&expected);
        painter.setFont(c.Font().ToQFont());
        painter.setPen(platform::ToQColor(kRed));
        const int ascent = QFontMetrics(c.Font().ToQFont()).ascent();
        for (const QPoint at : {QPoint(5, 5), QPoint(40, 20), QPoint(-7, -4), QPoint(70, 30)}) {
            for (const char* text : {"-3000", "jgqy%", "12.5mV"}) {
                c.TextOut(at.x(), at.y(), QString::fromLatin1(text));
                painter.drawText(at.x(), at.y() + ascent, QString::fromLatin1(text));
            }
        }
        painter.end();
        EXPECT_EQ(canvasPicture.bitmap.Image(), expected) << font.size << " " << font.style;
    }
}

// One canvas keeps what it has shaped for every font it has drawn with; going from font
// to font and back, each text is still drawn in the font the canvas holds at that moment.
TEST(Canvas, OneCanvasDrawsInEachOfItsFontsInTurn) {
    struct Font {
        int size;
        unsigned style;
    };
    // More faces than the canvas keeps, each one coming back after others.
    const Font fonts[] = {{8, 0},
                          {8, platform::fsBold},
                          {8, 0},
                          {8, platform::fsItalic},
                          {8, platform::fsBold | platform::fsItalic},
                          {10, 0},
                          {8, platform::fsBold},
                          {8, platform::fsUnderline},
                          {10, platform::fsBold},
                          {8, platform::fsItalic},
                          {8, 0}};
    Picture canvasPicture(90, 40);
    TCanvas& c = canvasPicture.canvas();
    c.Brush().SetStyle(TBrushStyle::bsClear);
    for (const Font font : fonts) {
        c.Font().SetSize(font.size);
        c.Font().SetStyle(font.style);
        QImage expected = canvasPicture.bitmap.Image();
        // Black text onto white, then white over it, so that every step starts afresh.
        for (const TColor color : {platform::clBlack, platform::clWhite}) {
            c.Font().SetColor(color);
            QPainter painter(&expected);
            painter.setFont(c.Font().ToQFont());
            painter.setPen(platform::ToQColor(color));
            const int ascent = QFontMetrics(c.Font().ToQFont()).ascent();
            for (const char* text : {"5000", "12.5mV", "1k5"}) {
                c.TextOut(4, 10, QString::fromLatin1(text));
                painter.drawText(4, 10 + ascent, QString::fromLatin1(text));
            }
            painter.end();
            EXPECT_EQ(canvasPicture.bitmap.Image(), expected)
                << font.size << " " << font.style << " " << color;
        }
    }
}

TEST(Canvas, ASolidBrushFillsTheTextCell) {
    Picture p(120, 40);
    TCanvas& c = p.canvas();
    c.Brush().SetColor(kGreen);
    c.Font().SetColor(platform::clBlack);
    c.TextOut(10, 5, QStringLiteral("Hi"));
    const QRect cell(10, 5, c.TextWidth(QStringLiteral("Hi")), c.TextHeight(QStringLiteral("Hi")));
    EXPECT_EQ(p.drawn(), cell);
    EXPECT_TRUE(p.is(cell.right(), cell.bottom(), kGreen));
}

TEST(Canvas, DrawingOnAnEmptyPictureDoesNothing) {
    TBitmap empty;
    TCanvas& c = empty.Canvas();
    c.MoveTo(0, 0);
    c.LineTo(10, 10);
    c.FillRect(0, 0, 10, 10);
    c.Ellipse(0, 0, 10, 10);
    c.Pie(0, 0, 10, 10, 10, 5, 5, 0);
    c.TextOut(0, 0, QStringLiteral("x"));
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(c.PenPos(), QPoint(0 + c.TextWidth(QStringLiteral("x")), 0));
}

TEST(Canvas, FiguresOffThePictureAreCutOff) {
    Picture p(20, 20);
    p.canvas().Pen().SetColor(kRed);
    p.canvas().Brush().SetColor(kBlue);
    p.canvas().Ellipse(-1000000, -1000000, 1000000, 1000000);
    p.canvas().MoveTo(-2000000000, 5);
    p.canvas().LineTo(2000000000, 5);
    p.canvas().FillRect(-5, -5, 3, 3);
    EXPECT_TRUE(p.is(10, 10, kBlue));
    EXPECT_TRUE(p.is(10, 5, kRed));
    EXPECT_TRUE(p.is(0, 0, kBlue));
}

TEST(Bitmap, ResizingKeepsTheTopLeftAndTheCanvasState) {
    TBitmap b;
    b.SetSize(10, 10, kRed);
    b.Canvas().Pen().SetColor(kGreen);
    b.Canvas().Font().SetSize(12);
    b.SetSize(20, 5, kBlue);
    EXPECT_EQ(b.Image().pixel(9, 4), platform::ColorToRGB(kRed));
    EXPECT_EQ(b.Image().pixel(15, 2), platform::ColorToRGB(kBlue));
    EXPECT_EQ(b.Canvas().Pen().Color(), kGreen);
    EXPECT_EQ(b.Canvas().Font().Size(), 12);
    b.SetSize(0, 5);
    EXPECT_TRUE(b.Empty());
}

TEST(BitBlt, RasterOperationsWorkBitwisePerPixel) {
    const QRgb a = 0xFF00FF0F, b = 0xFF0F0FF0;
    QImage source(4, 4, QImage::Format_RGB32);
    source.fill(a);
    struct Case {
        platform::TRasterOp op;
        QRgb expected;
    };
    for (const Case& c :
         {Case{platform::TRasterOp::SRCCOPY, a}, Case{platform::TRasterOp::NOTSRCCOPY, 0xFFFF00F0},
          Case{platform::TRasterOp::SRCAND, 0xFF000F00},
          Case{platform::TRasterOp::SRCPAINT, 0xFF0FFFFF}}) {
        QImage dest(4, 4, QImage::Format_RGB32);
        dest.fill(b);
        platform::BitBlt(dest, 1, 1, 2, 2, source, 0, 0, c.op);
        EXPECT_EQ(dest.pixel(1, 1), c.expected);
        EXPECT_EQ(dest.pixel(2, 2), c.expected);
        EXPECT_EQ(dest.pixel(0, 0), b);
        EXPECT_EQ(dest.pixel(3, 3), b);
    }
}

TEST(BitBlt, TheBlockIsCutToBothPictures) {
    QImage source(3, 3, QImage::Format_RGB32);
    source.fill(0xFF112233);
    source.setPixel(0, 0, 0xFFAAAAAA);
    QImage dest(5, 5, QImage::Format_RGB32);
    dest.fill(0xFF000000);
    // A block larger than the source at a negative position: only the overlap moves.
    platform::BitBlt(dest, -1, 3, 10, 10, source, 0, 0, platform::TRasterOp::SRCCOPY);
    EXPECT_EQ(dest.pixel(0, 3), 0xFF112233u); // source (1, 0)
    EXPECT_EQ(dest.pixel(1, 4), 0xFF112233u);
    EXPECT_EQ(dest.pixel(2, 3), 0xFF000000u); // beyond the source's width
    EXPECT_EQ(dest.pixel(0, 2), 0xFF000000u);
    platform::BitBlt(dest, 4, 0, 3, 3, source, 0, 0, platform::TRasterOp::SRCCOPY);
    EXPECT_EQ(dest.pixel(4, 0), 0xFFAAAAAAu);
}

} // namespace
