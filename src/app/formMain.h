#pragma once

#include "app/ActivityLog.h"
#include "app/OnlineConfig.h"
#include "app/WindowGeometry.h"
#include "link/CommandType.h"
#include "link/ThrdCommand.h"
#include "monitor/InvInfo.h"
#include "platform/Locks.h"
#include "platform/Regional.h"

#include <QPoint>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QCloseEvent;
class QLabel;
class QMenu;
class QMoveEvent;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class DottedVersion;
class TAnalogMeter;

namespace platform {
class HidController;
class HidDevice;
class SerialPort;
class TPanel;
class Timer;
} // namespace platform

namespace debug {
struct CaptureDecoding;
}

namespace devlink {
class LinkHost;
}

namespace Ui {
class frmMain;
}

// The main window and the program's hub: it holds the shared state (flags, locks,
// timers, the inverter records, the logs) and every room works through it. Each
// subsystem's operations live in a file of their own (formMain*.cpp); this one holds
// the window's lifecycle.
class TfrmMain : public QWidget {
    Q_OBJECT
public:
    // The window is laid out in pixels for 96 dpi and never rescaled. Its client area
    // is fixed; the outer size is what the window system adds around it, and is what
    // placement rules use.
    static constexpr int kClientWidth = 953;
    static constexpr int kClientHeight = 658;
    static constexpr int kOuterWidth = 959;
    static constexpr int kOuterHeight = 696;

    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // ---- State, in the documented order. Zero until FormCreate sets it. ----
    TInvInfo InvInfo;                     // guarded by MRInvInfo
    TInvData InvData;                     // guarded by MRInvData
    int Pollcntr = 0;                     // throttles the "not connected" log line
    platform::TDateTime InvTime = 0;      // estimated inverter clock; 0: no clock reply yet
    platform::TDateTime dTime = 0;        // PC clock minus inverter clock, in days
    std::unique_ptr<ActivityLog> LogFile; // the activity log; its lock is BlockWriteLog
    bool CheckingForUpdates = false;      // the version list is being downloaded
    bool MustClose = false;               // closing has been accepted
    bool UpdateSilent = false;
    bool CloseSplash = false; // closing the splash has been requested
    bool BusyIECheck = false; // the online probe is running
    bool Online = false;
    bool StartingUp = false;
    QString OSVer;
    QString WorkDir; // the work folder with a trailing "/", empty until known
    bool SplashClosed = false;
    std::shared_ptr<platform::HidDevice> CurrentDevice; // the checked-out inverter, or none
    // The last exchange started. Owned: joined before the next one starts and at shut-down.
    std::unique_ptr<TThrdCommand> ThrdCommand;
    TAnalogMeter* amPV = nullptr;
    TAnalogMeter* amGrid = nullptr;
    TAnalogMeter* amBatCap = nullptr;
    TAnalogMeter* amBatCur = nullptr;
    TAnalogMeter* amLoad = nullptr;
    platform::TPanel* pnlPVReading = nullptr;
    platform::TPanel* pnlGridReading = nullptr;
    platform::TPanel* pnlBatCapReading = nullptr;
    platform::TPanel* pnlBatCurReading = nullptr;
    platform::TPanel* pnlLoadReading = nullptr;
    int ReqID = 0;              // next slot of the poll cycle
    int TC = 0;                 // countdown to the next clock query
    bool LoadViewPower = false; // the load dial shows watts, else the load percentage
    QString LoadPower;          // as the last general-status reply sent them
    QString LoadPerc;
    bool PVMultiArray = false; // several PV arrays: the PV view menu is offered
    std::unique_ptr<platform::MultiReadLock> MRInvInfo;
    std::unique_ptr<platform::MultiReadLock> MRInvData;
    QString IniFileName;
    QString AppVer;
    // Read by the command thread without a lock: atomic so that is well defined.
    std::atomic<bool> FullLogging{false};
    bool SendingRequest = false; // a command is in flight; guarded by MRCommand
    std::unique_ptr<platform::MultiReadLock> MRCommand;
    bool InverterConnected = false;
    int PollInt = 0; // milliseconds

