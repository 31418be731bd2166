#pragma once

#include "meter/MeterGeometry.h"
#include "platform/Bitmap.h"
#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/Regional.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

// Where a dial's caption goes: in the upper or the lower half of the face, or appended
// to the value text instead of being drawn by itself.
enum TCaptionPos { cpTop, cpBottom, cpConcat };

// The dial control: a reading on an elliptical scale that sweeps clockwise from Min over
// the top to Max, with a band of low, OK and high zones, ticks with labels, a needle with
// a knob, an optional caption and value text, optionally over a background image.
//
// Drawing is retained: every setter that changes the picture redraws the off-screen face
// at once and puts it into the window's back store before it returns; paintEvent only
// shows that store. Until the control has had its first size notification (it is shown,
// or resized while visible) there is nothing to draw on and the setters only store.
//
// The dial lives on the GUI thread. Its events run synchronously inside the setter that
// raised them; an exception from a handler reaches the setter's caller.
class TAnalogMeter : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TAnalogMeter* Sender)>;
    using TColor = platform::TColor;

    static constexpr int kMinWidth = 52;
    static constexpr int kMinHeight = 37;

    explicit TAnalogMeter(QWidget* parent = nullptr);
    ~TAnalogMeter() override;

    // Redraws the whole dial and shows it.
    void ForceRedraw();

    // ---- Properties. Byte-sized ones take their argument within 0..255. ----
    // The dial's own copy of the background image.
    const QImage& BackGround() const { return fBackGround.Image(); }
    void SetBackground(const QImage& Value);
    bool ShowBackground() const { return fShowBackground; }
    void SetShowBackgound(bool Value);
    int BackGroundTop() const { return fBackGroundTop; }
    void SetBackGroundTop(int Value);
    int BackGroundLeft() const { return fBackGroundLeft; }
    void SetBackGroundLeft(int Value);
    const QString& Caption() const { return fCaption; }
    void SetCaption(const QString& Value);
    TCaptionPos CaptionPosition() const { return fCaptionPos; }
    void SetCaptionPosition(TCaptionPos Value);
    // Vertical offsets in pixels, -30..30; a value outside is ignored.
    int CaptionVertAdj() const { return fCaptionVAdj; }
    void SetCaptionVAdj(int Value);
    int ValueVertAdj() const { return fValueVAdj; }
    void SetValueVAdj(int Value);
    float Min() const { return fMin; }
    void SetMin(float Value);
    float Max() const { return fMax; }
    void SetMax(float Value);
    float Value() const { return fValue; }
    // Clamped into Min..Max; a NaN is ignored.
    void SetValue(float Value);
    int TickPrecision() const { return fTickPrecision; }
    void SetTickPrecision(int Value);
    int TickDigits() const { return fTickDigits; }
    void SetTickDigits(int Value);
    bool LogScale() const { return fLogScale; }
    void SetLogScale(bool Value);
    bool TickValAbbr() const { return fAbbrTickVals; }
    void SetAbbrTick(bool Value);
    int ValuePrecision() const { return fValuePrecision; }
    void SetValuePrecision(int Value);
    int ValueDigits() const { return fValueDigits; }
    void SetValueDigits(int Value);
    // Degrees of sweep, clamped into 10..360.
    int AngularRange() const { return fAngularRange; }
    void SetAngularRange(int Value);
    // Ticks and tick labels, both ends included; at most 100.
    int TickCount() const { return fTickCount; }
    void SetTickCount(int Value);
    // The thresholds as whole percentages of the range (0..100).
    int GetLowZone() const;
    void SetLowZone(int Percent);
    int GetHighZone() const;
    void SetHighZone(int Percent);
    TColor HighZoneColor() const { return fHighZoneColor; }
    void SetHighZoneColor(TColor Value);
    TColor LowZoneColor() const { return fLowZoneColor; }
    void SetLowZoneColor(TColor Value);
    TColor OKZoneColor() const { return fOKZoneColor; }
    void SetOKZoneColor(TColor Value);
    bool TransparentZones() const { return fTransparentZones; }
    void SetTransparentZones(bool Value);
    // The thresholds as values on the scale; a NaN is ignored.
    float LowZoneValue() const { return fLowZone; }
    void SetLowZoneValue(float AValue);
    float HighZoneValue() const { return fHighZone; }
    void SetHighZoneValue(float AValue);
    int KnobSize() const { return fKnobSize; }
    void SetKnobSize(int Value);
    int NeedleWidth() const { return fNeedleWidth; }
    void SetNeedleWidth(int Value);
    TColor TickColor() const { return fTickColor; }
    void SetTickColor(TColor Value);
    bool ShowTicks() const { return fShowTicks; }
    void SetShowTicks(bool Value);
    bool ShowTicksScale() const { return fShowTicksScale; }
    void SetShowTicksScale(bool Value);
    bool ShowZones() const { return fShowZones; }
    void SetShowZones(bool Value);
    bool ShowFrame() const { return fShowFrame; }
    void SetShowFrame(bool Value);
    bool ShowValue() const { return fShowValue; }
    void SetShowValue(bool Value);
    // The face colour.
    TColor Color() const { return fColor; }
    void SetColor(TColor Value);
    // The dial font itself: changing its attributes affects all later drawing but draws
    // nothing and leaves the measured text height alone.
    platform::TFont* GetFont() { return &fBitmap.Canvas().Font(); }
    // Copies the font's attributes, measures the text height and redraws when a text is
    // shown. Handing the dial its own font does nothing.
    void SetFont(const platform::TFont& F);

    // ---- Events. A handler is optional; the zone events only fire while enabled. ----
    const TNotifyEvent& onResize() const { return FonResize; }
    void setOnResize(TNotifyEvent handler) { FonResize = std::move(handler); }
    const TNotifyEvent& onChange() const { return FonChange; }
    void setOnChange(TNotifyEvent handler) { FonChange = std::move(handler); }
    bool EnableZoneEvents() const { return fEnableZoneEvents; }
    void setEnableZoneEvents(bool enable) { fEnableZoneEvents = enable; }
    const TNotifyEvent& onRiseAboveHigh() const { return FonRiseAboveHigh; }
    void setOnRiseAboveHigh(TNotifyEvent handler) { FonRiseAboveHigh = std::move(handler); }
    const TNotifyEvent& onFallBelowHigh() const { return FonFallBelowHigh; }
    void setOnFallBelowHigh(TNotifyEvent handler) { FonFallBelowHigh = std::move(handler); }
    const TNotifyEvent& onRiseAboveLow() const { return FonRiseAboveLow; }
    void setOnRiseAboveLow(TNotifyEvent handler) { FonRiseAboveLow = std::move(handler); }
    const TNotifyEvent& onFallBelowLow() const { return FonFallBelowLow; }
    void setOnFallBelowLow(TNotifyEvent handler) { FonFallBelowLow = std::move(handler); }
    // A press and release of the left button inside the dial, and a double click.
    const TNotifyEvent& OnClick() const { return FOnClick; }
    void setOnClick(TNotifyEvent handler) { FOnClick = std::move(handler); }
    const TNotifyEvent& OnDblClick() const { return FOnDblClick; }
    void setOnDblClick(TNotifyEvent handler) { FOnDblClick = std::move(handler); }

    // ---- What is drawn, for inspection. ----
    // The face picture and the mask (white where the face shows over the background).
    const QImage& FaceImage() const { return fBitmap.Image(); }
    const QImage& MaskImage() const { return fMask.Image(); }
    // What the window shows: the face, or the face composed over the background.
    const QImage& WindowImage() const { return fWindow; }
    // The geometry of the last size notification (zero before it).
    meter::Geometry CurrentGeometry() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Size notification: minimum size, onResize, geometry, pictures, both faces.
    void WMSize();
    // Puts the face (or its composition over the background) into the window.
    void Paint();
    void InnerRedraw();
    bool CanDraw() const { return !fBitmap.Empty(); }
    void Fire(const TNotifyEvent& handler);

    // Geometry (MeterGeometry.h) on this dial's scale and size.
    float AngleOf(float v) const;
    float LogAngleOf(float v) const;
    float ScaleAngleOf(float v) const; // logarithmic while LogScale is on
    void OptimizeSizes();
    QPoint PointAt(float angle, const QPoint& halfAxes) const;

    // The face under the texts (AnalogMeterFace.cpp).
    void ClearCanvas();
    void DrawZones();
    void ClearInnerFace();
    void DrawTicks();
    void DrawFrame();
    platform::TColor OutlineColor() const;
    QPoint TickHalfAxes() const;

    // Texts (AnalogMeterText.cpp).
    QString NormalTickString(float TickValue) const;
    QString AbbreviateTickString(float TickValue) const;
    void DrawTicksScale();
    void DrawTickLabels(platform::TCanvas& canvas);
    void DeleteOldValue();
    void DrawCaption();
    void DrawValue();
    QString ValueText() const;
    int ValueTextTop() const;

    // Needle and the two drawing sequences (AnalogMeterPaint.cpp).
    void DrawPointer();
    void DrawOuterFace();
    void DrawInnerFace();
    platform::TColor KnobColor() const;

    // Where the ticks and labels go and what the labels read. Worked out again only when
    // something they depend on has changed: otherwise every change of the value would
    // repeat the same trigonometry and number formatting.
    struct ScaleMarks {
        struct Tick {
            QPoint from, to; // on the inner ellipse, on the tick ellipse
        };
        struct Label {
            float angle;
            QPoint anchor;
            QString text;
        };
        std::vector<std::uint32_t> key; // everything the marks depend on, bit for bit
        std::uint64_t version = 0;      // counts the times they were worked out
        QPoint zero;                    // the Min end of the scale on the outer ellipse
        std::vector<Tick> ticks;
        std::vector<Label> labels;
    };
    const ScaleMarks& Marks();

    // What the inner face draws that can reach past the inner face it clears: the ticks
    // start on the band's inner edge, and labels, caption and knob grow with their texts,
    // the font and the knob size until they cover the band. Drawn the same way again they
    // cover the same pixels; drawn otherwise, only the band drawn anew covers the old ones.
    struct InnerReach {
        std::uint64_t marks = 0; // ScaleMarks::version
        QString caption;
        platform::TFont font; // its colour aside: a colour covers the same pixels
        int knobSize = 0;
        friend bool operator==(const InnerReach&, const InnerReach&) = default;
    };
    InnerReach CurrentReach();

    // The value text as it was drawn last on one picture, so that it can be overdrawn
    // exactly, whatever changed since (value, caption, font).
    struct DrawnText {
        bool valid = false;
        QString text;
        QPoint topLeft;
        platform::TFont font;
    };
    void EraseText(platform::TCanvas& canvas, DrawnText& drawn, platform::TColor color);

    platform::TBitmap fTemp;
    platform::TBitmap fMask;
    platform::TBitmap fInvMask;
    platform::FormatSettings fs;
    platform::TBitmap fBitmap;
    float fZeroAngle = 45.0f;
    QPoint fCentrePoint;
    QPoint fOuterHalfAxes;
    QPoint fInnerHalfAxes;
    int fFrameWidth = 0;
    int fTxtHeight = 8;
    float fOldValue = 0.0f;
    TNotifyEvent FonResize;
    TNotifyEvent FonChange;
    TNotifyEvent FonRiseAboveHigh;
    TNotifyEvent FonFallBelowHigh;
    TNotifyEvent FonRiseAboveLow;
    TNotifyEvent FonFallBelowLow;
    bool fEnableZoneEvents = true;
    platform::TBitmap fBackGround;
    bool fShowBackground = false;
    int fBackGroundTop = 0;
    int fBackGroundLeft = 0;
    TColor fColor = platform::clBtnFace;
    QString fCaption = QStringLiteral("mV");
    TCaptionPos fCaptionPos = cpTop;
    std::int8_t fCaptionVAdj = 0;
    std::int8_t fValueVAdj = 0;
    float fMin = 0.0f;
    float fMax = 100.0f;
    float fValue = 0.0f;
    int fAngularRange = 270;
    std::uint8_t fTickCount = 11;
    float fLowZone = 10.0f;
    float fHighZone = 90.0f;
    bool fShowZones = true;
    bool fShowFrame = true;
    bool fShowTicks = true;
    bool fShowTicksScale = false;
    bool fShowValue = true;
    bool fAbbrTickVals = false;
    bool fLogScale = false;
    std::uint8_t fTickPrecision = 7;
    std::uint8_t fTickDigits = 1;
    std::uint8_t fValuePrecision = 7;
    std::uint8_t fValueDigits = 1;
    TColor fTickColor = platform::clBlack;
    TColor fHighZoneColor = platform::clRed;
    TColor fLowZoneColor = platform::clYellow;
    TColor fOKZoneColor = platform::cl3DLight;
    bool fTransparentZones = false;
    std::uint8_t fNeedleWidth = 2;
    std::uint8_t fKnobSize = 10;

    ScaleMarks fMarks;
    InnerReach fDrawnReach;    // as the inner face was drawn last
    DrawnText fDrawnValue;     // on the face picture
    DrawnText fDrawnMaskValue; // on the mask picture
    QImage fWindow;            // the window's back store
    bool fWindowStale = true;  // the last size notification has not been painted yet
    bool fPressed = false;
    TNotifyEvent FOnClick;
    TNotifyEvent FOnDblClick;
};
