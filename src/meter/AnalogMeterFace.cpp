// The parts of the dial's face under the texts and the needle: the background fill, the
// zone band, the inner face, the ticks and the frame. Each figure goes onto the face
// picture and, while a background image is shown, onto the mask: white where the face is
// to show, black where the background shows through.
#include "AnalogMeter.h"

using platform::clBlack;
using platform::clBtnHighlight;
using platform::clBtnShadow;
using platform::clWhite;
using platform::TCanvas;

platform::TColor TAnalogMeter::OutlineColor() const {
    return fColor == clBtnShadow ? platform::cl3DLight : clBtnShadow;
}

QPoint TAnalogMeter::TickHalfAxes() const {
    const int inset = (width() + height()) / 35;
    return {fInnerHalfAxes.x() - inset, fInnerHalfAxes.y() - inset};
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
    const QPoint zero = PointAt(fZeroAngle, fOuterHalfAxes);
    const QPoint maxEnd(2 * cx - zero.x(), zero.y());
    const QPoint low = PointAt(ScaleAngleOf(fLowZone), fOuterHalfAxes);
    const QPoint high = PointAt(ScaleAngleOf(fHighZone), fOuterHalfAxes);

    // From the low threshold back to Min, from the high one back to the low one, and from
    // Max back to the high one: each sector runs counterclockwise to its lower end.
    auto sectors = [&](TCanvas& canvas, TColor lowFill, TColor okFill, TColor highFill) {
        if (fLowZone > fMin) {
            canvas.Brush().SetColor(lowFill);
            canvas.Pie(cx - ox, cy - oy, cx + ox, cy + oy, low.x(), low.y(), zero.x(), zero.y());
        }
        if (fHighZone > fLowZone) {
            canvas.Brush().SetColor(okFill);
            canvas.Pie(cx - ox, cy - oy, cx + ox, cy + oy, high.x(), high.y(), low.x(), low.y());
        }
        if (fHighZone < fMax) {
            canvas.Brush().SetColor(highFill);
            canvas.Pie(cx - ox, cy - oy, cx + ox, cy + oy, maxEnd.x(), maxEnd.y(), high.x(),
                       high.y());
        }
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
    const QPoint zero = PointAt(fZeroAngle, fOuterHalfAxes);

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
    const QPoint tickAxes = TickHalfAxes();
    auto ticks = [&](TCanvas& canvas) {
        for (int i = 1; i <= fTickCount; ++i) {
            const float tickValue =
                static_cast<float>(static_cast<double>(fMin) +
                                   (static_cast<double>(fMax) - fMin) * (i - 1) / (fTickCount - 1));
            const float angle = AngleOf(tickValue);
            const QPoint from = PointAt(angle, fInnerHalfAxes);
            const QPoint to = PointAt(angle, tickAxes);
            canvas.MoveTo(from.x(), from.y());
            canvas.LineTo(to.x(), to.y());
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
