// The parts of the dial's face under the texts and the needle: the background fill, the
// zone band, the inner face, the ticks and the frame. Each figure goes onto the face
// picture and, while a background image is shown, onto the mask: white where the face is
// to show, black where the background shows through.
#include "AnalogMeter.h"
#include "meter/TickLabels.h"

#include <algorithm>
#include <bit>
#include <cmath>

using platform::clBlack;
using platform::clBtnHighlight;
using platform::clBtnShadow;
using platform::clWhite;
using platform::TCanvas;

platform::TColor TAnalogMeter::OutlineColor() const {
    return fColor == clBtnShadow ? platform::cl3DLight : clBtnShadow;
}

namespace {

// How a zone of `span` degrees between two ends rounded to pixels is drawn. The canvas
// sweeps from the ray through the start to the ray through the end and takes coinciding
// ends for the whole ellipse; a zone narrower than a pixel can have its ends on one pixel,
// or swapped, and would then be swept the long way round. Such a zone is drawn as what it
// nearly is: nothing when it is a sliver, the whole ellipse when it is nearly a whole turn.
enum class ZoneShape { Sector, Nothing, Whole };

ZoneShape zoneShape(QPoint centre, QPoint start, QPoint end, double span) {
    double swept = 360;
    if (start != end) {
        const double from = std::atan2(centre.y() - start.y(), start.x() - centre.x());
        const double to = std::atan2(centre.y() - end.y(), end.x() - centre.x());
        swept = std::fmod((to - from) * 180 / 3.14159265358979323846 + 720, 360);
        if (swept <= 0)
            swept = 360;
    }
    if (std::fabs(swept - span) <= 180)
        return ZoneShape::Sector;
    return span < 180 ? ZoneShape::Nothing : ZoneShape::Whole;
}

} // namespace

QPoint TAnalogMeter::TickHalfAxes() const {
    const int inset = (width() + height()) / 35;
    return {fInnerHalfAxes.x() - inset, fInnerHalfAxes.y() - inset};
}

const TAnalogMeter::ScaleMarks& TAnalogMeter::Marks() {
    const auto bits = [](float f) {
        return std::bit_cast<std::uint32_t>(f);
    };
    const auto word = [](int i) {
        return static_cast<std::uint32_t>(i);
    };
    std::vector<std::uint32_t> key{bits(fMin),
                                   bits(fMax),
                                   word(fAngularRange),
                                   bits(fZeroAngle),
                                   word(fTickCount),
                                   word(fCentrePoint.x()),
                                   word(fCentrePoint.y()),
                                   word(fOuterHalfAxes.x()),
                                   word(fOuterHalfAxes.y()),
                                   word(fInnerHalfAxes.x()),
                                   word(fInnerHalfAxes.y()),
                                   word(width()),
                                   word(height()),
                                   word(fLogScale),
                                   word(fAbbrTickVals),
                                   word(fTickPrecision),
                                   word(fTickDigits),
                                   word(platform::formatSettings().decimalSeparator.unicode())};
    if (key == fMarks.key)
        return fMarks;
    fMarks.key = std::move(key);
    ++fMarks.version;
    fMarks.zero = PointAt(fZeroAngle, fOuterHalfAxes);
    fMarks.ticks.clear();
    fMarks.labels.clear();
    const int n = fTickCount;
    if (n < 2)
        return fMarks;
    const QPoint tickAxes = TickHalfAxes();
    for (int i = 1; i <= n; ++i) {
        const float tickValue = static_cast<float>(
            static_cast<double>(fMin) + (static_cast<double>(fMax) - fMin) * (i - 1) / (n - 1));
        const float angle = AngleOf(tickValue);
        fMarks.ticks.push_back({PointAt(angle, fInnerHalfAxes), PointAt(angle, tickAxes)});
    }
    // Labels stand at the ticks' linear positions also on a logarithmic scale, which needs
    // a positive range; there they carry the geometric values.
    const bool logValues = fLogScale && fMin > 0 && fMax > 0;
    for (int i = 0; i < n; ++i) {
        const float linear = static_cast<float>((static_cast<double>(fMax) - fMin) * i / (n - 1) +
                                                static_cast<double>(fMin));
        const float v = logValues
                            ? static_cast<float>(fMin * std::pow(static_cast<double>(fMax) / fMin,
                                                                 static_cast<double>(i) / (n - 1)))
                            : linear;
        const float a = AngleOf(linear);
        fMarks.labels.push_back({a, meter::LabelAnchor(a, PointAt(a, tickAxes)),
                                 fAbbrTickVals ? AbbreviateTickString(v) : NormalTickString(v)});
    }
    return fMarks;
}

void TAnalogMeter::ClearCanvas() {
    TCanvas& face = fBitmap.Canvas();
    face.Brush().SetColor(fColor);
    face.FillRect(0, 0, width(), height());
    fDrawnValue.valid = false;
    if (fShowBackground) {
        TCanvas& mask = fMask.Canvas();
        mask.Brush().SetColor(clBlack);
        mask.FillRect(0, 0, width(), height());
        fDrawnMaskValue.valid = false;
    }
}

