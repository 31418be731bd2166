// The five dials as the dashboard sets them up from its own table: each is checked for
// what the dashboard needs of it (zones where the table puts them, the needle at its
// value, labels clear of the ticks) and written as a picture into the build folder for a
// person to look at.
#include "MeterTestSupport.h"
#include "meter/MeterGeometry.h"
#include "monitor/DashboardDials.h"

#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

// Beside DashDial, where the test framework looks for it.
static void PrintTo(DashDial dial, std::ostream* os) {
    static const char* const names[] = {"amPV", "amGrid", "amBatCap", "amBatCur", "amLoad"};
    *os << names[static_cast<int>(dial)];
}

namespace {

using metertest::bandPoint;
using metertest::colorOf;
using metertest::needlePoint;
using metertest::pixel;

std::string nameOf(DashDial dial) {
    std::ostringstream name;
    PrintTo(dial, &name);
    return name.str();
}

// A reading in the middle of ordinary use for each dial.
float sampleValue(DashDial dial) {
    switch (dial) {
    case DashDial::PV:
        return 2500;
    case DashDial::Grid:
        return 1200;
    case DashDial::BatCap:
        return 80;
    case DashDial::BatCur:
        return -20;
    case DashDial::Load:
        return 1800;
    }
    return 0;
}

// A dial on its panel, set up as the main window sets it up, showing its sample value.
class DashboardDials : public ::testing::TestWithParam<DashDial> {
protected:
    DashboardDials() : settings(dashboardDial(GetParam())) {
        panel.resize(185, 199);
        dial = new TAnalogMeter(&panel);
        dial->GetFont()->SetSize(8);
        dial->GetFont()->SetStyle(platform::fsBold);
        panel.show();
        SetupDashboardDial(*dial, settings);
        dial->SetValue(sampleValue(GetParam()));
    }

    // Angle of a percentage of the range on the dashboard's 270-degree sweep.
    static float angleAt(float percent) { return 45 + 2.7f * percent; }

    const DashDialSettings& settings;
    QWidget panel;
    TAnalogMeter* dial = nullptr;
};

TEST_P(DashboardDials, WritesItsPicture) {
    const QString folder = QStringLiteral(SOLMIRA_REVIEW_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QImage image = metertest::windowImage(*dial);
    ASSERT_EQ(image.size(), QSize(kDialWidth, kDialHeight));
    const QString file =
        folder + u'/' + QString::fromStdString(nameOf(GetParam())) + QStringLiteral(".png");
    EXPECT_TRUE(image.save(file)) << file.toStdString();
}

TEST_P(DashboardDials, ZonesWhereTheTablePutsThem) {
    const QImage& face = dial->FaceImage();
    const float low = angleAt(static_cast<float>(settings.LowZone));
    const float high =
        settings.okAndHighZones ? angleAt(static_cast<float>(settings.HighZone)) : 315.0f;
    EXPECT_EQ(pixel(face, bandPoint(*dial, (45 + low) / 2)), colorOf(settings.LowZoneColor));
    if (settings.okAndHighZones) {
        EXPECT_EQ(pixel(face, bandPoint(*dial, (low + high) / 2)), colorOf(settings.OKZoneColor));
        EXPECT_EQ(pixel(face, bandPoint(*dial, (high + 315) / 2)), colorOf(settings.HighZoneColor));
    } else {
        // The PV dial's one zone covers the whole sweep.
        for (float angle : {50.0f, 180.0f, 310.0f})
            EXPECT_EQ(pixel(face, bandPoint(*dial, angle)), colorOf(settings.LowZoneColor));
    }
    // Nothing below the centre, between the ends of the scale.
    for (float angle : {15.0f, 345.0f})
        EXPECT_EQ(pixel(face, bandPoint(*dial, angle, 0.25)), colorOf(kDialFaceColor));
}

TEST_P(DashboardDials, NeedleAtItsValueAndKnobInItsZoneColour) {
    const float value = sampleValue(GetParam());
    platform::TColor knob = settings.OKZoneColor;
    if (value <= dial->LowZoneValue())
        knob = settings.LowZoneColor;
    else if (value >= dial->HighZoneValue())
        knob = settings.HighZoneColor;
    EXPECT_EQ(pixel(dial->FaceImage(), dial->CurrentGeometry().CentrePoint + QPoint(1, 0)),
              colorOf(knob));
    // Ticks and labels share the needle's colour: without them only the needle is black.
    dial->SetShowTicks(false);
    dial->SetShowTicksScale(false);
    const QImage& face = dial->FaceImage();
    const float angle = 45 + 270 * (value - settings.Min) / (settings.Max - settings.Min);
    for (double fraction : {0.4, 0.7, 0.95}) {
        EXPECT_EQ(pixel(face, needlePoint(*dial, angle, fraction)), colorOf(platform::clBlack))
            << fraction;
        for (float off : {-10.0f, 10.0f})
            EXPECT_NE(pixel(face, needlePoint(*dial, angle + off, fraction)),
                      colorOf(platform::clBlack))
                << fraction << " " << off;
    }
}

TEST_P(DashboardDials, NoLabelRunsIntoItsTick) {
    // Ticks, labels and needle share one colour: each part's ink is what appears when only
    // it is switched on over the needle alone.
    dial->SetShowTicks(false);
    const QImage labels = dial->FaceImage();
    dial->SetShowTicksScale(false);
    const QImage needle = dial->FaceImage();
    dial->SetShowTicks(true);
    const QImage ticks = dial->FaceImage();
    dial->SetShowTicksScale(true);
    const std::vector<QPoint> labelInk = metertest::differences(labels, needle);
    const std::vector<QPoint> tickInk = metertest::differences(ticks, needle);
    ASSERT_FALSE(labelInk.empty());
    ASSERT_FALSE(tickInk.empty());
    // At least two clear pixels between a tick and any label: no label pixel lies within
    // two pixels (across or diagonally) of a tick pixel. "750" must not read "-750".
    for (const QPoint& l : labelInk) {
        for (const QPoint& t : tickInk) {
            const int apart = std::max(std::abs(l.x() - t.x()), std::abs(l.y() - t.y()));
            ASSERT_GT(apart, 2) << "label pixel (" << l.x() << ", " << l.y() << ") tick pixel ("
                                << t.x() << ", " << t.y() << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Dashboard, DashboardDials,
                         ::testing::Values(DashDial::PV, DashDial::Grid, DashDial::BatCap,
                                           DashDial::BatCur, DashDial::Load),
                         [](const ::testing::TestParamInfo<DashDial>& info) {
                             return nameOf(info.param);
                         });

} // namespace
