// The main window's monitoring operations: poll cycle, reply parser, dashboard and dials,
// and the device-information window.
#include "app/formDeviceInfo.h"
#include "app/formSettings.h"
#include "formMain.h"
#include "meter/AnalogMeter.h"
#include "monitor/DashboardDials.h"
#include "monitor/LiveStatusDecoder.h"
#include "monitor/PadValue.h"
#include "monitor/PollCycle.h"
#include "monitor/ReplyParser.h"
#include "platform/Application.h"
#include "platform/Error.h"
#include "platform/ExceptionGuard.h"
#include "platform/Fonts.h"
#include "platform/IniFile.h"
#include "platform/Panel.h"
#include "platform/Timer.h"
#include "ui_formMain.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <array>
#include <utility>

namespace {

using Panel = platform::TPanel* TfrmMain::*;

// A dial, its reading panel and the panel of the layout it sits on, by DashDial.
struct DialSlot {
    // Filled by SetupAnalogMeters; until then it is null, and setDialValue and ClearFields skip a
    // null meter.
    TAnalogMeter* TfrmMain::*meter;
    // Created by SetupAnalogMeters as a child of the dial itself, so it stays null if that setup
    // never ran or failed first.
    Panel reading;
    // Must already point at a layout panel (setupDashboard assigns it), because SetupAnalogMeters
    // creates the dial on it without a check.
    Panel parent;
};

// Indexed by a DashDial cast to an integer, so the rows must stay in the enumeration's order;
// moving a row would send one dial's values to another dial.
const DialSlot kDialSlots[kDashDialCount] = {
    {&TfrmMain::amPV, &TfrmMain::pnlPVReading, &TfrmMain::pnlPV},
    {&TfrmMain::amGrid, &TfrmMain::pnlGridReading, &TfrmMain::pnlGrid},
    {&TfrmMain::amBatCap, &TfrmMain::pnlBatCapReading, &TfrmMain::pnlBatCap},
    {&TfrmMain::amBatCur, &TfrmMain::pnlBatCurReading, &TfrmMain::pnlBatCur},
    {&TfrmMain::amLoad, &TfrmMain::pnlLoadReading, &TfrmMain::pnlLoad},
};

// The dial is not range-checked: it must be one of the kDashDialCount values the table has rows
// for.
const DialSlot& slotOf(DashDial dial) {
    return kDialSlots[std::size_t(dial)];
}

// By LivePanel.
const Panel kLivePanels[] = {
    &TfrmMain::pnlTemp,    &TfrmMain::pnlPVV,   &TfrmMain::pnlPVI,
    &TfrmMain::pnlGridV,   &TfrmMain::pnlGridF, &TfrmMain::pnlBattV,
    &TfrmMain::pnlBattSOC, &TfrmMain::pnlOutV,  &TfrmMain::pnlOutF,
};

// The dashboard's value panels that a loss of the inverter blanks.
const Panel kBlankedPanels[] = {
    &TfrmMain::pnlSerial,    &TfrmMain::pnlManu,     &TfrmMain::pnlFW1,   &TfrmMain::pnlFW2,
    &TfrmMain::pnlTime,      &TfrmMain::pnlTemp,     &TfrmMain::pnlPVV,   &TfrmMain::pnlPVI,
    &TfrmMain::pnlGridV,     &TfrmMain::pnlGridF,    &TfrmMain::pnlBattV, &TfrmMain::pnlBattSOC,
    &TfrmMain::pnlRemChrgAh, &TfrmMain::pnlRemChrgW, &TfrmMain::pnlOutV,  &TfrmMain::pnlOutF,
};

// The device-information panels and what each shows, in the order they are filled.
const std::pair<platform::TPanel * TfrmDeviceInfo::*, QString TInvInfo::*> kDeviceInfoFields[] = {
    {&TfrmDeviceInfo::pnlInvSerial, &TInvInfo::SerialNo},
    {&TfrmDeviceInfo::pnlInvManu, &TInvInfo::ManuDate},
    {&TfrmDeviceInfo::pnlInvProdType, &TInvInfo::ProdType},
    {&TfrmDeviceInfo::pnlInvFW1, &TInvInfo::FW1},
    {&TfrmDeviceInfo::pnlInvFW2, &TInvInfo::FW2},
    {&TfrmDeviceInfo::pnlInvModelType, &TInvInfo::Model},
    {&TfrmDeviceInfo::pnlRateOutVA, &TInvInfo::RateOutVA},
    {&TfrmDeviceInfo::pnlInvPF, &TInvInfo::PFactor},
    {&TfrmDeviceInfo::pnlInvPhase, &TInvInfo::Phase},
    {&TfrmDeviceInfo::pnlInvNomV, &TInvInfo::NomDevVolt},
    {&TfrmDeviceInfo::pnlInvNomOutV, &TInvInfo::NomOutVolt},
    {&TfrmDeviceInfo::pnlRateGridV, &TInvInfo::RateGridVolt},
    {&TfrmDeviceInfo::pnlRateGridA, &TInvInfo::RateGridAmp},
    {&TfrmDeviceInfo::pnlRateGridF, &TInvInfo::RateGridFreq},
    {&TfrmDeviceInfo::pnlRateOutV, &TInvInfo::RateOutVolt},
    {&TfrmDeviceInfo::pnlRateOutA, &TInvInfo::RateOutAmp},
    {&TfrmDeviceInfo::pnlRateBatV, &TInvInfo::RateBatVolt},
    {&TfrmDeviceInfo::pnlRateMPPTs, &TInvInfo::RateNumMPPTs},
    {&TfrmDeviceInfo::pnlRateMPPTA, &TInvInfo::RateMPPTAmp},
    {&TfrmDeviceInfo::pnlInvTopology, &TInvInfo::Topology},
};

// Section of the settings file that SwitchLoadView writes LoadViewPower into.
const QString kGeneral = QStringLiteral("General");

// A null panel is skipped, so a caption written before the dashboard exists is dropped rather than
// faulting.
void setCaption(platform::TPanel* panel, const QString& caption) {
    if (panel)
        panel->setText(caption);
}

// The parser's, the live-status decoding's and the poll tick's view of the main window.
class MonitorHost final : public ReplyParserHost, public PollHost, public LiveStatusView {
public:
    // Built on the stack for each poll tick and each reply, and it keeps only the window
    // reference, so it holds no state between calls.
    explicit MonitorHost(TfrmMain& w) : w_(w) {}

