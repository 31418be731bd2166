// The dial's properties, their setters and events, and its life as a widget. The drawing
// routines live in AnalogMeterFace.cpp, AnalogMeterText.cpp and AnalogMeterPaint.cpp.
#include "AnalogMeter.h"

#include "platform/ExceptionGuard.h"
#include "platform/Rounding.h"
#include "platform/Strings.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kDefaultWidth = 121;
constexpr int kDefaultHeight = 117;

std::uint8_t asByte(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Percent views: where a threshold lies as a whole percentage of the range. A threshold
// can sit outside the range after the logarithmic scale moved Min; the view stays within
// 0..100 then.
int percentOf(float threshold, float min, float max) {
    if (max == min)
        return 0;
    const long double pct =
        (static_cast<long double>(threshold) - min) * 100 / (static_cast<long double>(max) - min);
    return std::clamp(platform::Round(pct), 0, 100);
}

float valueAtPercent(float min, float max, int percent) {
    return static_cast<float>(static_cast<double>(min) +
                              (static_cast<double>(max) - min) * percent / 100);
}

} // namespace

TAnalogMeter::TAnalogMeter(QWidget* parent) : QWidget(parent), fs(platform::formatSettings()) {
    // The size comes without a size notification: there is nothing to draw on until the
    // platform sends the first one.
    resize(kDefaultWidth, kDefaultHeight);
}

TAnalogMeter::~TAnalogMeter() = default;

void TAnalogMeter::Fire(const TNotifyEvent& handler) {
    if (handler)
        handler(this);
}

meter::Geometry TAnalogMeter::CurrentGeometry() const {
    return {fFrameWidth, fCentrePoint, fOuterHalfAxes, fInnerHalfAxes};
}

// ---- Widget life ----

void TAnalogMeter::resizeEvent(QResizeEvent* event) {
    platform::guarded([this] { WMSize(); });
    QWidget::resizeEvent(event);
}

void TAnalogMeter::WMSize() {
    // Each correction is a size change of its own; while the control is shown it arrives
    // here at once and is handled in full before this one goes on with the corrected size.
    if (height() < kMinHeight)
        resize(width(), kMinHeight);
    if (width() < kMinWidth)
        resize(kMinWidth, height());
    Fire(FonResize);
    OptimizeSizes();
    const int w = width();
    const int h = height();
    fBitmap.SetSize(w, h);
    // The background image is cut or extended to the control; an added area takes the face
    // colour, as if the image were not there.
    fBackGround.SetSize(w, h, fColor);
    fMask.SetSize(w, h, platform::clBlack);
    fInvMask.SetSize(w, h);
    fTemp.SetSize(w, h);
    DrawOuterFace();
    DrawInnerFace();
    // No Paint here: the platform repaints a resized window and its paint shows this.
    fWindowStale = true;
}

void TAnalogMeter::paintEvent(QPaintEvent*) {
    platform::guarded([this] {
        if (fWindowStale)
            Paint();
        QPainter painter(this);
        painter.drawImage(0, 0, fWindow);
    });
}

void TAnalogMeter::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        fPressed = true;
    QWidget::mousePressEvent(event);
}

void TAnalogMeter::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = event->button() == Qt::LeftButton && fPressed &&
                       rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        fPressed = false;
    if (click)
        platform::guarded([this] { Fire(FOnClick); });
    QWidget::mouseReleaseEvent(event);
}

void TAnalogMeter::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click is one click and one double click: the second press does not click
    // again when it is released (the load dial flips its view on every click).
    if (event->button() == Qt::LeftButton)
        fPressed = false;
    if (event->button() == Qt::LeftButton)
        platform::guarded([this] { Fire(FOnDblClick); });
}

// ---- Redraws ----

void TAnalogMeter::ForceRedraw() {
    DrawOuterFace();
    DrawInnerFace();
    Paint();
}

void TAnalogMeter::InnerRedraw() {
    // Clearing the inner face covers what is drawn the same way again. After a change of
    // tick count, label format, caption, knob size or font, pixels of the old drawing can
    // remain on the band, which only a full redraw covers.
    if (CanDraw() && !(CurrentReach() == fDrawnReach)) {
        ForceRedraw();
        return;
    }
    DrawInnerFace();
    Paint();
}

// ---- Geometry on this dial ----

float TAnalogMeter::AngleOf(float v) const {
    return meter::AngleOf(v, {fMin, fMax, fAngularRange, fZeroAngle});
}

float TAnalogMeter::LogAngleOf(float v) const {
    return meter::LogAngleOf(v, {fMin, fMax, fAngularRange, fZeroAngle});
}

float TAnalogMeter::ScaleAngleOf(float v) const {
    return fLogScale ? LogAngleOf(v) : AngleOf(v);
}

