// The main window with the Debug samples decoded, and the device-information window
// filled from them: each written as a picture into the build folder for a person to look
// at, and checked for what that person looks for in it.
#include "HubFixture.h"
#include "app/formDeviceInfo.h"
#include "meter/AnalogMeter.h"
#include "monitor/DashboardDials.h"
#include "platform/Color.h"
#include "platform/Panel.h"
#include "support/PictureChecks.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using picturecheck::expectEveryLabelWhole;
using picturecheck::showsWholeText;
using platform::TPanel;

// Pictures for a person to look at land in the build folder of the test program.
QString reviewFile(const char* name) {
    // The folder comes from the build definition SOLMIRA_REVIEW_DIR.
    return picturecheck::reviewFile(QStringLiteral(SOLMIRA_REVIEW_DIR), name);
}

// Angles in degrees, 0 straight down, growing clockwise on the screen.
QPoint pointAt(QPoint centre, double angle, double radius) {
    // For example, angle 90 with radius 10 gives centre + (-10, 0), to the left, and angle 0 gives
    // centre + (0, 10), below.
    const double rad = angle * std::numbers::pi / 180;
    return centre + QPoint(int(std::lround(-std::sin(rad) * radius)),
                           int(std::lround(std::cos(rad) * radius)));
}

// The polar radius of an ellipse, 1 / sqrt((sin/a)^2 + (cos/b)^2). With semi-axes (80, 81), angle
// 0 gives 81 and angle 90 gives 80.
double ellipseRadius(double angle, QPoint halfAxes) {
    const double rad = angle * std::numbers::pi / 180;
    const double x = std::sin(rad) / halfAxes.x();
    const double y = std::cos(rad) / halfAxes.y();
    return 1 / std::sqrt(x * x + y * y);
}

// The whole degrees at which the picture holds an unbroken stroke in the needle's colour
// from just outside the knob to most of the way out to the needle's tip.
std::vector<int> needleAngles(const QImage& picture, const QWidget* root, TAnalogMeter* dial) {
    // The picture is of the whole window, so the dial's centre is mapped into the root widget's
    // coordinates.
    const meter::Geometry g = dial->CurrentGeometry();
    const QPoint centre = dial->mapTo(root, g.CentrePoint);
    const QPoint reach = g.InnerHalfAxes - QPoint(1, 1) * (dial->NeedleWidth() + 1);
    // Integer division. A KnobSize of 20 on a 177 x 165 dial gives 20 * 342 / 400 = 17 pixels.
    const int knob = dial->KnobSize() * (dial->width() + dial->height()) / 400;
    // The needle is expected in the tick colour, and only an exact RGB match counts.
    const QRgb needle = platform::ToQColor(dial->TickColor()).rgb();
    std::vector<int> angles;
    for (int angle = 0; angle < 360; ++angle) {
        bool stroke = true;
        // The scan runs from 3 pixels past the knob to 80% of the reach, so an angle qualifies
        // only if every sampled pixel on that ray is needle-coloured.
        for (int r = knob + 3; stroke && r < 0.8 * ellipseRadius(angle, reach); ++r)
            stroke = picture.pixel(pointAt(centre, angle, r)) == needle;
        if (stroke)
            angles.push_back(angle);
    }
    return angles;
}

class DashboardReview : public HubFixture {
protected:
    // Indexes by the enumerator's integer value, so the order of this array must match DashDial's
    // order.
    TAnalogMeter* dial(DashDial d) {
        TAnalogMeter* dials[] = {w.amPV, w.amGrid, w.amBatCap, w.amBatCur, w.amLoad};
        return dials[int(d)];
    }
};

