#include "Color.h"

#include <array>

namespace platform {

namespace {

// The classic desktop scheme, by system colour number (scroll bar 0 .. menu bar 30).
constexpr std::array<QRgb, 31> kSystemColors = {
    0xD4D0C8, // 0 scroll bar
    0x3A6EA5, // 1 desktop
    0x0A246A, // 2 active caption
    0x808080, // 3 inactive caption
    0xD4D0C8, // 4 menu
    0xFFFFFF, // 5 window
    0x000000, // 6 window frame
    0x000000, // 7 menu text
    0x000000, // 8 window text
    0xFFFFFF, // 9 caption text
    0xD4D0C8, // 10 active border
    0xD4D0C8, // 11 inactive border
    0x808080, // 12 application work space
    0x0A246A, // 13 highlight
    0xFFFFFF, // 14 highlight text
    0xD4D0C8, // 15 button face
    0x808080, // 16 button shadow
    0x808080, // 17 grey text
    0x000000, // 18 button text
    0xD4D0C8, // 19 inactive caption text
    0xFFFFFF, // 20 button highlight
    0x404040, // 21 3-D dark shadow
    0xD4D0C8, // 22 3-D light
    0x000000, // 23 tool-tip text
    0xFFFFE1, // 24 tool-tip background
    0xB5B5B5, // 25 (unused number)
    0x000080, // 26 hot-tracked item
    0xA6CAF0, // 27 active caption gradient
    0xC0C0C0, // 28 inactive caption gradient
    0x0A246A, // 29 menu highlight
    0xD4D0C8, // 30 menu bar
};

} // namespace

QRgb ColorToRGB(TColor color) {
    if ((color >> 24) == 0xFF) {
        const TColor index = color & 0x00FFFFFF;
        return index < kSystemColors.size() ? (0xFF000000u | kSystemColors[index]) : qRgb(0, 0, 0);
    }
    return qRgb(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

QColor ToQColor(TColor color) {
    return QColor::fromRgb(ColorToRGB(color));
}

TColor RGBToColor(int red, int green, int blue) {
    return TColor(red & 0xFF) | (TColor(green & 0xFF) << 8) | (TColor(blue & 0xFF) << 16);
}

} // namespace platform
