// An error is added at the end of the day's error log, and its first four lines refreshed
// where they stand; only where one of them changes length is the file written whole, the
// rest of it kept. What one entry costs, in time and in peak memory, is measured for a
// day's file of the usual size and for ones another user could leave, many megabytes
// large, both ways.
#include "app/ErrorLog.h"
#include "platform/Regional.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The process's peak memory so far (VmHWM), in bytes.
double peakMemory() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024;
    }
    return 0;
}

// An entry in a day's file of state.range(0) MiB; where state.range(1) is 1, the version
// in the header changes length at every entry, so that each writes the file whole.
void BM_ErrorLogEntry(benchmark::State& state) {
    QTemporaryDir dir;
    ErrorLogContext context{dir.path() + u'/', QStringLiteral("1.0.0.0"), QStringLiteral("Linux")};
    const QString path = errorLogPath(context.workDir, platform::currentDateTime());
    QDir().mkpath(errorLogFolder(context.workDir));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            state.SkipWithError("cannot write the day's file");
        file.write("AppVer: 0\r\nOS: old\r\nWorkdir: old\r\nToday: 0\r\n");
        const QByteArray line = QByteArray(98, 'o') + "\r\n";
        for (qint64 written = 0; written < (state.range(0) << 20); written += line.size())
            file.write(line);
    }
    // The first entry gives the header the lengths the others keep.
    appendErrorLog(context, QStringLiteral("GetLatestWebVer - Error: a failure"));
    const bool whole = state.range(1) == 1;
    const double before = peakMemory();
    for (auto _ : state) {
        if (whole)
            context.appVer =
                context.appVer.size() == 7 ? QStringLiteral("1.0.0.10") : QStringLiteral("1.0.0.0");
        appendErrorLog(context, QStringLiteral("GetLatestWebVer - Error: a failure"));
    }
    state.counters["peak growth"] = benchmark::Counter(peakMemory() - before);
}
BENCHMARK(BM_ErrorLogEntry)
    ->ArgNames({"MiB", "whole"})
    ->Args({0, 0})
    ->Args({180, 0})
    ->Args({0, 1})
    ->Args({180, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
