/*
 * Checks the platform layer's colour and font conversions. A colour value turns into Qt's RGB with
 * red taken from its low byte. A system colour given by number turns into a fixed shade, and a
 * number the desktop lacks turns into black. A font turns its point size into a pixel size and
 * carries bold and no antialiasing into its QFont.
 */
#include "platform/Color.h"

#include "platform/Font.h"

#include <gtest/gtest.h>

namespace {

TEST(Color, RedIsInTheLowByte) {
    // F0CAA6 is red 166, green 202, blue 240.
    EXPECT_EQ(platform::ColorToRGB(0xF0CAA6), qRgb(166, 202, 240));
    EXPECT_EQ(platform::ColorToRGB(platform::clRed), qRgb(255, 0, 0));
    EXPECT_EQ(platform::ColorToRGB(platform::clYellow), qRgb(255, 255, 0));
    EXPECT_EQ(platform::RGBToColor(166, 202, 240), 0xF0CAA6u);
}

TEST(Color, SystemColoursByNumber) {
    EXPECT_EQ(platform::ColorToRGB(platform::clBtnShadow), qRgb(128, 128, 128));
    EXPECT_EQ(platform::ColorToRGB(platform::clBtnHighlight), qRgb(255, 255, 255));
    EXPECT_EQ(platform::ColorToRGB(platform::clWindowText), qRgb(0, 0, 0));
    // Face and shadow differ, so a sunken frame shows.
    EXPECT_NE(platform::ColorToRGB(platform::clBtnFace),
              platform::ColorToRGB(platform::clBtnShadow));
    // A number the desktop does not have reads as black.
    EXPECT_EQ(platform::ColorToRGB(0xFF0000FF), qRgb(0, 0, 0));
}

TEST(Font, PointsBecomePixelsAt96Dpi) {
    platform::TFont font;
    EXPECT_EQ(font.Size(), 8);
    // 8 points at 96 dpi is 8 × 96 / 72 = 10.67 pixels, rounded to 11; 10 points give 13.33, so
    // 13.
    EXPECT_EQ(font.PixelSize(), 11);
    font.SetSize(10);
    EXPECT_EQ(font.PixelSize(), 13);
    font.SetStyle(platform::fsBold);
    const QFont q = font.ToQFont();
    EXPECT_TRUE(q.bold());
    EXPECT_EQ(q.pixelSize(), 13);
    EXPECT_EQ(q.styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
}

} // namespace
