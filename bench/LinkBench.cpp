// The device link's per-command costs: building a frame with its CRC and laying it into
// reports, and collecting the 136-byte QPIGS reply (137 bytes with its carriage return)
// from eighteen 9-byte input reports as the command thread's data handler does.
#include "link/Framing.h"
#include "link/TrafficDump.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

const QByteArray kQpigsText =
    "(235.6 101382 50.0 0002.7 236.4 00542 50.0 002.2 021 476.0 476.0 057.6 ---.- 094 00012 "
    "00000 ------ 107.9 ---.- ---.- 044.0 B---101101";

void BM_FrameWithCrcIntoReports(benchmark::State& state) {
    const QString command = QStringLiteral("QPIGS");
    for (auto _ : state) {
        const QByteArray frame = devlink::BuildFrame(command, ctPoll, true);
        benchmark::DoNotOptimize(devlink::SplitFrame(frame, 9));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameWithCrcIntoReports);

void BM_CrcOf136Characters(benchmark::State& state) {
    const QString text = QString::fromLatin1(kQpigsText + "\xE3\xA2");
    for (auto _ : state)
        benchmark::DoNotOptimize(devlink::GetCRC(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_CrcOf136Characters);

// The reply as it arrives: report ID 0, eight payload bytes, zero fill in the last one.
std::vector<QByteArray> replyReports() {
    const QByteArray reply = kQpigsText + "\xE3\xA2\r";
    std::vector<QByteArray> reports;
    for (qsizetype at = 0; at < reply.size(); at += 8) {
        QByteArray report(1, '\0');
        report += reply.mid(at, 8);
        report.append(9 - report.size(), '\0');
        reports.push_back(report);
    }
    return reports;
}

void collect(benchmark::State& state, bool traceLines) {
    const std::vector<QByteArray> reports = replyReports();
    for (auto _ : state) {
        QString reply;
        QString line;
        for (const QByteArray& report : reports) {
            const auto* bytes = reinterpret_cast<const quint8*>(report.constData());
            const devlink::ReportText text =
                devlink::ReadDump(bytes[0], bytes + 1, quint16(report.size() - 1));
            reply += text.characters;
            if (traceLines)
                line = QStringLiteral("CommThread - ") + text.dump + QStringLiteral(" (") +
                       text.characters + u')';
            if (text.endsReply)
                break;
        }
        benchmark::DoNotOptimize(reply);
        benchmark::DoNotOptimize(line);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Reassemble136ByteReply(benchmark::State& state) {
    collect(state, false);
}
BENCHMARK(BM_Reassemble136ByteReply);

void BM_Reassemble136ByteReplyWithTraceLines(benchmark::State& state) {
    collect(state, true);
}
BENCHMARK(BM_Reassemble136ByteReplyWithTraceLines);

} // namespace