void TAnalogMeter::OptimizeSizes() {
    const meter::Geometry g = meter::OptimizeSizes(width(), height(), fTxtHeight, fZeroAngle);
    fFrameWidth = g.FrameWidth;
    fCentrePoint = g.CentrePoint;
    fOuterHalfAxes = g.OuterHalfAxes;
    fInnerHalfAxes = g.InnerHalfAxes;
}

QPoint TAnalogMeter::PointAt(float angle, const QPoint& halfAxes) const {
    return {fCentrePoint.x() + meter::XinEllipse(angle, halfAxes),
            fCentrePoint.y() + meter::YinEllipse(angle, halfAxes)};
}

// ---- Font ----

void TAnalogMeter::SetFont(const platform::TFont& F) {
    platform::TFont& face = fBitmap.Canvas().Font();
    if (&F == &face)
        return;
    face.Assign(F);
    fMask.Canvas().Font().Assign(F);
    fTxtHeight = fBitmap.Canvas().TextHeight(QStringLiteral("S"));
    if (fShowValue || fShowTicksScale || !platform::Trim(fCaption).isEmpty())
        ForceRedraw();
}

// ---- Simple setters: an unchanged value costs nothing ----

namespace {

// Stores a value that differs from the field's; tells whether it did.
template <class T, class U> bool changed(T& field, U value) {
    if (field == static_cast<T>(value))
        return false;
    field = static_cast<T>(value);
    return true;
}

} // namespace

void TAnalogMeter::SetTickPrecision(int Value) {
    if (changed(fTickPrecision, asByte(Value)))
        InnerRedraw();
}

void TAnalogMeter::SetTickDigits(int Value) {
    if (changed(fTickDigits, asByte(Value)))
        InnerRedraw();
}

void TAnalogMeter::SetTickColor(TColor Value) {
    if (changed(fTickColor, Value))
        InnerRedraw();
}

void TAnalogMeter::SetKnobSize(int Value) {
    if (changed(fKnobSize, asByte(Value)))
        InnerRedraw();
}

void TAnalogMeter::SetNeedleWidth(int Value) {
    if (changed(fNeedleWidth, asByte(Value)))
        InnerRedraw();
}

void TAnalogMeter::SetTickCount(int Value) {
    if (changed(fTickCount, std::min<std::uint8_t>(asByte(Value), 100)))
        InnerRedraw();
}

void TAnalogMeter::SetValuePrecision(int Value) {
    if (changed(fValuePrecision, asByte(Value)))
        ForceRedraw();
}

void TAnalogMeter::SetValueDigits(int Value) {
    if (changed(fValueDigits, asByte(Value)))
        ForceRedraw();
}

void TAnalogMeter::SetColor(TColor Value) {
    if (changed(fColor, Value))
        ForceRedraw();
}

void TAnalogMeter::SetShowValue(bool Value) {
    if (changed(fShowValue, Value))
        ForceRedraw();
}

void TAnalogMeter::SetShowTicks(bool Value) {
    if (changed(fShowTicks, Value))
        ForceRedraw();
}

void TAnalogMeter::SetShowTicksScale(bool Value) {
    if (changed(fShowTicksScale, Value))
        ForceRedraw();
}

void TAnalogMeter::SetShowFrame(bool Value) {
    if (changed(fShowFrame, Value))
        ForceRedraw();
}

void TAnalogMeter::SetShowZones(bool Value) {
    if (changed(fShowZones, Value))
        ForceRedraw();
}

void TAnalogMeter::SetAbbrTick(bool Value) {
    if (changed(fAbbrTickVals, Value))
        ForceRedraw();
}

void TAnalogMeter::SetHighZoneColor(TColor Value) {
    if (changed(fHighZoneColor, Value))
        ForceRedraw();
}

void TAnalogMeter::SetLowZoneColor(TColor Value) {
    if (changed(fLowZoneColor, Value))
        ForceRedraw();
}

void TAnalogMeter::SetOKZoneColor(TColor Value) {
    if (changed(fOKZoneColor, Value))
        ForceRedraw();
}

void TAnalogMeter::SetTransparentZones(bool Value) {
    if (changed(fTransparentZones, Value))
        ForceRedraw();
}

void TAnalogMeter::SetCaptionPosition(TCaptionPos Value) {
    if (changed(fCaptionPos, Value))
        ForceRedraw();
}

void TAnalogMeter::SetShowBackgound(bool Value) {
    if (changed(fShowBackground, Value))
        ForceRedraw();
}

void TAnalogMeter::SetCaptionVAdj(int Value) {
    if (Value < -30 || Value > 30)
        return;
    if (changed(fCaptionVAdj, Value))
        ForceRedraw();
}

void TAnalogMeter::SetValueVAdj(int Value) {
    if (Value < -30 || Value > 30)
        return;
    if (changed(fValueVAdj, Value))
        ForceRedraw();
}

void TAnalogMeter::SetBackGroundLeft(int Value) {
    if (changed(fBackGroundLeft, Value) && fShowBackground)
        ForceRedraw();
}

