#pragma once

#include "Color.h"

#include <QFont>
#include <QString>

namespace platform {

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// A font as a canvas holds it: a face name, a size in points at 96 dpi, a style and a
// colour. Shapes and texts on a canvas are never smoothed, so the font renders without
// antialiasing: text overdrawn in another colour covers exactly the same pixels.
class TFont {
public:
    // The UI face at 8 pt in the window-text colour.
    TFont();

    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    // Points at 96 dpi; the pixel height is Size * 96 / 72, rounded (8 pt is 11 px).
    int Size() const { return size_; }
    void SetSize(int points) { size_ = points; }
    unsigned Style() const { return style_; }
    void SetStyle(unsigned style) { style_ = style; }
    TColor Color() const { return color_; }
    void SetColor(TColor color) { color_ = color; }

    // Copies every attribute of another font.
    void Assign(const TFont& other) { *this = other; }

    int PixelSize() const;
    QFont ToQFont() const;

    friend bool operator==(const TFont&, const TFont&) = default;

private:
    QString name_;
    int size_ = 8;
    unsigned style_ = 0;
    TColor color_ = clWindowText;
};

} // namespace platform
