// The needle and knob, the two drawing sequences the redraws are made of, and the
// transfer of the face into the window, alone or over the background image.
#include "AnalogMeter.h"
#include "platform/BitBlt.h"

#include <cstdint>

using platform::BitBlt;
using platform::clBtnShadow;
using platform::clWhite;
using platform::TCanvas;
using platform::TRasterOp;

void TAnalogMeter::DrawOuterFace() {
    if (!CanDraw())
        return;
    ClearCanvas();
    if (fShowZones)
        DrawZones();
}

void TAnalogMeter::DrawInnerFace() {
    if (!CanDraw())
        return;
    // The old value text reaches below the inner face, so it is overdrawn apart; that goes
    // first, so that it cannot take pixels of the labels or the caption it overlaps. The
    // needle and knob lie over ticks, labels and caption; the value text over the needle;
    // the frame over everything.
    ClearInnerFace();
    if (fShowValue)
        DeleteOldValue();
    if (fShowTicks && fTickCount > 1)
        DrawTicks();
    if (fShowTicksScale && fTickCount > 1)
        DrawTicksScale();
    if (!fCaption.isEmpty())
        DrawCaption();
    DrawPointer();
    if (fShowValue)
        DrawValue();
    if (fShowFrame)
        DrawFrame();
    fDrawnReach = CurrentReach();
}

TAnalogMeter::InnerReach TAnalogMeter::CurrentReach() {
    platform::TFont font = fBitmap.Canvas().Font();
    font.SetColor(platform::clBlack);
    return {Marks().version, fCaption, font, fKnobSize};
}

platform::TColor TAnalogMeter::KnobColor() const {
    // A value on a threshold takes that threshold's zone colour.
    if (fLowZone > fMin && fValue <= fLowZone)
        return fLowZoneColor;
    if (fHighZone < fMax && fValue >= fHighZone)
        return fHighZoneColor;
    return fOKZoneColor;
}

void TAnalogMeter::DrawPointer() {
    const QPoint needleAxes(fInnerHalfAxes.x() - fNeedleWidth - 1,
                            fInnerHalfAxes.y() - fNeedleWidth - 1);
    const QPoint C = fCentrePoint;
    const QPoint T = PointAt(ScaleAngleOf(fValue), needleAxes);
    // The knob's radius grows with the dial; 64 bits because a huge control times the
    // knob factor passes 2^31.
    const int r = static_cast<int>(static_cast<std::int64_t>(fKnobSize) *
                                   (static_cast<std::int64_t>(width()) + height()) / 400);

    TCanvas& face = fBitmap.Canvas();
    face.Pen().SetWidth(fNeedleWidth);
    face.Pen().SetColor(fTickColor);
    face.MoveTo(C.x(), C.y());
    face.LineTo(T.x(), T.y());
    // A wide shadow-coloured outline under a disc in the value's zone colour leaves a
    // one-pixel ring; the knob sits one pixel right of the centre.
    face.Pen().SetWidth(3);
    face.Pen().SetColor(clBtnShadow);
    face.Ellipse(C.x() - r + 1, C.y() - r, C.x() + r + 1, C.y() + r);
    face.Pen().SetWidth(1);
    const TColor knob = KnobColor();
    face.Brush().SetColor(knob);
    face.Pen().SetColor(knob);
    face.Ellipse(C.x() - r + 1, C.y() - r, C.x() + r + 1, C.y() + r);

    if (fShowBackground) {
        TCanvas& mask = fMask.Canvas();
        mask.Pen().SetWidth(fNeedleWidth);
        mask.Pen().SetColor(clWhite);
        mask.Brush().SetColor(clWhite);
        mask.MoveTo(C.x(), C.y());
        mask.LineTo(T.x(), T.y());
        mask.Pen().SetWidth(3);
        mask.Ellipse(C.x() - r + 1, C.y() - r, C.x() + r + 1, C.y() + r);
        mask.Pen().SetWidth(1);
        mask.Ellipse(C.x() - r, C.y() - r, C.x() + r, C.y() + r);
    }
}

void TAnalogMeter::Paint() {
    if (!CanDraw())
        return;
    const int w = width(), h = height();
    if (fWindow.size() != fBitmap.Image().size())
        fWindow = QImage(fBitmap.Image().size(), QImage::Format_RGB32);
    if (!fShowBackground) {
        BitBlt(fWindow, 0, 0, w, h, fBitmap.Image(), 0, 0, TRasterOp::SRCCOPY);
    } else {
        BitBlt(fInvMask.Image(), 0, 0, w, h, fMask.Image(), 0, 0, TRasterOp::NOTSRCCOPY);
        TCanvas& temp = fTemp.Canvas();
        temp.Brush().SetColor(fColor);
        temp.FillRect(0, 0, fTemp.Width(), fTemp.Height());
        BitBlt(fTemp.Image(), fBackGroundLeft, fBackGroundTop, w, h, fBackGround.Image(), 0, 0,
               TRasterOp::SRCCOPY);
        BitBlt(fTemp.Image(), 0, 0, w, h, fInvMask.Image(), 0, 0, TRasterOp::SRCAND);
        // The face keeps only the pixels the mask shows; doing this again changes nothing,
        // so later paints show the same.
        BitBlt(fBitmap.Image(), 0, 0, w, h, fMask.Image(), 0, 0, TRasterOp::SRCAND);
        BitBlt(fTemp.Image(), 0, 0, w, h, fBitmap.Image(), 0, 0, TRasterOp::SRCPAINT);
        BitBlt(fWindow, 0, 0, w, h, fTemp.Image(), 0, 0, TRasterOp::SRCCOPY);
    }
    fWindowStale = false;
    update();
}
