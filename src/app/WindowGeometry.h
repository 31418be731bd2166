#pragma once

// Rectangles as the window system reports a window being dragged: right and bottom
// are one past the last pixel.
struct WinRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    friend bool operator==(const WinRect&, const WinRect&) = default;
};

// Keeps a dragged window 4 pixels inside the desktop (the bounding rectangle of all
// monitors). The rectangle is only moved, never resized; the left and top tests come
// first, so a window larger than the desktop ends with its right and bottom edges
// 4 pixels inside.
WinRect clampToDesktop(WinRect drag, const WinRect& desktop);