void TAnalogMeter::DrawZones() {
    const int cx = fCentrePoint.x(), cy = fCentrePoint.y();
    const int ox = fOuterHalfAxes.x(), oy = fOuterHalfAxes.y();
    const QPoint zero = Marks().zero;
    const QPoint maxEnd(2 * cx - zero.x(), zero.y());
    const float maxAngle = fZeroAngle + static_cast<float>(fAngularRange);
    // A threshold can lie outside the scale (the logarithmic scale moves Min past the low
    // one); its zone then ends at the scale's end, and no zone sweeps past either end.
    const float lowAngle = std::clamp(ScaleAngleOf(fLowZone), fZeroAngle, maxAngle);
    const float highAngle = std::clamp(ScaleAngleOf(fHighZone), fZeroAngle, maxAngle);
    const QPoint low = PointAt(lowAngle, fOuterHalfAxes);
    const QPoint high = PointAt(highAngle, fOuterHalfAxes);

    auto sector = [&](TCanvas& canvas, TColor fill, QPoint start, QPoint end, double span) {
        canvas.Brush().SetColor(fill);
        switch (zoneShape(fCentrePoint, start, end, span)) {
        case ZoneShape::Sector:
            canvas.Pie(cx - ox, cy - oy, cx + ox, cy + oy, start.x(), start.y(), end.x(), end.y());
            break;
        case ZoneShape::Whole:
            canvas.Ellipse(cx - ox, cy - oy, cx + ox, cy + oy);
            break;
        case ZoneShape::Nothing:
            break;
        }
    };
    // From the low threshold back to Min, from the high one back to the low one, and from
    // Max back to the high one: each sector runs counterclockwise to its lower end.
    auto sectors = [&](TCanvas& canvas, TColor lowFill, TColor okFill, TColor highFill) {
        if (fLowZone > fMin)
            sector(canvas, lowFill, low, zero, static_cast<double>(lowAngle) - fZeroAngle);
        if (fHighZone > fLowZone)
            sector(canvas, okFill, high, low, static_cast<double>(highAngle) - lowAngle);
        if (fHighZone < fMax)
            sector(canvas, highFill, maxEnd, high, static_cast<double>(maxAngle) - highAngle);
    };

    TCanvas& face = fBitmap.Canvas();
    face.Pen().SetWidth(2);
    face.Pen().SetColor(OutlineColor());
    if (fTransparentZones)
        sectors(face, fColor, fColor, fColor);
    else
        sectors(face, fLowZoneColor, fOKZoneColor, fHighZoneColor);

    if (fShowBackground) {
        TCanvas& mask = fMask.Canvas();
        mask.Pen().SetWidth(2);
        mask.Pen().SetColor(clWhite);
        const TColor fill = fTransparentZones ? clBlack : clWhite;
        sectors(mask, fill, fill, fill);
        const int ix = fInnerHalfAxes.x(), iy = fInnerHalfAxes.y();
        mask.Arc(cx - ix, cy - iy, cx + ix, cy + iy, maxEnd.x(), maxEnd.y(), zero.x(), zero.y());
    }
}

void TAnalogMeter::ClearInnerFace() {
    const int cx = fCentrePoint.x(), cy = fCentrePoint.y();
    const int ix = fInnerHalfAxes.x(), iy = fInnerHalfAxes.y();
    const QPoint zero = Marks().zero;

    TCanvas& face = fBitmap.Canvas();
    face.Pen().SetWidth(2);
    face.Pen().SetColor(OutlineColor());
    if (fShowZones)
        face.Arc(cx - ix, cy - iy, cx + ix, cy + iy, 2 * cx - zero.x(), zero.y(), zero.x(),
                 zero.y());
    face.Pen().SetColor(fColor);
    face.Brush().SetColor(fColor);
    face.Ellipse(cx - ix + 2, cy - iy + 2, cx + ix - 2, cy + iy - 2);

    if (fShowBackground) {
        TCanvas& mask = fMask.Canvas();
        mask.Pen().SetWidth(2);
        mask.Pen().SetColor(clBlack);
        mask.Brush().SetColor(clBlack);
        mask.Ellipse(cx - ix + 2, cy - iy + 2, cx + ix - 2, cy + iy - 2);
    }
}

void TAnalogMeter::DrawTicks() {
    const std::vector<ScaleMarks::Tick>& marks = Marks().ticks;
    auto ticks = [&](TCanvas& canvas) {
        for (const ScaleMarks::Tick& tick : marks) {
            canvas.MoveTo(tick.from.x(), tick.from.y());
            canvas.LineTo(tick.to.x(), tick.to.y());
        }
    };
    TCanvas& face = fBitmap.Canvas();
    face.Pen().SetWidth(1);
    face.Pen().SetColor(fTickColor);
    ticks(face);
    if (fShowBackground) {
        TCanvas& mask = fMask.Canvas();
        mask.Pen().SetWidth(1);
        mask.Pen().SetColor(clWhite);
        ticks(mask);
    }
}

void TAnalogMeter::DrawFrame() {
    // Dark left and top edges, light right and bottom ones: a sunken frame.
    auto frame = [&](TCanvas& canvas, TColor dark, TColor light) {
        canvas.Pen().SetWidth(1);
        canvas.Pen().SetColor(dark);
        canvas.MoveTo(0, height());
        canvas.LineTo(0, 0);
        canvas.LineTo(width() - 1, 0);
        canvas.Pen().SetColor(light);
        canvas.LineTo(width() - 1, height() - 1);
        canvas.LineTo(0, height() - 1);
    };
    frame(fBitmap.Canvas(), clBtnShadow, clBtnHighlight);
    if (fShowBackground)
        frame(fMask.Canvas(), clWhite, clWhite);
}