TEST_F(DashboardReview, TheMainWindowShowsTheSamplesInItsPanelsAndOnItsDials) {
    // The dials get their settings before the samples are parsed.
    setUpDials();
    w.InverterConnected = true;
    parseAllSamples();
    parse("QFET", QStringLiteral("(2016030412"));
    w.tmrPollTimer(); // the clock panel
    w.show();
    // Selects the first tab, the one whose dials are waited on and checked below.
    w.PageControl1->setCurrentIndex(0);
    // Each dial draws from its first size notification on.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (const DashDialSettings& settings : dashboardDials()) {
            if (dial(settings.dial)->CurrentGeometry().InnerHalfAxes.isNull())
                return false;
        }
        return true;
    }));
    const QImage picture = w.grab().toImage();
    // The grab must be exactly the client size for the mapped widget coordinates to index the
    // right pixels.
    ASSERT_EQ(picture.size(), QSize(TfrmMain::kClientWidth, TfrmMain::kClientHeight));
    EXPECT_TRUE(picture.save(reviewFile("mainWindow.png")));

    const std::pair<TPanel*, const char*> values[] = {
        {w.pnlSerial, "00029"},
        {w.pnlManu, "2014/10"},
        {w.pnlFW1, "3.10"},
        {w.pnlFW2, "0.31"},
        {w.pnlTime, "2016/03/04 06:31:44"},
        {w.pnlPVV, "107.9"},
        {w.pnlPVI, "0.1"},
        {w.pnlGridV, "235.6"},
        {w.pnlGridF, "50.0"},
        {w.pnlBattV, "57.6"},
        {w.pnlBattSOC, "94"},
        {w.pnlOutV, "236.4"},
        {w.pnlOutF, "50.0"},
        {w.pnlTemp, "44.0"},
        {w.pnlEnergyCol, "2016/03/04 12:00:00"},
    };
    for (const auto& [panel, text] : values)
        EXPECT_TRUE(showsWholeText(picture, &w, panel, QString::fromLatin1(text)));
    // The expected text matches the button's caption as it stands.
    EXPECT_TRUE(showsWholeText(picture, &w, w.Button6, QStringLiteral("Enegy collection started")));

    // Each dial: its caption below it, its reading on its face and its needle at the
    // reading's angle on its scale.
    struct Dial {
        DashDial dial;
        QLabel* caption;
        const char* captionText;
        TPanel* reading;
        const char* readingText;
        float value;
    };
    const Dial dials[] = {
        {DashDial::PV, w.lblPVInp, "PV Input Power", w.pnlPVReading, "12 W", 12},
        {DashDial::Grid, label("lblGrid"), "Grid Power", w.pnlGridReading, "1382 W (Drawing)",
         1382},
        {DashDial::BatCap, label("lblBatCap"), "Battery Capacity", w.pnlBatCapReading, "94 %", 94},
        {DashDial::BatCur, w.lblBattCurrent, "Battery Charge Current", w.pnlBatCurReading, "11.1 A",
         11.1f},
        {DashDial::Load, w.lblLoad, "Load Power", w.pnlLoadReading, "542.0 W", 542},
    };
    for (const Dial& d : dials) {
        const DashDialSettings& settings = dashboardDial(d.dial);
        TAnalogMeter* meter = dial(d.dial);
        SCOPED_TRACE(d.captionText);
        EXPECT_TRUE(showsWholeText(picture, &w, d.caption, QString::fromLatin1(d.captionText)));
        EXPECT_TRUE(showsWholeText(picture, &w, d.reading, QString::fromLatin1(d.readingText)));
        const int sweep = meter->AngularRange();
        // The unswept gap is split evenly at both ends. With a sweep of 270 the scale starts at
        // 45, so a value of 12 on a 0..100 range lands at 45 + 0.12 * 270 = 77.4 degrees.
        const double angle =
            (360 - sweep) / 2.0 + (d.value - settings.Min) / (settings.Max - settings.Min) * sweep;
        // A needle has width, so several neighbouring degrees can qualify. Both the first and the
        // last of them must lie within 2 degrees of the expected angle.
        const std::vector<int> seen = needleAngles(picture, &w, meter);
        ASSERT_FALSE(seen.empty()) << "no needle";
        EXPECT_LE(std::abs(seen.front() - angle), 2.0) << "the needle should be at " << angle;
        EXPECT_LE(std::abs(seen.back() - angle), 2.0) << "the needle should be at " << angle;
    }
    expectEveryLabelWhole(picture, &w, w.PageControl1->widget(0));
}

TEST_F(DashboardReview, TheDeviceInformationShowsTheSampleRecord) {
    parseAllSamples();
    w.show();
    // The window is kept in the shared pointer `frmDeviceInfo`, which is deleted and set to null
    // at the end, so no later test sees a stale pointer.
    frmDeviceInfo = new TfrmDeviceInfo(&w);
    QImage picture;
    // A zero-delay timer fires only once an event loop runs, so the grab happens while
    // `Button7Click` is running. Clicking Close then lets that call return.
    QTimer::singleShot(0, frmDeviceInfo, [&] {
        picture = frmDeviceInfo->grab().toImage();
        frmDeviceInfo->btnClose->click();
    });
    w.Button7Click();
    ASSERT_EQ(picture.size(), QSize(TfrmDeviceInfo::kClientWidth, TfrmDeviceInfo::kClientHeight));
    EXPECT_TRUE(picture.save(reviewFile("deviceInformation.png")));

    const std::pair<const char*, const char*> values[] = {
        {"pnlInvProdType", "PV Inverter"},
        {"pnlInvModelType", "PV3K"},
        {"pnlInvTopology", "Transformerless"},
        {"pnlInvManu", "2014/10"},
        {"pnlInvSerial", "00029"},
        {"pnlInvFW1", "3.10"},
        {"pnlInvFW2", "0.31"},
        {"pnlInvNomV", "360"},
        {"pnlInvNomOutV", "230"},
        {"pnlInvPF", "0.99"},
        {"pnlInvPhase", "1/1"},
        {"pnlRateOutVA", "3000"},
        {"pnlRateGridV", "230.0"},
        {"pnlRateGridA", "13.0"},
        {"pnlRateGridF", "50.0"},
        {"pnlRateBatV", "48.0"},
        {"pnlRateOutV", "230.0"},
        {"pnlRateOutA", "13.0"},
        {"pnlRateMPPTs", "1"},
        {"pnlRateMPPTA", "18.0"},
    };
    for (const auto& [name, text] : values) {
        // Panels are found by object name. A missing name stops the test here instead of
        // dereferencing null.
        const auto* panel = frmDeviceInfo->findChild<TPanel*>(QString::fromLatin1(name));
        ASSERT_NE(panel, nullptr) << name;
        EXPECT_TRUE(showsWholeText(picture, frmDeviceInfo, panel, QString::fromLatin1(text)));
    }
    expectEveryLabelWhole(picture, frmDeviceInfo, frmDeviceInfo);
    EXPECT_TRUE(
        showsWholeText(picture, frmDeviceInfo, frmDeviceInfo->btnClose, QStringLiteral("Close")));
    delete frmDeviceInfo;
    frmDeviceInfo = nullptr;
}

} // namespace