    void setSettingsStatus(const QString& text) override {
        // Written while the settings window is hidden too; nothing before it exists.
        if (frmSettings)
            frmSettings->lblStatus->setText(text);
    }
    void addMemoLine(const QString& line) override { w_.AddMemoLine(line); }
    void setEnergyCollection(const QString& text) override { setCaption(w_.pnlEnergyCol, text); }
    // The log lock is held from here until the function returns, so the line is written while that
    // hold is in place.
    void writeLog(const QString& line) override {
        const auto hold = w_.HoldLog();
        w_.WriteLog(line);
    }
    void traceLog(const QString& line) override {
        const auto hold = w_.HoldLog();
        w_.TraceLog(line);
    }
    void processMessages() override { platform::processMessages(); }
    // A new decoder is built for each reply and given the window's load power, percentage and view
    // flag.
    void decodeLiveStatus(LiveStatusReply reply, const QString& ReturnStr) override {
        LiveStatusDecoder(*this, {w_.LoadPower, w_.LoadPerc, w_.LoadViewPower})
            .decode(reply, ReturnStr);
    }
    void updateMainPanels() override { w_.UpdateMainPanels(); }

    // kLivePanels is indexed the same way as kDialSlots, so its order must follow the LivePanel
    // enumeration.
    void setLivePanel(LivePanel panel, const QString& caption) override {
        setCaption(w_.*kLivePanels[std::size_t(panel)], caption);
    }
    // Values that arrive before SetupAnalogMeters has made this dial, or after it failed, are
    // dropped.
    void setDialValue(DashDial dial, float value) override {
        if (TAnalogMeter* meter = w_.*slotOf(dial).meter)
            meter->SetValue(value);
    }
    void setDialReading(DashDial dial, const QString& caption) override {
        setCaption(w_.*slotOf(dial).reading, caption);
    }
    void setSettingsBattV(const QString& caption) override {
        // Written while the settings window is hidden too; nothing before it exists.
        if (frmSettings)
            frmSettings->pnlBattV->setText(caption);
    }
    void setBatteryCurrentCaption(const QString& caption) override {
        w_.lblBattCurrent->setText(caption);
    }

