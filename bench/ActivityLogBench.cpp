// The activity log is written for every poll exchange when trace logging is on, so what
// one line costs at the 15000-line cap (time, and bytes handed to the kernel and to the
// disk) is what the program pays all day. Reading the log at start-up is measured for a
// log at the cap and for one many times larger.
#include "app/ActivityLog.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QString kTraceLine =
    QStringLiteral("CommThread - RD 00  28 32 33 35 2E 36 20 31 30  ((235.6 10)");

// The process's own I/O counters: wchar counts every byte passed to write(), write_bytes
// the pages it dirtied for the disk, cancelled_write_bytes the dirty pages that never
// reached it because their file was replaced or truncated first.
struct IoCounters {
    double wchar = 0;
    double writeBytes = 0;
    double cancelledWriteBytes = 0;
};

IoCounters readIoCounters() {
    IoCounters io;
    QFile file(QStringLiteral("/proc/self/io"));
    if (!file.open(QIODevice::ReadOnly))
        return io;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(':');
        if (parts.size() != 2)
            continue;
        const double value = parts[1].trimmed().toDouble();
        if (parts[0] == "wchar")
            io.wchar = value;
        else if (parts[0] == "write_bytes")
            io.writeBytes = value;
        else if (parts[0] == "cancelled_write_bytes")
            io.cancelledWriteBytes = value;
    }
    return io;
}

void BM_WriteLogAtCap(benchmark::State& state) {
    QTemporaryDir dir;
    platform::setExecutableBaseNameForTests(QStringLiteral("solmiro"));
    ActivityLog log;
    for (int i = 0; i < ActivityLog::kMaxLines - 1; ++i)
        log.write(kTraceLine + QStringLiteral(" warm-up %1").arg(i));
    log.setWorkDir(dir.path() + u'/');
    log.write(kTraceLine); // the file now holds the log at its cap
    const IoCounters before = readIoCounters();
    for (auto _ : state)
        log.write(kTraceLine);
    const IoCounters after = readIoCounters();
    state.SetItemsProcessed(state.iterations());
    using benchmark::Counter;
    state.counters["wchar/line"] = Counter(after.wchar - before.wchar, Counter::kAvgIterations);
    state.counters["disk/line"] =
        Counter(after.writeBytes - before.writeBytes, Counter::kAvgIterations);
    state.counters["cancelled/line"] =
        Counter(after.cancelledWriteBytes - before.cancelledWriteBytes, Counter::kAvgIterations);
}
BENCHMARK(BM_WriteLogAtCap)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// A log whose file refuses every line: 1, the name links to /dev/null; 2, the work folder
// has gone. Each refused line leaves its error line in memory too, and the lines waiting
// for the file grow all the time, so the time per line shows whether a refused line costs
// what a written one does (BM_WriteLogAtCap) whatever waits.
void BM_WriteLogRefused(benchmark::State& state) {
    QTemporaryDir dir;
    platform::setExecutableBaseNameForTests(QStringLiteral("solmiro"));
    ActivityLog log;
    const QString work = dir.path() + QStringLiteral("/work/");
    QDir().mkpath(work);
    log.setWorkDir(work);
    log.write(kTraceLine);
    if (state.range(0) == 1) {
        QFile::remove(work + QStringLiteral("solmiro.log"));
        QFile::link(QStringLiteral("/dev/null"), work + QStringLiteral("solmiro.log"));
    } else {
        QDir(work).removeRecursively();
    }
    const double encodedBefore = double(log.bytesEncoded());
    for (auto _ : state)
        log.write(kTraceLine);
    state.SetItemsProcessed(state.iterations());
    state.counters["encoded/line"] = benchmark::Counter(double(log.bytesEncoded()) - encodedBefore,
                                                        benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WriteLogRefused)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_WriteLogInMemory(benchmark::State& state) {
    ActivityLog log;
    for (auto _ : state)
        log.write(QStringLiteral("OnDeviceData - RD 00  28 41 0D 00  ((A)"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteLogInMemory);

// Start-up reads an existing log of state.range(0) lines.
void BM_LoadLog(benchmark::State& state) {
    QTemporaryDir dir;
    platform::setExecutableBaseNameForTests(QStringLiteral("solmiro"));
    {
        QFile file(dir.filePath(QStringLiteral("solmiro.log")));
        if (!file.open(QIODevice::WriteOnly))
            state.SkipWithError("cannot write the log");
        const QByteArray line = "2016/05/04 13:07:09:042 - " + kTraceLine.toLatin1() + "\r\n";
        for (qint64 i = 0; i < state.range(0); ++i)
            file.write(line);
    }
    for (auto _ : state) {
        ActivityLog log;
        log.setWorkDir(dir.path() + u'/');
        log.load();
        benchmark::DoNotOptimize(log.lines().size());
    }
}
BENCHMARK(BM_LoadLog)->Arg(15000)->Arg(300000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