    // ---- Components of the layout ----
    QTabWidget* PageControl1 = nullptr;
    QCheckBox* chkPoll = nullptr;
    QCheckBox* chkAutoCheckUpdates = nullptr;
    QPlainTextEdit* Memo1 = nullptr; // the Debug tab's memo: the program's on-screen trace
    platform::HidController* HidCtl = nullptr;
    platform::Timer* tmrStartup = nullptr;
    platform::Timer* tmrSplash = nullptr;
    platform::Timer* tmrUpdate = nullptr;
    platform::Timer* tmrPoll = nullptr;
    // The "PV Generation" page: the " Inverter " strip, the five dial panels with the
    // captions under the dials, the live value panels and the energy-collection start.
    platform::TPanel* pnlSerial = nullptr;
    platform::TPanel* pnlManu = nullptr;
    platform::TPanel* pnlFW1 = nullptr;
    platform::TPanel* pnlFW2 = nullptr;
    platform::TPanel* pnlTime = nullptr;
    platform::TPanel* pnlPV = nullptr;
    platform::TPanel* pnlGrid = nullptr;
    platform::TPanel* pnlBatCap = nullptr;
    platform::TPanel* pnlBatCur = nullptr;
    platform::TPanel* pnlLoad = nullptr;
    QLabel* lblPVInp = nullptr;
    QLabel* lblBattCurrent = nullptr;
    platform::TPanel* lblLoad = nullptr; // a caption that takes clicks
    QLabel* lblPVV = nullptr;
    QLabel* lblPVA = nullptr;
    platform::TPanel* pnlTemp = nullptr;
    platform::TPanel* pnlPVV = nullptr;
    platform::TPanel* pnlPVI = nullptr;
    platform::TPanel* pnlGridV = nullptr;
    platform::TPanel* pnlGridF = nullptr;
    platform::TPanel* pnlBattV = nullptr;
    platform::TPanel* pnlBattSOC = nullptr;
    platform::TPanel* pnlRemChrgAh = nullptr;
    platform::TPanel* pnlRemChrgW = nullptr;
    platform::TPanel* pnlOutV = nullptr;
    platform::TPanel* pnlOutF = nullptr;
    QPushButton* Button6 = nullptr; // "Enegy collection started"
    platform::TPanel* pnlEnergyCol = nullptr;
    platform::TPanel* pnlInvMode = nullptr; // "Device Mode:" on the Debug page
    QMenu* pmPVInput = nullptr;             // the PV view menu: three radio items
    QAction* miCombined = nullptr;
    QAction* miArray1 = nullptr;
    QAction* miArray2 = nullptr;
    QPushButton* Button7 = nullptr; // "Inverter Information", on the Debug page
    // The hidden serial console's port: "COM1" unless told otherwise, opened only from
    // the console.
    platform::SerialPort* ComPort = nullptr;
    // Opens a file with the program the desktop associates with it; tests replace it.
    std::function<bool(const QString& path)> OpenDocument;

    // ---- Start-up and shut-down ----
    void FormCreate();
    static QString GetPublicDocumentsFolder();
    void tmrStartupTimer();
    void tmrSplashTimer();
    void CloseSplashScreen();
    void EnableCtrls();
    // Returns whether the window may close.
    bool FormCloseQuery();
    void FormDestroy();
    void WMDisplayChange();
    void WMMoving(WinRect& drag);

    // ---- Logs ----
    // BlockWriteLog: hold it to keep a group of lines together. Every single write
    // takes it too, so a caller cannot forget it.
    [[nodiscard]] platform::CriticalHold HoldLog();
    // Writes one line whatever FullLogging says.
    void WriteLog(const QString& Line);
    // Writes one trace line: only while FullLogging is on.
    void TraceLog(const QString& Line);
    void LogError(const QString& ErrMsg);

    // One line of the Debug tab's memo, the program's on-screen trace. Replies are bytes:
    // control characters show as their pictures so that every line stays one line.
    void AddMemoLine(const QString& Line);