    void setPollTimerEnabled(bool enabled) override { w_.tmrPoll->setEnabled(enabled); }
    bool pollTicked() override { return w_.chkPoll->isChecked(); }
    bool inverterConnected() override { return w_.InverterConnected; }
    void showInverterClock(const QString& caption) override { setCaption(w_.pnlTime, caption); }
    // Reads the in-flight flag under the command lock when that lock exists, and reads it without
    // a lock otherwise.
    bool sendingRequest() override {
        if (!w_.MRCommand)
            return w_.SendingRequest;
        const platform::ReadHold hold(*w_.MRCommand);
        return w_.SendingRequest;
    }
    // Every command from the poll tick goes out as ctPoll, with UseSec false and only the CRC
    // choice passed through.
    void sendCommand(const QString& command, bool useCrc) override {
        w_.SendCommand(command, ctPoll, false, useCrc);
    }

private:
    TfrmMain& w_;
};

// Runs a handler of the window from a Qt signal.
template <class Signal, class Sender>
void onSignal(TfrmMain* w, Sender* sender, Signal signal, void (TfrmMain::*handler)()) {
    // The window is the connection's context, so Qt drops the connection when the window is
    // destroyed; the handler runs inside platform::guarded.
    QObject::connect(sender, signal, w,
                     [w, handler] { platform::guarded([&] { (w->*handler)(); }); });
}

} // namespace

// Copies the designer's widgets into the window's own members, which the pointer-to-member tables
// above read. It must run before ClearFields, SetupAnalogMeters or UpdateMainPanels, because those
// dereference the members without checking them.
void TfrmMain::setupDashboard() {
    pnlSerial = ui->pnlSerial;
    pnlManu = ui->pnlManu;
    pnlFW1 = ui->pnlFW1;
    pnlFW2 = ui->pnlFW2;
    pnlTime = ui->pnlTime;
    pnlPV = ui->pnlPV;
    pnlGrid = ui->pnlGrid;
    pnlBatCap = ui->pnlBatCap;
    pnlBatCur = ui->pnlBatCur;
    pnlLoad = ui->pnlLoad;
    lblPVInp = ui->lblPVInp;
    lblBattCurrent = ui->lblBattCurrent;
    lblLoad = ui->lblLoad;
    lblPVV = ui->lblPVV;
    lblPVA = ui->lblPVA;
    pnlTemp = ui->pnlTemp;
    pnlPVV = ui->pnlPVV;
    pnlPVI = ui->pnlPVI;
    pnlGridV = ui->pnlGridV;
    pnlGridF = ui->pnlGridF;
    pnlBattV = ui->pnlBattV;
    pnlBattSOC = ui->pnlBattSOC;
    pnlRemChrgAh = ui->pnlRemChrgAh;
    pnlRemChrgW = ui->pnlRemChrgW;
    pnlOutV = ui->pnlOutV;
    pnlOutF = ui->pnlOutF;
    Button6 = ui->Button6;
    pnlEnergyCol = ui->pnlEnergyCol;
    pnlInvMode = ui->pnlInvMode;
    Button7 = ui->Button7;

    // A layout file gives font sizes in points only; these captions are 13 pixels high.
    for (QLabel* caption : {ui->lblPVInp, ui->lblGrid, ui->lblBatCap, ui->lblBattCurrent,
                            static_cast<QLabel*>(ui->lblLoad)})
        caption->setFont(platform::uiFont(13, true));

    // Radio items: choosing one checks it and unchecks the others.
    pmPVInput = new QMenu(this);
    pmPVInput->setObjectName(QStringLiteral("pmPVInput"));
    // A QActionGroup is exclusive by default, so at most one of the three items stays checked.
    auto* radio = new QActionGroup(pmPVInput);
    struct Item {
        QAction** item;
        const char* name;
        const char* caption;
    };
    const Item items[] = {
        {&miCombined, "miCombined", "Combined"},
        {&miArray1, "miArray1", "PV Array 1"},
        {&miArray2, "miArray2", "PV Array 2"},
    };
    // Each item is stored through i.item into its member. All three run the same handler, which
    // rereads whichever item is checked.
    for (const Item& i : items) {
        QAction* item = pmPVInput->addAction(QLatin1String(i.caption));
        *i.item = item;
        item->setObjectName(QLatin1String(i.name));
        item->setCheckable(true);
        radio->addAction(item);
        onSignal(this, item, &QAction::triggered, &TfrmMain::miCombinedClick);
    }
    // Combined is the starting choice, so UpdatePVData finds a checked item before the user opens
    // the menu.
    miCombined->setChecked(true);
    // ClearFields removes this menu again, and UpdatePVData restores it only while PVMultiArray is
    // set.
    pnlPV->SetPopupMenu(pmPVInput);

    onSignal(this, pnlLoad, &platform::TPanel::clicked, &TfrmMain::pnlLoadClick);
    onSignal(this, lblLoad, &platform::TPanel::clicked, &TfrmMain::lblLoadClick);
    onSignal(this, Button6, &QPushButton::clicked, &TfrmMain::Button6Click);
    onSignal(this, Button7, &QPushButton::clicked, &TfrmMain::Button7Click);
}

