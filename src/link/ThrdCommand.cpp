#include "ThrdCommand.h"

#include "link/Framing.h"
#include "link/TrafficDump.h"
#include "platform/Application.h"
#include "platform/Error.h"
#include "platform/Strings.h"

namespace {

std::atomic<int> waitSteps{200};
std::atomic<int> stepMs{10};

} // namespace

void TThrdCommand::SetWaitForTests(Wait wait) {
    waitSteps = wait.steps;
    stepMs = int(wait.step.count());
}

TThrdCommand::Wait TThrdCommand::DefaultWait() {
    return Wait{waitSteps.load(), std::chrono::milliseconds(stepMs.load())};
}

TThrdCommand::TThrdCommand(devlink::LinkHost& host, std::shared_ptr<platform::HidDevice> Device_,
                           QString Command_, QByteArray CommandStr_)
    : Device(std::move(Device_)), CommandStr(std::move(CommandStr_)), Command(std::move(Command_)),
      host_(host), wait_(DefaultWait()) {}

TThrdCommand::~TThrdCommand() {
    Join();
}

void TThrdCommand::Start() {
    thread_ = std::thread([this] { Execute(); });
}

void TThrdCommand::Join() {
    if (thread_.joinable())
        thread_.join();
}

bool TThrdCommand::Terminated() const {
    std::lock_guard lock(waitMutex_);
    return terminated_;
}

void TThrdCommand::Trace(const QString& line) {
    if (host_.FullLogging())
        host_.WriteLog(line);
}

void TThrdCommand::Execute() {
    try {
        Device->SetDataEvent([this](platform::HidDevice& d, quint8 id, const quint8* data,
                                    quint16 size) { DevData(d, id, data, size); });
        const int ToWrite = Device->Caps().OutputReportByteLength;
        Trace(QStringLiteral("ToWrite = ") + QString::number(ToWrite));
        // A report needs room for the ID and the carriage return; the writing is made for
        // at most 64 bytes of data, full-speed USB's longest interrupt packet.
        if (ToWrite < 2 || ToWrite > devlink::kMaxReportLength)
            throw platform::Error(QStringLiteral("Output report length %1 is outside 2..%2")
                                      .arg(ToWrite)
                                      .arg(devlink::kMaxReportLength));
        WriteReports(ToWrite);

        int counter = wait_.steps;
        {
            std::unique_lock lock(waitMutex_);
            while (counter > 0 && !terminated_) {
                wake_.wait_for(lock, wait_.step, [this] { return terminated_; });
                if (!terminated_)
                    --counter;
            }
        }
        if (counter <= 0 && ClaimEnd()) {
            Trace(QStringLiteral("CommThread timeout occured - closing tread"));
            EndExchange();
        }
    } catch (const std::exception& e) {
        host_.WriteLog(QStringLiteral("CommThread created an Error: ") + platform::messageOf(e));
        if (ClaimEnd())
            EndExchange();
    } catch (...) {
        host_.WriteLog(QStringLiteral("CommThread created an Error: Unknown exception"));
        if (ClaimEnd())
            EndExchange();
    }
}

void TThrdCommand::WriteReports(int ToWrite) {
    const std::vector<QByteArray> reports = devlink::SplitFrame(CommandStr, ToWrite);
    replyFrom_ = Device->WritesBegun() + reports.size();
    const QString frameText = platform::bytesToText(CommandStr);
    qsizetype at = 0; // where this report's part of the frame starts
    for (const QByteArray& report : reports) {
        if (Ended())
            return; // a finished exchange writes nothing more
        const qsizetype part = qMin<qsizetype>(ToWrite - 1, CommandStr.size() - at);
        if (host_.FullLogging()) {
            // The dump stops after the carriage return: the zero fill is not shown.
            qsizetype shown = 1;
            while (shown < report.size()) {
                const bool cr = report[shown] == 0x0D;
                ++shown;
                if (cr)
                    break;
            }
            host_.WriteLog(QStringLiteral("BufStr <= ToWrite-2: ") +
                           devlink::HexBytes(report, 0, 1) + u' ' +
                           devlink::HexBytes(report, 1, shown) + QStringLiteral(" (") +
                           frameText.mid(at, part) + u')');
        }
        at += part;
        int written = 0;
        int error = 0;
        const bool ok = Device->WriteFile(report, written, error);
        if (!ok)
            Trace(QStringLiteral("CommThread Write Error: ") +
                  devlink::SystemError(quint32(error)));
        else
            Trace(QStringLiteral("CommThread - WR ") + devlink::HexBytes(report, 0, 1) + u' ' +
                  devlink::HexBytes(report, 1, written) + QStringLiteral(" (") + frameText + u')');
    }
}

void TThrdCommand::DevData(platform::HidDevice& HidDev, quint8 ReportID, const quint8* Data,
                           quint16 Size) {
    if (Ended() || HidDev.ReportWriteCount() < replyFrom_) {
        // Not this exchange's: it has ended, or the report was read before the frame went
        // out. The idle handler shows it.
        if (const auto idle = host_.IdleDataHandler())
            idle(HidDev, ReportID, Data, Size);
        return;
    }
    const devlink::ReportText text = devlink::ReadDump(ReportID, Data, Size);
    ReturnStr += text.characters;
    Trace(QStringLiteral("CommThread - ") + text.dump + QStringLiteral(" (") + text.characters +
          u')');
    if (!text.endsReply || !ClaimEnd())
        return;
    // The in-flight mark stays set while the parser runs, so that nothing it lets run
    // starts another command before the hand-over has returned.
    UpdateReturnValues();
    EndExchange();
}

void TThrdCommand::UpdateReturnValues() {
    try {
        Trace(QStringLiteral("CommThread - Returning values"));
        host_.ClearMemo();
        host_.ProcessReturnString(Command, ReturnStr);
        platform::processMessages();
    } catch (...) {
        // The parser logs its own failures; the exchange ends all the same.
    }
}

bool TThrdCommand::ClaimEnd() {
    bool expected = false;
    return ended_.compare_exchange_strong(expected, true);
}

// The idle handler goes back before the mark is cleared: once it is clear the next
// exchange may bind its own handler at once, and that binding must not be overwritten.
void TThrdCommand::EndExchange() {
    Device->SetDataEvent(host_.IdleDataHandler());
    host_.ClearSendingRequest();
    {
        std::lock_guard lock(waitMutex_);
        terminated_ = true;
    }
    wake_.notify_all();
}
