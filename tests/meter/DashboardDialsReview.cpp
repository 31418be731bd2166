// The five dials as the dashboard sets them up, written as pictures into the build folder
// for a person to look at. Nothing is compared: this is the review copy of the look.
#include "MeterTestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using platform::TColor;

struct DashboardDial {
    const char* name;
    float min, max;
    TColor lowColor;
    int lowPercent;
    bool okAndHigh; // the PV dial sets only its low zone
    TColor okColor, highColor;
    int highPercent;
    float value;
};

constexpr TColor kDialFace = 0xF0CAA6;

const DashboardDial kDials[] = {
    {"amPV", 0, 6000, 0xCB955B, 100, false, 0, 0, 0, 2500},
    {"amGrid", -3000, 9000, 0x7FE97F, 45, true, 0x7FE9E8, 0x7F7FE9, 50, 1200},
    {"amBatCap", 0, 100, 0x7F7FE9, 55, true, 0x7FE9E8, 0x7FE97F, 95, 80},
    {"amBatCur", -100, 100, 0x7F7FE9, 20, true, 0x7FE9E8, 0x7FE97F, 50, -20},
    {"amLoad", 0, 8000, 0x7FE97F, 25, true, 0x7FE9E8, 0x7F7FE9, 33, 1800},
};

TEST(DashboardDialsReview, WritesOnePictureOfEachDial) {
    const QString folder = QStringLiteral(SOLMIRA_REVIEW_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const DashboardDial& d : kDials) {
        QWidget panel;
        panel.resize(185, 199);
        auto* dial = new TAnalogMeter(&panel);
        dial->GetFont()->SetSize(8);
        dial->GetFont()->SetStyle(platform::fsBold);
        panel.show();
        dial->SetCaption(QString());
        dial->SetShowValue(false);
        dial->SetMin(d.min);
        dial->SetMax(d.max);
        dial->SetTickCount(9);
        dial->SetLowZoneColor(d.lowColor);
        dial->SetLowZone(d.lowPercent);
        if (d.okAndHigh) {
            dial->SetOKZoneColor(d.okColor);
            dial->SetHighZoneColor(d.highColor);
            dial->SetHighZone(d.highPercent);
        }
        dial->SetAngularRange(270);
        dial->SetShowTicksScale(true);
        dial->SetColor(kDialFace);
        dial->SetShowBackgound(false);
        dial->GetFont()->SetColor(platform::clBlack);
        dial->SetTickColor(platform::clBlack);
        dial->setGeometry(4, 4, 177, 165);
        dial->SetValueDigits(0);
        dial->SetTickDigits(0);
        dial->SetValue(d.value);
        const QImage image = metertest::windowImage(*dial);
        ASSERT_EQ(image.size(), QSize(177, 165));
        const QString file = folder + u'/' + QString::fromLatin1(d.name) + QStringLiteral(".png");
        EXPECT_TRUE(image.save(file)) << file.toStdString();
    }
}

} // namespace
