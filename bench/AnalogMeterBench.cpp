// One dashboard dial (177 x 165, nine labelled ticks, three zones): what a full redraw
// costs (a range or colour change) and what a value change costs (the inner face), each
// including the transfer into the window's back store. The second is paid by every
// reading the poll cycle brings in.
#include "meter/AnalogMeter.h"
#include "platform/Fonts.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace {

struct Dashboard {
    Dashboard() {
        panel.resize(185, 199);
        dial = new TAnalogMeter(&panel);
        dial->GetFont()->SetSize(8);
        dial->GetFont()->SetStyle(platform::fsBold);
        panel.show();
        dial->SetCaption(QString());
        dial->SetShowValue(false);
        dial->SetMin(-3000);
        dial->SetMax(9000);
        dial->SetTickCount(9);
        dial->SetLowZoneColor(0x7FE97F);
        dial->SetLowZone(45);
        dial->SetOKZoneColor(0x7FE9E8);
        dial->SetHighZoneColor(0x7F7FE9);
        dial->SetHighZone(50);
        dial->SetShowTicksScale(true);
        dial->SetColor(0xF0CAA6);
        dial->setGeometry(4, 4, 177, 165);
        dial->SetTickDigits(0);
        QApplication::processEvents();
    }
    QWidget panel;
    TAnalogMeter* dial;
};

void BM_FullRedraw(benchmark::State& state) {
    Dashboard d;
    for (auto _ : state)
        d.dial->ForceRedraw();
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);

void BM_ValueChange(benchmark::State& state) {
    Dashboard d;
    float value = 0;
    for (auto _ : state) {
        value = value > 8000 ? -2000 : value + 137;
        d.dial->SetValue(value);
    }
}
BENCHMARK(BM_ValueChange)->Unit(benchmark::kMicrosecond);

void BM_ValueChangeWithValueText(benchmark::State& state) {
    Dashboard d;
    d.dial->SetShowValue(true);
    float value = 0;
    for (auto _ : state) {
        value = value > 8000 ? -2000 : value + 137;
        d.dial->SetValue(value);
    }
}
BENCHMARK(BM_ValueChangeWithValueText)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::loadApplicationFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