    // ---- Settings, version, online probe and update check ----
    void LoadSettingsFromIni();
    QString GetAppVersion();
    QString GetOSDetails();
    virtual bool CheckOnline();
    void CheckForUpdate(bool Silent);
    void tmrUpdateTimer();
    // vApp: the published version with its dots deleted, or a failure code -1..-5;
    // WebVer: the same version number by number, which is what is compared.
    void GetLatestWebVer(int& vApp, DottedVersion& WebVer);
    // The probe page, the maker's host, the time limits and the browser opener.
    OnlineConfig WebConfig = OnlineConfig::fromEnvironment();

    // ---- Device link ----
    // The one way a command reaches the inverter; drops it silently when no inverter
    // is held or a command is in flight.
    void SendCommand(const QString& CommandStr, TCommandType CmdType, bool UseSec, bool UseCRC);
    static quint16 GetCRC(const QChar* ptr, quint16 len);
    static QString HexStrToStr(const QString& HexStr);
    // Handlers of HidCtl's events.
    void HidCtlDeviceChange();
    void DeviceData(platform::HidDevice& HidDev, quint8 ReportID, const quint8* Data, quint16 Size);
    void HidCtlDeviceDataError(platform::HidDevice& HidDev, quint32 Error);
    void HidCtlArrival(platform::HidDevice& HidDev);
    void HidCtlRemoval(platform::HidDevice& HidDev);

    // ---- Monitoring ----
    // The reply parser's entry, always on the GUI thread. Virtual so that tests of the
    // device link can watch what is handed over.
    virtual void ProcessReturnString(QString CommandStr, QString ReturnStr);
    // Refreshes the dashboard's identity panels and the Debug tab's device mode.
    void UpdateMainPanels();
    static QString PadValue(const QString& Inp);
    // Blanks the dashboard, the dials and the device-information panels; the records
    // stay as they are.
    void ClearFields();
    // Creates the five dials and their reading panels. A failure is logged and leaves
    // the dials not yet created absent: every later use copes with that.
    void SetupAnalogMeters();
    // Shows the load dial in the view LoadViewPower says, and remembers it.
    void SwitchLoadView();
    // A click on the load dial, its caption or its panel flips the load view.
    void amLoadClick();
    void lblLoadClick();
    void pnlLoadClick();
    void UpdatePVData();
    void miCombinedClick();
    // Asks the inverter since when it collects energy.
    void Button6Click();
    // Fills the device-information window with a snapshot of InvInfo and shows it.
    void Button7Click();
    void chkPollClick();
    void tmrPollTimer();

    // ---- Debug tab ----
    void Button1Click(); // "Settings": the settings window, modally
    void Button2Click(); // "Send Command", then the sample replies
    void Button3Click(); // "test data"
    void Button4Click(); // "crc"
    void Button5Click(); // "QE Validate"
    void Button8Click(); // "Open Log"
    void Edit3Change();
    void RichEdit1Change();
    // The hidden serial console.
    void Button_OpenClick();
    void btnSendClick();
    void ComPortAfterOpen();
    void ComPortAfterClose();
    void ComPortRxChar(int Count);

    // Waits until no command exchange is running; shut-down calls it before the log
    // and the locks go.
    void JoinCommandThread();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void OnlineCheck();
    void applyFixedSize();
    void placeWindow(int x, int y);
    void setSplashInfo(const QString& text);
    void destroySplash();
    void watchDisplayChanges();
    void setupHidCtl();
    void setupDashboard();
    void setupDebugTab();
    void showCaptureDecoding(const debug::CaptureDecoding& decoding);

    std::unique_ptr<Ui::frmMain> ui;
    // What the device link sees of this window.
    std::unique_ptr<devlink::LinkHost> linkHost_;
    QPoint placedAt_{INT_MIN, INT_MIN}; // where the program itself put the window
    bool positionPlaced_ = false;       // the settings have placed the window
    bool destroyed_ = false;
};

// The main window, set by the entry point before FormCreate runs.
extern TfrmMain* frmMain;
