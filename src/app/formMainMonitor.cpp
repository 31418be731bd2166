// The main window's monitoring operations: poll cycle, reply parser, dashboard and dials.
#include "formMain.h"
#include "app/formSettings.h"
#include "monitor/PadValue.h"
#include "monitor/PollCycle.h"
#include "monitor/ReplyParser.h"
#include "platform/Application.h"
#include "platform/Timer.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

// A panel of the window found by its name. Panels that are not laid out take no text.
void setPanel(TfrmMain& w, const char* name, const QString& text) {
    if (auto* panel = w.findChild<QLabel*>(QString::fromLatin1(name)))
        panel->setText(text);
}

// The parser's and the poll tick's view of the main window.
class MonitorHost final : public ReplyParserHost, public PollHost {
public:
    explicit MonitorHost(TfrmMain& w) : w_(w) {}

    void setSettingsStatus(const QString& text) override {
        // Written while the settings window is hidden too; nothing before it exists.
        if (frmSettings)
            frmSettings->lblStatus->setText(text);
    }
    void addMemoLine(const QString& line) override { w_.Memo1->appendPlainText(line); }
    void setEnergyCollection(const QString& text) override { setPanel(w_, "pnlEnergyCol", text); }
    void writeLog(const QString& line) override {
        const auto hold = w_.HoldLog();
        w_.WriteLog(line);
    }
    void traceLog(const QString& line) override {
        const auto hold = w_.HoldLog();
        w_.TraceLog(line);
    }
    void processMessages() override { platform::processMessages(); }
    void decodeLiveStatus(LiveStatusReply reply, const QString& ReturnStr) override {
        // The dashboard's live panels and dials are not laid out: nothing to write.
        Q_UNUSED(reply);
        Q_UNUSED(ReturnStr);
    }
    void updateMainPanels() override { w_.UpdateMainPanels(); }

    void setPollTimerEnabled(bool enabled) override { w_.tmrPoll->setEnabled(enabled); }
    bool pollTicked() override { return w_.chkPoll->isChecked(); }
    bool inverterConnected() override { return w_.InverterConnected; }
    void showInverterClock(const QString& caption) override { setPanel(w_, "pnlTime", caption); }
    bool sendingRequest() override {
        if (!w_.MRCommand)
            return w_.SendingRequest;
        const platform::ReadHold hold(*w_.MRCommand);
        return w_.SendingRequest;
    }
    void sendCommand(const QString& command, bool useCrc) override {
        w_.SendCommand(command, ctPoll, false, useCrc);
    }

private:
    TfrmMain& w_;
};

} // namespace

void TfrmMain::ClearFields() {}

void TfrmMain::SetupAnalogMeters() {}

void TfrmMain::chkPollClick() {
    tmrPoll->setEnabled(chkPoll->isChecked());
}

void TfrmMain::tmrPollTimer() {
    MonitorHost host(*this);
    PollCycle(host, {ReqID, TC, Pollcntr, InvTime, dTime}).tmrPollTimer();
}

void TfrmMain::ProcessReturnString(QString CommandStr, QString ReturnStr) {
    // Without its locks the window is not set up (or no longer) to take a reply.
    if (!MRInvInfo)
        return;
    MonitorHost host(*this);
    ReplyParser(host, {InvInfo, *MRInvInfo, InvTime, dTime})
        .ProcessReturnString(CommandStr, std::move(ReturnStr));
}

void TfrmMain::UpdateMainPanels() {
    if (!MRInvInfo || !MRInvData)
        return;
    QString serial, manu, fw1, fw2, mode;
    {
        const platform::ReadHold hold(*MRInvInfo);
        serial = InvInfo.SerialNo;
        manu = InvInfo.ManuDate;
        fw1 = InvInfo.FW1;
        fw2 = InvInfo.FW2;
    }
    {
        const platform::ReadHold hold(*MRInvData);
        mode = InvData.Mode;
    }
    setPanel(*this, "pnlSerial", PadValue(serial));
    setPanel(*this, "pnlManu", PadValue(manu));
    setPanel(*this, "pnlFW1", PadValue(fw1));
    setPanel(*this, "pnlFW2", PadValue(fw2));
    setPanel(*this, "pnlInvMode", PadValue(mode));
}

QString TfrmMain::PadValue(const QString& Inp) {
    return ::PadValue(Inp);
}
