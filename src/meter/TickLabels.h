#pragma once

#include "platform/Regional.h"

#include <QPoint>
#include <QString>

// The texts at a dial's ticks and where they go.
namespace meter {

// The tick value in the fixed format with the given significant digits and decimals.
QString NormalTickString(float TickValue, int TickPrecision, int TickDigits,
                         const platform::FormatSettings& settings);
// From 1000 on the value in thousands ("2k5"), from 1000000 on in millions ("1M5"): the
// letter stands where the decimal separator would. Below 1000 as NormalTickString.
// `dialSettings` are the dial's own format settings, used for the abbreviated forms.
QString AbbreviateTickString(float TickValue, int TickPrecision, int TickDigits,
                             const platform::FormatSettings& settings,
                             const platform::FormatSettings& dialSettings);

// Clear pixels between a tick's end and its label.
inline constexpr int kLabelGap = 2;

// Where the label of the tick at angle a is anchored: kLabelGap pixels further in than
// the tick's end, counted along the axis on which the tick runs the longer way (the
// other axis in proportion). Anchored at the tick's very end, a label touches its tick,
// and "750" reads "-750".
QPoint LabelAnchor(float a, const QPoint& tickEnd);

// Top-left corner of a w x h label anchored at P for a tick at angle a. The label lies on
// the inner side of its point, and the point slides along the label's edge as the angle
// goes round: the label's right end at 315, its middle at 0 and 360, its left end at 45;
// from 45 to 135 from its bottom to its top, from 135 to 225 from its left end to its
// right end, from 225 to 315 from its top to its bottom.
QPoint LabelTopLeft(float a, const QPoint& P, int w, int h);

} // namespace meter
