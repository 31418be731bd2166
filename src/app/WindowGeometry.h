#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Rectangles as the window system reports a window being dragged: right and bottom
// are one past the last pixel.
struct WinRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    friend bool operator==(const WinRect&, const WinRect&) = default;
};

WinRect toWinRect(const QRect& r);

// The primary monitor's full rectangle (empty when the window system reports none).
// The one function here that asks the window system.
WinRect primaryMonitorRect();

// Keeps a dragged window 4 pixels inside the desktop (the bounding rectangle of all
// monitors). The rectangle is only moved, never resized; the left and top tests come
// first, so a window larger than the desktop ends with its right and bottom edges
// 4 pixels inside.
WinRect clampToDesktop(WinRect drag, const WinRect& desktop);

// Where a window of `size` opens at start-up. A remembered position of -1 in either
// coordinate centres it on the primary monitor (its full size, not the work area).
// Otherwise it is centred in the rectangle of `mainSize` that the main window will
// occupy at the remembered position, which for the main window itself is that position.
// A remembered position is not tested against the monitors present; it is only kept
// from running the window's far edge past the integer range. Halving truncates toward
// zero.
QPoint startPosition(int rememberedX, int rememberedY, QSize size, QSize mainSize,
                     const WinRect& primaryMonitor);

// Where a message box of `box` size goes: centred over `window`, then pulled inside
// `workArea`. A box larger than the work area has its left and top edges on the work
// area's. Halving truncates toward zero.
QPoint centreInWorkArea(const WinRect& window, QSize box, const WinRect& workArea);

// Places a companion window over the centre of another, frame on frame. A window not yet
// shown has no frame of its own; it is taken to get one like the other window's.
void centreOver(QWidget& window, const QWidget& over);
