/*
 * Formats tick values, plain or shortened to thousands and millions, and places each label
 * relative to its tick. LabelAnchor pulls the tick's end inward by a fixed gap. LabelTopLeft then
 * turns that anchor and the label's size into a top-left corner that depends on where the tick
 * sits around the dial.
 */
#include "TickLabels.h"

#include "platform/Rounding.h"

#include <algorithm>
#include <cmath>

namespace meter {

using platform::FloatToStrF;
using platform::TFloatFormat;

QString NormalTickString(float TickValue, int TickPrecision, int TickDigits,
                         const platform::FormatSettings& settings) {
    return FloatToStrF(TickValue, TFloatFormat::ffFixed, TickPrecision, TickDigits, settings);
}

QString AbbreviateTickString(float TickValue, int TickPrecision, int TickDigits,
                             const platform::FormatSettings& settings,
                             const platform::FormatSettings& dialSettings) {
    // The negated test also sends NaN to the plain format.
    if (!(TickValue >= 1000.0f))
        return NormalTickString(TickValue, TickPrecision, TickDigits, settings);
    platform::FormatSettings lettered = dialSettings;
    double scaled = TickValue;
    // 2500 becomes 2.5 printed with 'k' as its separator; 1500000 becomes 1.5 with 'M'.
    if (TickValue < 1000000.0f) {
        lettered.decimalSeparator = u'k';
        scaled /= 1000.0;
    } else {
        lettered.decimalSeparator = u'M';
        scaled /= 1000000.0;
    }
    return FloatToStrF(scaled, TFloatFormat::ffFixed, TickPrecision, TickDigits, lettered);
}

QPoint LabelAnchor(float a, const QPoint& tickEnd) {
    // Towards the centre from a point at angle a: (sin a, -cos a), y pointing down.
    const double rad = static_cast<double>(a) * 3.14159265358979323846 / 180;
    const double s = std::sin(rad);
    const double c = -std::cos(rad);
    const double longer = std::max(std::fabs(s), std::fabs(c));
    // Dividing by the longer component moves exactly kLabelGap along that axis. At 0 this is (0,
    // -2); at 45 it is (2, -2).
    return tickEnd +
           QPoint(platform::Round(kLabelGap * s / longer), platform::Round(kLabelGap * c / longer));
}

// f is the fraction of the label's width or height that lies before P. At 0, f = 0.5 and the label
// is centred above P. At 90, f = 0.5 and the label lies right of P, centred vertically. Trunc
// rounds toward zero.
QPoint LabelTopLeft(float a, const QPoint& P, int w, int h) {
    float f;
    if (a <= 45) {
        f = static_cast<float>((45.0L - a) / 90);
        return {P.x() - platform::Trunc(static_cast<long double>(w) * f), P.y() - h};
    }
    if (a >= 315) {
        f = static_cast<float>(1 - (a - 315.0L) / 90);
        return {P.x() - platform::Trunc(static_cast<long double>(w) * f), P.y() - h};
    }
    if (a < 135) {
        f = static_cast<float>(1 - (a - 45.0L) / 90);
        return {P.x(), P.y() - platform::Trunc(static_cast<long double>(h) * f)};
    }
    if (a <= 225) {
        f = static_cast<float>((a - 135.0L) / 90);
        return {P.x() - platform::Trunc(static_cast<long double>(w) * f), P.y()};
    }
    f = static_cast<float>((a - 225.0L) / 90);
    return {P.x() - w, P.y() - platform::Trunc(static_cast<long double>(h) * f)};
}

} // namespace meter