void TAnalogMeter::SetBackGroundTop(int Value) {
    if (changed(fBackGroundTop, Value) && fShowBackground)
        ForceRedraw();
}

void TAnalogMeter::SetAngularRange(int Value) {
    const int range = std::clamp(Value, 10, 360);
    if (range == fAngularRange)
        return;
    fAngularRange = range;
    fZeroAngle = static_cast<float>((360 - range) / 2.0);
    OptimizeSizes();
    ForceRedraw();
}

void TAnalogMeter::SetCaption(const QString& Value) {
    if (Value == fCaption)
        return;
    fCaption = Value;
    InnerRedraw();
}

void TAnalogMeter::SetBackground(const QImage& Value) {
    fBackGround.Assign(Value);
    ForceRedraw();
}

// ---- Range ----

void TAnalogMeter::SetMin(float Value) {
    if (std::isnan(Value))
        return;
    float m = Value;
    if (m > fMax)
        fMax = m;
    if (fLogScale && m <= 0)
        m = 1.0f;
    if (m == fMin)
        return;
    const int low = GetLowZone();
    const int high = GetHighZone();
    fMin = m;
    if (fValue < m)
        SetValue(m);
    SetLowZone(low);
    SetHighZone(high);
}

void TAnalogMeter::SetMax(float Value) {
    if (std::isnan(Value))
        return;
    float m = Value;
    if (m < fMin)
        fMin = m;
    if (fLogScale && m <= 0)
        m = 1.0f;
    if (m == fMax)
        return;
    const int low = GetLowZone();
    const int high = GetHighZone();
    fMax = m;
    if (fValue > m)
        SetValue(m);
    SetLowZone(low);
    SetHighZone(high);
}

void TAnalogMeter::SetLogScale(bool Value) {
    if (Value) {
        if (fMin <= 0)
            fMin = 1.0f;
        if (fValue < fMin)
            SetValue(fMin);
    }
    if (changed(fLogScale, Value))
        ForceRedraw();
}

// ---- Value and thresholds ----

void TAnalogMeter::SetValue(float Value) {
    if (std::isnan(Value))
        return;
    float v = Value;
    if (v < fMin)
        v = fMin;
    if (v > fMax)
        v = fMax;
    if (v == fValue)
        return;
    fOldValue = fValue;
    fValue = v;
    Fire(FonChange);
    InnerRedraw();
    if (!fEnableZoneEvents)
        return;
    const bool riseAboveHigh = FonRiseAboveHigh && fOldValue < fHighZone && fValue >= fHighZone;
    const bool fallBelowLow = FonFallBelowLow && fOldValue >= fLowZone && fValue < fLowZone;
    if (fallBelowLow)
        Fire(FonFallBelowLow);
    if (riseAboveHigh)
        Fire(FonRiseAboveHigh);
    if (fallBelowLow || riseAboveHigh)
        return;
    if (fOldValue >= fHighZone && fValue < fHighZone)
        Fire(FonFallBelowHigh);
    if (fOldValue < fLowZone && fValue >= fLowZone)
        Fire(FonRiseAboveLow);
}

void TAnalogMeter::SetLowZoneValue(float AValue) {
    if (std::isnan(AValue))
        return;
    float v = AValue;
    if (v > fMax)
        v = fMax;
    if (v < fMin)
        v = fMin;
    if (v > fHighZone)
        fHighZone = v;
    const float old = fLowZone;
    fLowZone = v;
    ForceRedraw();
    if (!fEnableZoneEvents)
        return;
    if (old <= fValue && fValue < v)
        Fire(FonFallBelowLow);
    if (v <= fValue && fValue < old)
        Fire(FonRiseAboveLow);
}

void TAnalogMeter::SetHighZoneValue(float AValue) {
    if (std::isnan(AValue))
        return;
    float v = AValue;
    if (v > fMax)
        v = fMax;
    if (v < fMin)
        v = fMin;
    if (v < fLowZone)
        fLowZone = v;
    const float old = fHighZone;
    fHighZone = v;
    ForceRedraw();
    if (!fEnableZoneEvents)
        return;
    if (old <= fValue && fValue < v)
        Fire(FonFallBelowHigh);
    if (v <= fValue && fValue < old)
        Fire(FonRiseAboveHigh);
}

int TAnalogMeter::GetLowZone() const {
    return percentOf(fLowZone, fMin, fMax);
}

int TAnalogMeter::GetHighZone() const {
    return percentOf(fHighZone, fMin, fMax);
}

void TAnalogMeter::SetLowZone(int Percent) {
    SetLowZoneValue(valueAtPercent(fMin, fMax, std::min<int>(asByte(Percent), 100)));
}

void TAnalogMeter::SetHighZone(int Percent) {
    SetHighZoneValue(valueAtPercent(fMin, fMax, std::min<int>(asByte(Percent), 100)));
}
