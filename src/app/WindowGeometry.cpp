/*
 * Geometry for placing windows: conversion to WinRect, which is one past the last pixel, and
 * position rules for dragging, start-up and message boxes. The arithmetic is pure and works on
 * values passed in. centreOver is the only function here that moves a widget; it reads both
 * widgets' geometry directly.
 */
#include "WindowGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <climits>

namespace {

// The same gap is kept on all four sides.
constexpr int kGap = 4;

// The edges move together, so the size is unchanged.
void offset(WinRect& r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

// The sums below run in 64 bits: positions come from a hand-editable file and the
// window system, and an overflow must not decide where a window goes.
int centredIn(long long start, long long outer, long long inner) {
    // For example start 0, outer 1920 and inner 800 give 560; outer 800 and inner 1001 give 0 +
    // (-201)/2 = -100.
    return int(start + (outer - inner) / 2);
}

int keepFarEdgeInRange(long long origin, int extent) {
    // The upper bound leaves room for the extent, so origin plus extent still fits an int. A
    // negative extent counts as 0.
    return int(std::clamp<long long>(origin, INT_MIN, (long long)INT_MAX - std::max(extent, 0)));
}

} // namespace

WinRect toWinRect(const QRect& r) {
    // left plus width is used because QRect::right() is the last pixel, one short of WinRect's
    // right.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

WinRect primaryMonitorRect() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? toWinRect(screen->geometry()) : WinRect{};
}

WinRect clampToDesktop(WinRect r, const WinRect& d) {
    // For example, with the desktop starting at 0, a left edge of -10 moves by 14, to 4.
    if (r.left - kGap < d.left)
        offset(r, d.left - r.left + kGap, 0);
    if (r.top - kGap < d.top)
        offset(r, 0, d.top - r.top + kGap);
    if (r.right + kGap > d.right)
        offset(r, -(r.right + kGap - d.right), 0);
    if (r.bottom + kGap > d.bottom)
        offset(r, 0, -(r.bottom + kGap - d.bottom));
    return r;
}

QPoint startPosition(int rememberedX, int rememberedY, QSize size, QSize mainSize,
                     const WinRect& primary) {
    // Either coordinate at -1 centres the window; the other remembered coordinate is then ignored.
    if (rememberedX == -1 || rememberedY == -1) {
        return {centredIn(primary.left, primary.right - primary.left, size.width()),
                centredIn(primary.top, primary.bottom - primary.top, size.height())};
    }
    // For example remembered x 100, main width 1000 and width 400 give 100 + 300 = 400.
    const long long x = rememberedX + ((long long)mainSize.width() - size.width()) / 2;
    const long long y = rememberedY + ((long long)mainSize.height() - size.height()) / 2;
    return {keepFarEdgeInRange(x, size.width()), keepFarEdgeInRange(y, size.height())};
}

QPoint centreInWorkArea(const WinRect& window, QSize box, const WinRect& work) {
    const long long w = box.width();
    const long long h = box.height();
    long long x = window.left + ((long long)window.right - window.left - w) / 2;
    long long y = window.top + ((long long)window.bottom - window.top - h) / 2;
    // min is applied before max, so the left edge wins. With a work area from 0 to 1920 and a box
    // 2000 wide, min gives -80 and max gives 0.
    x = std::max<long long>(std::min<long long>(x, work.right - w), work.left);
    y = std::max<long long>(std::min<long long>(y, work.bottom - h), work.top);
    return {int(x), int(y)};
}

void centreOver(QWidget& window, const QWidget& over) {
    const QRect frame = over.frameGeometry();
    // The unshown window is given the other window's frame margins. For example, a frame of
    // 816x639 over a size of 800x600 adds 16x39.
    const QSize own = window.size() + (frame.size() - over.size());
    window.move(frame.left() + (frame.width() - own.width()) / 2,
                frame.top() + (frame.height() - own.height()) / 2);
}
