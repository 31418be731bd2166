#include "WindowGeometry.h"

namespace {

constexpr int kGap = 4;

void offset(WinRect& r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

} // namespace

WinRect clampToDesktop(WinRect r, const WinRect& d) {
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