// Returns the dashboard to its unconnected look: no multi-array menu, blank panels and every dial
// at 0. The panels in kBlankedPanels are not null-checked, but the readings and dials are, since
// they may not exist yet.
void TfrmMain::ClearFields() {
    PVMultiArray = false;
    pnlPV->SetPopupMenu(nullptr);
    for (Panel panel : kBlankedPanels)
        (this->*panel)->clear();
    for (const DialSlot& slot : kDialSlots) {
        if (platform::TPanel* reading = this->*slot.reading)
            reading->clear();
    }
    for (const DialSlot& slot : kDialSlots) {
        if (TAnalogMeter* meter = this->*slot.meter)
            meter->SetValue(0);
    }
    // Any exception while blanking the device-information panels is swallowed.
    try {
        if (frmDeviceInfo) {
            for (const auto& [panel, field] : kDeviceInfoFields)
                (frmDeviceInfo->*panel)->clear();
        }
    } catch (...) {
        // The device-information window is a companion: blanking it must not keep the
        // main window from going on.
    }
}

// Works in two passes. The first creates every dial on its layout panel; the second puts a reading
// panel on each dial, in the dial's colour. An exception stops the work part-way and is logged,
// and the dials already made stay in place.
void TfrmMain::SetupAnalogMeters() {
    try {
        for (const DashDialSettings& settings : dashboardDials()) {
            const DialSlot& slot = slotOf(settings.dial);
            auto* meter = new TAnalogMeter(this->*slot.parent);
            this->*slot.meter = meter;
            meter->GetFont()->SetSize(8);
            meter->GetFont()->SetStyle(platform::fsBold);
            SetupDashboardDial(*meter, settings);
            meter->show();
        }
        // The Load dial's click handler toggles between power and percentage.
        amLoad->setOnClick([this](TAnalogMeter*) { amLoadClick(); });
        for (const DashDialSettings& settings : dashboardDials()) {
            const DialSlot& slot = slotOf(settings.dial);
            TAnalogMeter* meter = this->*slot.meter;
            auto* reading = new platform::TPanel(meter);
            this->*slot.reading = reading;
            reading->SetColor(meter->Color());
            reading->setText(settings.unit);
            reading->setFont(platform::uiFont(11, true));
            reading->SetBevelOuter(platform::TPanel::bvNone);
            // The geometry is relative to the dial, because the dial is the reading panel's
            // parent.
            reading->setGeometry(kReadingLeft, kReadingTop, kReadingWidth, kReadingHeight);
            reading->show();
        }
        // Gives the Load dial the range and caption that match the LoadViewPower setting loaded
        // from the settings file.
        SwitchLoadView();
    } catch (const std::exception& e) {
        const auto hold = HoldLog();
        WriteLog(QStringLiteral("SetupAnalogMeters - Error: ") + platform::messageOf(e));
    } catch (...) {
        const auto hold = HoldLog();
        WriteLog(QStringLiteral("SetupAnalogMeters - Error: Unknown exception"));
    }
}

// Applies the current LoadViewPower to the label, tooltip, dial range and reading, then saves it
// to the settings file on every call.
void TfrmMain::SwitchLoadView() {
    lblLoad->setText(LoadViewPower ? QStringLiteral("Load Power")
                                   : QStringLiteral("Load Percentage"));
    pnlLoad->setToolTip(LoadViewPower
                            ? QStringLiteral("Load Power - click to view Load Percentage")
                            : QStringLiteral("Load Percentage - click to view Load Power"));
    // Takes its value and caption from LoadPower when LoadViewPower is set, and from LoadPerc when
    // it is not.
    const LoadReading reading = loadReading(LoadViewPower, LoadPower, LoadPerc);
    if (amLoad) {
        // The range first, so that the dial clamps the old value into it.
        amLoad->SetMax(LoadViewPower ? kLoadPowerMax : kLoadPercentMax);
        // For example, a reading of 2500 shown in percentage view would be clamped to the range
        // just set.
        amLoad->SetValue(reading.value);
    }
    setCaption(pnlLoadReading, reading.caption);
    platform::IniFile(IniFileName)
        .writeBool(kGeneral, QStringLiteral("LoadViewPower"), LoadViewPower);
    // During start-up the reading shows only the unit, W or %, instead of the computed caption.
    if (StartingUp)
        setCaption(pnlLoadReading, LoadViewPower ? QStringLiteral("W") : QStringLiteral("%"));
}

