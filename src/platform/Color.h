#pragma once

#include <QColor>
#include <cstdint>

namespace platform {

// A colour as the program stores it: 0x00BBGGRR (red in the low byte), or 0xFF0000nn
// for the desktop's system colour number nn.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x00000000;
inline constexpr TColor clWhite = 0x00FFFFFF;
inline constexpr TColor clRed = 0x000000FF;
inline constexpr TColor clYellow = 0x0000FFFF;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clBtnShadow = 0xFF000010;
inline constexpr TColor clBtnHighlight = 0xFF000014;
inline constexpr TColor cl3DLight = 0xFF000016;

// The red-green-blue value a colour stands for. System colours come from a fixed
// classic desktop palette rather than the running desktop's theme, so a dial looks the
// same everywhere; an unknown system colour number reads as black.
QRgb ColorToRGB(TColor color);
QColor ToQColor(TColor color);
TColor RGBToColor(int red, int green, int blue);

} // namespace platform
