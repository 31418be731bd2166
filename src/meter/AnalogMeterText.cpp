// The texts on the dial's face: tick labels, caption and value text, and the erasing of
// the value text drawn before.
#include "AnalogMeter.h"
#include "meter/TickLabels.h"

using platform::clBlack;
using platform::clWhite;
using platform::TBrushStyle;
using platform::TCanvas;

QString TAnalogMeter::NormalTickString(float TickValue) const {
    return meter::NormalTickString(TickValue, fTickPrecision, fTickDigits,
                                   platform::formatSettings());
}

QString TAnalogMeter::AbbreviateTickString(float TickValue) const {
    return meter::AbbreviateTickString(TickValue, fTickPrecision, fTickDigits,
                                       platform::formatSettings(), fs);
}

void TAnalogMeter::DrawTickLabels(TCanvas& canvas) {
    for (const ScaleMarks::Label& label : Marks().labels) {
        const int w = canvas.TextWidth(label.text);
        const int h = canvas.TextHeight(label.text);
        const QPoint topLeft = meter::LabelTopLeft(label.angle, label.anchor, w, h);
        canvas.TextOut(topLeft.x(), topLeft.y(), label.text);
    }
}

void TAnalogMeter::DrawTicksScale() {
    TCanvas& face = fBitmap.Canvas();
    const TColor fontColor = face.Font().Color();
    face.Font().SetColor(fTickColor);
    face.Brush().SetStyle(TBrushStyle::bsClear);
    DrawTickLabels(face);
    face.Font().SetColor(fontColor);
    if (fShowBackground) {
        TCanvas& mask = fMask.Canvas();
        mask.Font().SetColor(clWhite);
        mask.Brush().SetStyle(TBrushStyle::bsClear);
        DrawTickLabels(mask);
    }
}

void TAnalogMeter::DrawCaption() {
    if (fCaptionPos == cpConcat)
        return;
    TCanvas& face = fBitmap.Canvas();
    const int W = width(), H = height();
    const int TW = face.TextWidth(fCaption) / 2;
    const int TH = face.TextHeight(fCaption) / 2;
    int Y;
    if (fCaptionPos == cpTop) {
        const int H1 = fCentrePoint.y() - (W + H) / 40;
        const int H2 = fCentrePoint.y() - fInnerHalfAxes.y() - 1;
        Y = (H1 + H2) / 2 + fCaptionVAdj;
    } else {
        const int H1 = fCentrePoint.y() + (W + H) / 40;
        const int H2 = H - fTxtHeight - 2 - (fOuterHalfAxes.y() - fInnerHalfAxes.y());
        Y = (H1 + H2) / 2 + fCaptionVAdj - TH;
    }
    const int X = fCentrePoint.x() - TW;
    // Opaque: the caption's cell takes the face colour.
    face.Brush().SetColor(fColor);
    face.TextOut(X, Y, fCaption);
    if (fShowBackground) {
        // The glyphs go onto the mask in the mask font's colour as it stands: white after
        // a value text or tick labels were drawn there, the font's own colour before.
        TCanvas& mask = fMask.Canvas();
        mask.Brush().SetColor(clBlack);
        mask.TextOut(X, Y, fCaption);
    }
}

QString TAnalogMeter::ValueText() const {
    QString s = platform::FloatToStrF(fValue, platform::TFloatFormat::ffFixed, fValuePrecision,
                                      fValueDigits);
    if (fCaptionPos == cpConcat)
        s += fCaption;
    return s;
}

int TAnalogMeter::ValueTextTop() const {
    return height() - fFrameWidth - fTxtHeight + fValueVAdj - 1;
}

void TAnalogMeter::DrawValue() {
    const QString s = ValueText();
    auto draw = [&](TCanvas& canvas, DrawnText& drawn) {
        canvas.Brush().SetStyle(TBrushStyle::bsClear);
        const QPoint topLeft(fCentrePoint.x() - canvas.TextWidth(s) / 2, ValueTextTop());
        canvas.TextOut(topLeft.x(), topLeft.y(), s);
        drawn = {true, s, topLeft, canvas.Font()};
    };
    draw(fBitmap.Canvas(), fDrawnValue);
    if (fShowBackground) {
        fMask.Canvas().Font().SetColor(clWhite);
        draw(fMask.Canvas(), fDrawnMaskValue);
    }
}

void TAnalogMeter::EraseText(TCanvas& canvas, DrawnText& drawn, TColor color) {
    if (!drawn.valid)
        return;
    const platform::TFont font = canvas.Font();
    canvas.Font().Assign(drawn.font);
    canvas.Font().SetColor(color);
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    canvas.TextOut(drawn.topLeft.x(), drawn.topLeft.y(), drawn.text);
    canvas.Font().Assign(font);
    drawn.valid = false;
}

void TAnalogMeter::DeleteOldValue() {
    // Overdraws exactly the text drawn last, in the face colour; the mask gets it in black.
    EraseText(fBitmap.Canvas(), fDrawnValue, fColor);
    if (fShowBackground) {
        EraseText(fMask.Canvas(), fDrawnMaskValue, clBlack);
        fMask.Canvas().Font().SetColor(clWhite);
    }
}
