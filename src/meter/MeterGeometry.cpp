/*
 * Pure functions that turn a dial's size, scale and angles into pixel positions, sharing no state.
 * Radius gives the distance from the centre to the ellipse at an angle, and XinEllipse and
 * YinEllipse split it into screen offsets. AngleOf and LogAngleOf map a value onto the sweep.
 * OptimizeSizes derives the frame width, centre and both ellipses from the control's size, using
 * OptimalHalfHeight to pick the tallest ellipse whose scale ends still fit above the value text.
 */
#include "MeterGeometry.h"

#include "platform/Rounding.h"

#include <cmath>
#include <cstdint>

namespace meter {

namespace {

long double radians(float theta) {
    return 3.14159265358979323846264338327950288L * static_cast<long double>(theta) / 180.0L;
}

} // namespace

// Uses the polar form of an ellipse, r = w·h / sqrt(h²·sin² + w²·cos²). With half axes (80, 60):
// at 0 (down) the radius is 4800/80 = 60, and at 90 (left) it is 4800/60 = 80.
float Radius(float Theta, const QPoint& HalfAxes) {
    const std::int64_t w = HalfAxes.x();
    const std::int64_t h = HalfAxes.y();
    const long double rad = radians(Theta);
    const float C = static_cast<float>(std::cos(rad));
    const float S = static_cast<float>(std::sin(rad));
    // The sine and cosine are taken first, but the result is discarded when the ellipse is
    // degenerate.
    if (w <= 0 || h <= 0)
        return 0.0f;
    // The products can pass 2^31 on a large control; they are taken in 64 bits.
    const long double hh = static_cast<long double>(h * h);
    const long double ww = static_cast<long double>(w * w);
    return static_cast<float>(static_cast<long double>(w * h) / std::sqrt(hh * S * S + ww * C * C));
}

// Negating the sine makes angle 90 point left. For half axes (80, 60) at 90 the offset is -80.
int XinEllipse(float Theta, const QPoint& HalfAxes) {
    const long double R = Radius(Theta, HalfAxes);
    return platform::Round(std::sin(radians(Theta)) * -R);
}

int YinEllipse(float Theta, const QPoint& HalfAxes) {
    const long double R = Radius(Theta, HalfAxes);
    return platform::Round(std::cos(radians(Theta)) * R);
}

// From 45 degrees on, the scale's ends sit at or above the centre, so the whole height is usable.
int OptimalHalfHeight(int AvailableHeight, float Theta, int Width) {
    if (Theta >= 90)
        return AvailableHeight;
    const long double rad = radians(Theta);
    float S = static_cast<float>(std::sin(rad));
    S = static_cast<float>(static_cast<long double>(S) * S);
    float C = static_cast<float>(std::cos(rad));
    C = static_cast<float>(static_cast<long double>(Width) * C / 2);
    const float T = static_cast<float>(static_cast<long double>(C) * C);
    // H counts up from half the available height.
    std::int64_t H = AvailableHeight / 2;
    // Gives H plus the ellipse's y offset at Theta, which is how far the scale's ends lie below
    // the centre. With Width 160, Theta 45 and H 60 this is 60 + 48 = 108.
    auto usedHeight = [&] {
        const long double hh = static_cast<long double>(H * H);
        return static_cast<float>(static_cast<long double>(H) * C / std::sqrt(hh * S + T) + H);
    };
    // The used height outgrows H as H counts up, so the loop ends by H = AvailableHeight,
    // except on a degenerate dial narrower than its frame (Width at or below zero), where
    // it may never catch up: there it stops at the available height.
    const std::int64_t limit = AvailableHeight > 0 ? AvailableHeight : 0;
    float used = usedHeight();
    while (AvailableHeight > used && H <= limit) {
        ++H;
        used = usedHeight();
    }
    // Returns the H before the first one whose used height reaches AvailableHeight. If the first
    // try already reaches it, the result is AvailableHeight/2 - 1.
    return static_cast<int>(H - 1);
}

// Interpolates linearly from ZeroAngle. On the default scale, v = 50 gives 270·50/100 + 45 = 180,
// which points up.
float AngleOf(float v, const Scale& scale) {
    if (scale.Max == scale.Min)
        return 0.0f;
    return static_cast<float>(static_cast<double>(scale.AngularRange) *
                                  (static_cast<double>(v) - scale.Min) /
                                  (static_cast<double>(scale.Max) - scale.Min) +
                              scale.ZeroAngle);
}

bool HasLogAngle(float v, const Scale& scale) {
    return scale.Min > 0 && scale.Max > 0 && v > 0;
}

// With Min 1, Max 1000 and a 270 sweep from 45, v = 10 gives 270·1/3 + 45 = 135.
float LogAngleOf(float v, const Scale& scale) {
    if (scale.Max == scale.Min)
        return 0.0f;
    if (!HasLogAngle(v, scale))
        return AngleOf(v, scale);
    return static_cast<float>(std::log10(static_cast<double>(v) / scale.Min) * scale.AngularRange /
                                  std::log10(static_cast<double>(scale.Max) / scale.Min) +
                              scale.ZeroAngle);
}

// For a 177 x 165 control, sum is 342. That gives a frame of 8, a centre x of 88, an outer half
// width of 80 and an inner ellipse 13 pixels smaller on both axes. TxtHeight + 2 is kept free
// below the scale.
Geometry OptimizeSizes(int Width, int Height, int TxtHeight, float ZeroAngle) {
    Geometry g;
    const int TH = TxtHeight + 2;
    const int sum = Width + Height;
    g.FrameWidth = sum / 40;
    const int outerY =
        OptimalHalfHeight(Height - 2 * g.FrameWidth - TH, ZeroAngle, Width - 2 * g.FrameWidth);
    g.OuterHalfAxes.setY(outerY);
    g.CentrePoint.setY(g.FrameWidth + outerY);
    g.CentrePoint.setX(Width / 2);
    g.OuterHalfAxes.setX(g.CentrePoint.x() - g.FrameWidth);
    g.InnerHalfAxes = QPoint(g.OuterHalfAxes.x() - sum / 25, g.OuterHalfAxes.y() - sum / 25);
    return g;
}

} // namespace meter
