// Decoding one reply, for each of the Debug tab's sample replies: the parser's own cost,
// the live-status decoding included, with a host that draws and logs nothing.
#include "debug/SampleReplies.h"
#include "monitor/LiveStatusDecoder.h"
#include "monitor/ReplyParser.h"

#include <benchmark/benchmark.h>

namespace {

// Serves as both the parser's host and its live-status view, so a reply is decoded end to end
// while drawing and logging cost nothing; the overrides that receive text or a value pass it to
// DoNotOptimize so the work that produced it is kept.
class NullHost final : public ReplyParserHost, public LiveStatusView {
public:
    void setSettingsStatus(const QString&) override {}
    void addMemoLine(const QString& line) override { benchmark::DoNotOptimize(line); }
    void setEnergyCollection(const QString&) override {}
    void writeLog(const QString&) override {}
    void traceLog(const QString&) override {}
    void processMessages() override {}
    // Each live-status reply gets a fresh decoder over this same object, so the decoder's cost
    // counts in the measurement.
    void decodeLiveStatus(LiveStatusReply reply, const QString& ReturnStr) override {
        LiveStatusDecoder(*this, {LoadPower, LoadPerc, true}).decode(reply, ReturnStr);
    }
    void updateMainPanels() override {}
    void setLivePanel(LivePanel, const QString& caption) override {
        benchmark::DoNotOptimize(caption);
    }
    void setDialValue(DashDial, float value) override { benchmark::DoNotOptimize(value); }
    void setDialReading(DashDial, const QString& caption) override {
        benchmark::DoNotOptimize(caption);
    }
    void setSettingsBattV(const QString&) override {}
    void setBatteryCurrentCaption(const QString&) override {}

private:
    // Never set; both strings are handed as they are to every decoder built in decodeLiveStatus.
    QString LoadPower;
    QString LoadPerc;
};

// The parser and its state are built once, outside the timed loop, so every iteration decodes the
// same reply into the same info.
void decodeSample(benchmark::State& state, const debug::SampleReply& sample) {
    NullHost host;
    TInvInfo info;
    platform::MultiReadLock lock;
    platform::TDateTime invTime = 0;
    platform::TDateTime dTime = 0;
    const QString command = QString::fromLatin1(sample.command);
    const QString reply = sample.reply() + u'\r';
    ReplyParser parser(host, {info, lock, invTime, dTime});
    for (auto _ : state) {
        parser.ProcessReturnString(command, reply);
        // Keeps the decoded results from being optimised away.
        benchmark::DoNotOptimize(info);
    }
    state.SetItemsProcessed(state.iterations());
}

// Runs during static initialisation, before main, and registers one benchmark per sample, named by
// its position counted from 1 and its command, such as "BM_Decode/3_<command>".
const int registered = [] {
    int n = 0;
    for (const auto& sample : debug::sampleReplies()) {
        // The lambda captures the sample by reference, so the list sampleReplies() returns must
        // stay alive while the benchmarks run.
        benchmark::RegisterBenchmark(
            (QStringLiteral("BM_Decode/%1_%2").arg(++n).arg(QString::fromLatin1(sample.command)))
                .toStdString()
                .c_str(),
            [&sample](benchmark::State& state) { decodeSample(state, sample); });
    }
    // The count is returned only so that registered has a value.
    return n;
}();

} // namespace