// The label and the panel route their clicks here too, so every click point flips the view and
// saves it.
void TfrmMain::amLoadClick() {
    LoadViewPower = !LoadViewPower;
    SwitchLoadView();
}

void TfrmMain::lblLoadClick() {
    amLoadClick();
}

void TfrmMain::pnlLoadClick() {
    amLoadClick();
}

// Matches the PV captions and the popup menu to PVMultiArray and to whichever menu item is
// checked.
void TfrmMain::UpdatePVData() {
    pnlPV->SetPopupMenu(PVMultiArray ? pmPVInput : nullptr);
    if (!PVMultiArray) {
        lblPVInp->setText(QStringLiteral("PV Input Power"));
        lblPVV->setText(QStringLiteral("PV Input Voltage:"));
        lblPVA->setText(QStringLiteral("PV Input Current:"));
    }
    struct PVView {
        QAction* item;
        const char* power;
        const char* voltage;
        const char* current;
    };
    const PVView views[] = {
        {miCombined, "Combined PV Input Power", "PV Input Voltage:", "PV Input Current:"},
        {miArray1, "PV1 Input Power", "PV1 Input Voltage:", "PV1 Input Current:"},
        {miArray2, "PV2 Input Power", "PV2 Input Voltage:", "PV2 Input Current:"},
    };
    // Because the group is exclusive, at most one row's texts are applied.
    for (const PVView& view : views) {
        if (!view.item->isChecked())
            continue;
        lblPVInp->setText(QLatin1String(view.power));
        lblPVV->setText(QLatin1String(view.voltage));
        lblPVA->setText(QLatin1String(view.current));
    }
}

void TfrmMain::miCombinedClick() {
    UpdatePVData();
}

void TfrmMain::chkPollClick() {
    tmrPoll->setEnabled(chkPoll->isChecked());
}

// Each tick builds a fresh host and a fresh PollCycle over the window's request id, counters and
// clock fields, so all state that lasts between ticks lives in those fields.
void TfrmMain::tmrPollTimer() {
    MonitorHost host(*this);
    PollCycle(host, {ReqID, TC, Pollcntr, InvTime, dTime}).tmrPollTimer();
}

void TfrmMain::ProcessReturnString(QString CommandStr, QString ReturnStr) {
    // Without its locks the window is not set up (or no longer) to take a reply.
    if (!MRInvInfo)
        return;
    MonitorHost host(*this);
    // The parser receives InvInfo together with its lock, and the reply string is moved in.
    ReplyParser(host, {InvInfo, *MRInvInfo, InvTime, dTime})
        .ProcessReturnString(CommandStr, std::move(ReturnStr));
}

// Copies the values under each read lock in turn and updates the panels only after both holds are
// released, so no lock is held during widget calls.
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
    pnlSerial->setText(PadValue(serial));
    pnlManu->setText(PadValue(manu));
    pnlFW1->setText(PadValue(fw1));
    pnlFW2->setText(PadValue(fw2));
    pnlInvMode->setText(PadValue(mode));
}

// The :: prefix calls the free PadValue function; without it the call would resolve to this member
// and recurse.
QString TfrmMain::PadValue(const QString& Inp) {
    return ::PadValue(Inp);
}

// Sent as a poll command without CRC, so SendCommand drops it when there is no device or a request
// is still in flight.
void TfrmMain::Button6Click() {
    SendCommand(QStringLiteral("QFET"), ctPoll, false, false);
}

// Fills the panels in kDeviceInfoFields order under the info read lock, and releases that lock
// before the modal window runs its own event loop.
void TfrmMain::Button7Click() {
    if (!frmDeviceInfo || !MRInvInfo)
        return;
    {
        const platform::ReadHold hold(*MRInvInfo);
        for (const auto& [panel, field] : kDeviceInfoFields)
            (frmDeviceInfo->*panel)->setText(PadValue(InvInfo.*field));
    }
    frmDeviceInfo->ShowModal(this);
}
