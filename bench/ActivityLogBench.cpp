// The activity log rewrites its whole file after every line; this measures one line
// at the 15000-line cap, the case every poll exchange pays when trace logging is on.
#include "app/ActivityLog.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_WriteLogAtCap(benchmark::State& state) {
    QTemporaryDir dir;
    platform::setExecutableBaseNameForTests(QStringLiteral("solmiro"));
    ActivityLog log;
    for (int i = 0; i < ActivityLog::kMaxLines; ++i)
        log.write(
            QStringLiteral("CommThread - RD 00  28 32 33 35 2E 36 20 31 30  (warm-up %1)").arg(i));
    log.setWorkDir(dir.path() + u'/');
    for (auto _ : state)
        log.write(QStringLiteral("CommThread - RD 00  28 32 33 35 2E 36 20 31 30  ((235.6 10)"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteLogAtCap)->Unit(benchmark::kMillisecond);

void BM_WriteLogInMemory(benchmark::State& state) {
    ActivityLog log;
    for (auto _ : state)
        log.write(QStringLiteral("OnDeviceData - RD 00  28 41 0D 00  ((A)"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteLogInMemory);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
