// One dashboard dial (the grid dial as the program's table sets it up: 177 x 165, nine
// labelled ticks, three zones): what a full redraw
// costs (a range or colour change) and what a value change costs (the inner face), each
// including the transfer into the window's back store. The second is paid by every
// reading the poll cycle brings in.
#include "meter/AnalogMeter.h"
#include "monitor/DashboardDials.h"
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
        SetupDashboardDial(*dial, dashboardDial(DashDial::Grid));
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
