/*
 * Turns the canvas font's point size into pixels and builds the matching QFont, with antialiasing
 * and kerning off.
 */
#include "Font.h"

#include "Fonts.h"

#include <cstdlib>

namespace platform {

TFont::TFont() : name_(uiFontFamily()) {}

int TFont::PixelSize() const {
    // MulDiv rounding: halves away from zero.
    const long long scaled = static_cast<long long>(size_) * 96;
    // Adding 36, half of 72, rounds: 8 pt gives (768 + 36) / 72 = 11; negative sizes use their
    // magnitude, and the result is at least 1.
    const long long px = (std::llabs(scaled) + 36) / 72;
    return static_cast<int>(px < 1 ? 1 : px);
}

QFont TFont::ToQFont() const {
    QFont font(name_);
    font.setPixelSize(PixelSize());
    font.setBold((style_ & fsBold) != 0);
    font.setItalic((style_ & fsItalic) != 0);
    font.setUnderline((style_ & fsUnderline) != 0);
    font.setStrikeOut((style_ & fsStrikeOut) != 0);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setKerning(false);
    return font;
}

} // namespace platform
