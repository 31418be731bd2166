#pragma once

#include "Color.h"
#include "Font.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <memory>

namespace platform {

class TPen {
public:
    TColor Color() const { return color_; }
    void SetColor(TColor color) { color_ = color; }
    // Pixels; 0 and 1 both draw one pixel wide.
    int Width() const { return width_; }
    void SetWidth(int width) { width_ = width; }

private:
    TColor color_ = clBlack;
    int width_ = 1;
};

enum class TBrushStyle { bsSolid, bsClear };

class TBrush {
public:
    TColor Color() const { return color_; }
    // A colour is something to fill with: a clear brush becomes solid.
    void SetColor(TColor color) {
        color_ = color;
        style_ = TBrushStyle::bsSolid;
    }
    TBrushStyle Style() const { return style_; }
    void SetStyle(TBrushStyle style) { style_ = style; }

private:
    TColor color_ = clWhite;
    TBrushStyle style_ = TBrushStyle::bsSolid;
};

// Drawing on a picture the way the program's drawing code expects it, with state kept
// between calls (pen, brush, font, pen position). Rectangles are given by two corners
// and exclude their right and bottom edges; a line leaves out its end pixel. Nothing is
// smoothed, so a figure or a text drawn again in another colour covers exactly the
// pixels it covered before. Drawing on a null picture does nothing.
class TCanvas {
public:
    explicit TCanvas(QImage* image = nullptr);

    void SetImage(QImage* image) { image_ = image; }
    QImage* Image() const { return image_; }

    TPen& Pen() { return pen_; }
    TBrush& Brush() { return brush_; }
    TFont& Font() { return font_; }
    const TPen& Pen() const { return pen_; }
    const TBrush& Brush() const { return brush_; }
    const TFont& Font() const { return font_; }
    QPoint PenPos() const { return penPos_; }

    void MoveTo(int x, int y) { penPos_ = QPoint(x, y); }
    // A line with the pen from the pen position to (x, y), which becomes the pen position.
    void LineTo(int x, int y);
    // The rectangle (x1, y1)..(x2, y2) filled with the brush, no outline; a clear brush
    // fills nothing.
    void FillRect(int x1, int y1, int x2, int y2);
    // The ellipse inscribed in the rectangle, outlined with the pen (a wide pen is centred
    // on the curve) and filled with the brush.
    void Ellipse(int x1, int y1, int x2, int y2);
    // The sector of the inscribed ellipse from the ray through (x3, y3) counterclockwise,
    // as seen on the screen, to the ray through (x4, y4), closed by its two radii;
    // outlined and filled as an ellipse. Coinciding rays give the whole ellipse.
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    // The curve of the same sector, with the pen only.
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    // The text with the top-left corner of its cell at (x, y), in the font and its colour.
    // A solid brush first fills the whole cell; a clear brush leaves the cell as it is.
    // Moves the pen position to the cell's top-right corner.
    void TextOut(int x, int y, const QString& text);
    int TextWidth(const QString& text) const;
    int TextHeight(const QString& text) const;

    // Texts are shaped and rendered once per font and kept, since a dial draws the same
    // labels at every redraw.
    class TextCache;

private:
    QImage* image_;
    TPen pen_;
    TBrush brush_;
    TFont font_;
    QPoint penPos_;
    // Shared by copies of the canvas: what it holds depends on nothing but font and text.
    std::shared_ptr<TextCache> texts_;
};

} // namespace platform
