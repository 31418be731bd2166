#pragma once

#include <QPoint>

// How a dial measures: angles in degrees, 0 pointing from the centre straight down and
// growing clockwise on the screen (90 left, 180 up, 270 right); ellipses by their
// semi-axes (X horizontal, Y vertical) in whole pixels. The intermediate roundings to
// single precision are part of the result: without them a point lands a pixel off.
namespace meter {

// Distance from the centre to the ellipse along the direction at angle Theta; 0 when a
// semi-axis is 0 or less.
float Radius(float Theta, const QPoint& HalfAxes);
// Offset of the ellipse point at angle Theta from the centre (halves to even).
int XinEllipse(float Theta, const QPoint& HalfAxes);
int YinEllipse(float Theta, const QPoint& HalfAxes);
// The tallest vertical semi-axis of an ellipse Width/2 wide whose scale (its top down to
// the two ends at angle Theta) fits into AvailableHeight.
int OptimalHalfHeight(int AvailableHeight, float Theta, int Width);

// The scale that angles are measured on.
struct Scale {
    float Min = 0;
    float Max = 100;
    int AngularRange = 270;
    float ZeroAngle = 45; // angle of Min: (360 - AngularRange) / 2
};

// Angle of v on the linear scale; 0 for an empty range.
float AngleOf(float v, const Scale& scale);
// Angle of v on the logarithmic scale; 0 for an empty range. Where a logarithm would
// have no meaning (Min, Max or v at or below zero) the linear angle stands in.
float LogAngleOf(float v, const Scale& scale);
// Whether LogAngleOf measures v logarithmically.
bool HasLogAngle(float v, const Scale& scale);

struct Geometry {
    int FrameWidth = 0;
    QPoint CentrePoint;
    QPoint OuterHalfAxes; // outer edge of the zone band
    QPoint InnerHalfAxes; // inner edge of the zone band, where the ticks start
};

// Frame, centre and the two ellipses for a dial of the given size; TxtHeight is the
// height of the dial font, kept free below the scale for the value text.
Geometry OptimizeSizes(int Width, int Height, int TxtHeight, float ZeroAngle);

} // namespace meter
