// The main window's device-link operations: sending a command, the HID controller's
// events and the idle data handler.
#include "formMain.h"
#include "link/DeviceDiscovery.h"
#include "link/Framing.h"
#include "link/LinkHost.h"
#include "platform/Application.h"
#include "platform/Error.h"
#include "platform/HidController.h"

#include <QPlainTextEdit>

namespace {

// What the device link sees of the main window. The command thread calls the first five
// from its own thread.
class MainLinkHost : public devlink::LinkHost {
public:
    explicit MainLinkHost(TfrmMain& main) : main_(main) {}

    bool FullLogging() const override { return main_.FullLogging; }
    void WriteLog(const QString& Line) override { main_.WriteLog(Line); }
    platform::CriticalHold HoldLog() override { return main_.HoldLog(); }
    void ClearSendingRequest() override {
        if (!main_.MRCommand)
            return;
        platform::WriteHold hold(*main_.MRCommand);
        main_.SendingRequest = false;
    }
    platform::HidDataEvent IdleDataHandler() override {
        return
            [this](platform::HidDevice& HidDev, quint8 ReportID, const quint8* Data, quint16 Size) {
                main_.DeviceData(HidDev, ReportID, Data, Size);
            };
    }

    void ClearMemo() override {
        if (main_.Memo1)
            main_.Memo1->clear();
    }
    void AddMemoLine(const QString& Line) override { main_.AddMemoLine(Line); }
    void ProcessReturnString(const QString& CommandStr, const QString& ReturnStr) override {
        main_.ProcessReturnString(CommandStr, ReturnStr);
    }
    void ClearFields() override { main_.ClearFields(); }

private:
    TfrmMain& main_;
};

} // namespace

void TfrmMain::setupHidCtl() {
    linkHost_ = std::make_unique<MainLinkHost>(*this);
    HidCtl = new platform::HidController(this);
    HidCtl->setOnDeviceChange([this] { HidCtlDeviceChange(); });
    HidCtl->setOnDeviceData([this](platform::HidDevice& HidDev, quint8 ReportID, const quint8* Data,
                                   quint16 Size) { DeviceData(HidDev, ReportID, Data, Size); });
    HidCtl->setOnDeviceDataError([this](platform::HidDevice& HidDev, quint32 Error) {
        HidCtlDeviceDataError(HidDev, Error);
    });
    HidCtl->setOnArrival([this](platform::HidDevice& HidDev) { HidCtlArrival(HidDev); });
    HidCtl->setOnRemoval([this](platform::HidDevice& HidDev) { HidCtlRemoval(HidDev); });
    // A device that cannot be opened, a bus that went away: the only trace the user gets.
    HidCtl->setOnLog([this](const QString& line) { WriteLog(line); });
    HidCtl->start();
}

// The exchange a previous call started has ended by the time the in-flight mark is clear;
// its thread is at most finishing its last step.
void TfrmMain::JoinCommandThread() {
    if (!ThrdCommand)
        return;
    ThrdCommand->Join();
    ThrdCommand.reset();
}

void TfrmMain::SendCommand(const QString& CommandStr, TCommandType CmdType, bool UseSec,
                           bool UseCRC) {
    Q_UNUSED(UseSec); // callers pass it; frames and behaviour are the same either way
    platform::processMessages();
    if (!MRCommand)
        return;
    {
        platform::ReadHold hold(*MRCommand);
        if (!CurrentDevice || SendingRequest)
            return;
    }
    JoinCommandThread();
    ThrdCommand = std::make_unique<TThrdCommand>(*linkHost_, CurrentDevice, CommandStr,
                                                 devlink::BuildFrame(CommandStr, CmdType, UseCRC));
    {
        platform::WriteHold hold(*MRCommand);
        SendingRequest = true;
    }
    try {
        ThrdCommand->Start();
    } catch (const std::exception& e) {
        {
            platform::WriteHold hold(*MRCommand);
            SendingRequest = false;
        }
        ThrdCommand.reset();
        WriteLog(QStringLiteral("CommThread created an Error: ") + platform::messageOf(e));
    }
}

quint16 TfrmMain::GetCRC(const QChar* ptr, quint16 len) {
    return devlink::GetCRC(QStringView(ptr, len));
}

QString TfrmMain::HexStrToStr(const QString& HexStr) {
    return devlink::HexStrToStr(HexStr);
}

void TfrmMain::HidCtlDeviceChange() {
    devlink::DeviceChange(*HidCtl, *linkHost_, {CurrentDevice, InverterConnected, ReqID});
}

void TfrmMain::DeviceData(platform::HidDevice& HidDev, quint8 ReportID, const quint8* Data,
                          quint16 Size) {
    Q_UNUSED(HidDev);
    const QString line = devlink::IdleDataLine(ReportID, Data, Size);
    linkHost_->AddMemoLine(line);
    TraceLog(line);
}

void TfrmMain::HidCtlDeviceDataError(platform::HidDevice& HidDev, quint32 Error) {
    Q_UNUSED(HidDev);
    TraceLog(devlink::ReadErrorLine(Error));
}

void TfrmMain::HidCtlArrival(platform::HidDevice& HidDev) {
    Q_UNUSED(HidDev);
}

void TfrmMain::HidCtlRemoval(platform::HidDevice& HidDev) {
    Q_UNUSED(HidDev);
}
