#include "formMain.h"

#include "app/ErrorLog.h"
#include "app/KtDialogs.h"
#include "app/formSplash.h"
#include "meter/AnalogMeter.h"
#include "platform/Application.h"
#include "platform/Error.h"
#include "platform/ExceptionGuard.h"
#include "platform/FileWriting.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Panel.h"
#include "platform/Strings.h"
#include "platform/Timer.h"
#include "ui_formMain.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QThread>

TfrmMain* frmMain = nullptr;

namespace {

const QString kGeneral = QStringLiteral("General");
const QString kAppTitleCaption = QStringLiteral("Application.Title");

// The bounding rectangle of all monitors.
WinRect desktopRect() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? toWinRect(screen->virtualGeometry()) : WinRect{};
}

// The memo shows every line as one line. A carriage return or a line feed inside it would
// start a new one, and a NUL would vanish, so control characters are shown by their
// pictures (U+2400 and on): "(A" then CR and NUL reads "(A␍␀".
QString memoText(const QString& line) {
    QString text = line;
    for (QChar& c : text) {
        if (c.unicode() < 0x20)
            c = QChar(char16_t(0x2400 + c.unicode()));
        else if (c.unicode() == 0x7F || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QChar(char16_t(0x2421));
    }
    return text;
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::frmMain>()) {
    ui->setupUi(this);
    PageControl1 = ui->PageControl1;
    chkPoll = ui->chkPoll;
    chkAutoCheckUpdates = ui->chkAutoCheckUpdates;
    Memo1 = ui->Memo1;
    setupDashboard();
    applyFixedSize();

    // The layout's timers, all disabled until the program arms them.
    tmrStartup = new platform::Timer(100, this);
    tmrSplash = new platform::Timer(10, this);
    tmrUpdate = new platform::Timer(7000, this);
    tmrPoll = new platform::Timer(50, this);
    tmrStartup->setOnTimer([this] { tmrStartupTimer(); });
    tmrSplash->setOnTimer([this] { tmrSplashTimer(); });
    tmrUpdate->setOnTimer([this] { tmrUpdateTimer(); });
    tmrPoll->setOnTimer([this] { tmrPollTimer(); });

    // Any change of the check mark, by a click or by code, switches the poll timer.
    connect(chkPoll, &QCheckBox::toggled, this,
            [this] { platform::guarded([this] { chkPollClick(); }); });

    setupDebugTab();
    watchDisplayChanges();
    // Created with the window, so that its first device-change notice runs at the first
    // event pump of FormCreate.
    setupHidCtl();
}

TfrmMain::~TfrmMain() {
    FormDestroy();
}

void TfrmMain::FormCreate() {
    FullLogging = true;
    InverterConnected = false;
    Pollcntr = 20;
    ClearFields();
    InvTime = 0;
    LogFile = std::make_unique<ActivityLog>();
    WorkDir.clear();
    ReqID = 0;
    MRCommand = std::make_unique<platform::MultiReadLock>();
    MRInvInfo = std::make_unique<platform::MultiReadLock>();
    MRInvData = std::make_unique<platform::MultiReadLock>();
    SendingRequest = false;
    MustClose = false;
    UpdateSilent = true;
    BusyIECheck = false;
    Online = false;
    StartingUp = true;
    AppVer = GetAppVersion();
    OSVer = GetOSDetails();

    WorkDir = platform::Trim(GetPublicDocumentsFolder());
    if (WorkDir.isEmpty()) {
        CloseSplashScreen();
        MsgBox(QStringLiteral("Unable to determine My Documents folder path - application will "
                              "now close."),
               0, kAppTitleCaption);
        LogError(QStringLiteral("Unable to determine My Documents folder path."));
        platform::terminate();
        return;
    }
    WorkDir += platform::applicationTitle() + u'/';
    platform::forceDirectories(WorkDir);
    // A crash in the middle of replacing the log, the settings or an error log leaves
    // its temporary file behind.
    platform::removeLeftoverTemporaryFiles(WorkDir);
    platform::removeLeftoverTemporaryFiles(errorLogFolder(WorkDir));
    // The log or the settings file may be a link to a file kept elsewhere, whose
    // replaces leave their temporary files beside it.
    for (const QString& extension : {QStringLiteral(".log"), QStringLiteral(".ini")})
        platform::removeLeftoverTemporaryFilesOf(WorkDir + platform::executableBaseName() +
                                                 extension);

    LogFile->setWorkDir(WorkDir);
    try {
        LogFile->load();
    } catch (const platform::RefusedLinkError& e) {
        // Nothing of a file that another user's link leads to enters the program, nor is
        // it moved: the log starts as if there were none, and its writes are refused
        // the same way.
        LogError(QStringLiteral("The activity log could not be read (%1). It is left as it is, "
                                "and the log starts anew in memory.")
                     .arg(e.message()));
    } catch (const std::exception& e) {
        // An unreadable log must not stop the program, nor be overwritten: it moves
        // aside under a name that says why, and the program starts a fresh one. Where it
        // cannot be moved, it stays as it is, and nothing of it is lost.
        const QString path = LogFile->filePath();
        const QString aside =
            QFileInfo(path).fileName() + QStringLiteral(".unreadable-") +
            platform::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
        QString outcome;
        try {
            outcome = QStringLiteral("It was moved to ") + platform::moveAside(path, aside);
        } catch (const std::exception& notMoved) {
            LogFile->keepUnreadFile();
            outcome = QStringLiteral("It could not be moved aside (%1). It is left as it is: "
                                     "nothing of it is replaced, new lines are added at its end "
                                     "where it is a file, and the log is kept in memory.")
                          .arg(platform::messageOf(notMoved));
        }
        LogError(QStringLiteral("The activity log could not be read (%1). %2")
                     .arg(platform::messageOf(e), outcome));
    }
    {
        const auto hold = HoldLog();
        WriteLog(QString(97, u'*'));
        WriteLog(QStringLiteral("Solmira (") + AppVer + QStringLiteral(") is starting up."));
    }

    IniFileName = WorkDir + platform::executableBaseName() + QStringLiteral(".ini");
    CloseSplash = false;
    SplashClosed = false;
    if (frmSplash) {
        frmSplash->lblVersion->setText(QStringLiteral("Version: ") + AppVer);
        frmSplash->lblInfo->setText(QStringLiteral("Initializing application..."));
    }
    platform::processMessages();
    applyFixedSize();
    platform::setHintHidePause(15000);
    setWindowTitle(platform::applicationTitle() + u' ' + AppVer);
    setSplashInfo(QStringLiteral("Loading settings..."));
    platform::processMessages();
    LoadSettingsFromIni();
    PageControl1->setCurrentIndex(0);
    SetupAnalogMeters();
    tmrStartup->setEnabled(true);
}

QString TfrmMain::GetPublicDocumentsFolder() {
    return platform::documentsFolder();
}

void TfrmMain::setSplashInfo(const QString& text) {
    try {
        if (frmSplash)
            frmSplash->lblInfo->setText(text);
    } catch (...) {
        // The splash is only decoration; a failure to write it changes nothing.
    }
}

void TfrmMain::destroySplash() {
    try {
        if (frmSplash) {
            frmSplash->close();
            delete frmSplash; // clears frmSplash
        }
    } catch (...) {
    }
}

void TfrmMain::tmrStartupTimer() {
    tmrStartup->setEnabled(false);
    platform::processMessages();
    int step = 0;
    try {
        setSplashInfo(QStringLiteral("Preparing datasets..."));
        setSplashInfo(QString());
        platform::processMessages();
        step = 29;
        StartingUp = false;
        tmrSplash->setInterval(500);
        tmrSplash->setEnabled(true);
    } catch (const std::exception& e) {
        CloseSplashScreen();
        const QString text = QStringLiteral("Error occured during startup. Step ") +
                             QString::number(step) + QStringLiteral(" - Message: ") +
                             platform::messageOf(e);
        MsgBox(text, 0, kAppTitleCaption);
        LogError(QStringLiteral("tmrStartupTimer - ") + text);
    }
}

void TfrmMain::tmrSplashTimer() {
    tmrSplash->setEnabled(false);
    platform::processMessages();
    if (CloseSplash && !SplashClosed) {
        // A message box asked for the splash to go before start-up had finished: close
        // it and probe, but leave polling to the start-up step or the user.
        try {
            if (frmSplash)
                frmSplash->hide();
        } catch (...) {
        }
        platform::processMessages();
        destroySplash();
        SplashClosed = true;
        platform::processMessages();
        EnableCtrls();
        OnlineCheck();
        return;
    }
    try {
        CloseSplash = true;
        platform::processMessages();
        if (!SplashClosed) {
            destroySplash();
            SplashClosed = true;
            platform::processMessages();
        }
        EnableCtrls();
        OnlineCheck();
        chkPoll->setChecked(true);
    } catch (...) {
        EnableCtrls();
        OnlineCheck();
        chkPoll->setChecked(true);
    }
}

void TfrmMain::OnlineCheck() {
    Online = CheckOnline();
    if (MustClose) {
        platform::terminate();
        return;
    }
    if (Online && chkAutoCheckUpdates->isChecked())
        CheckForUpdate(true);
}

void TfrmMain::CloseSplashScreen() {
    if (CloseSplash)
        return;
    CloseSplash = true;
    tmrSplash->setEnabled(true);
    for (int round = 0; round < 10; ++round) {
        platform::processMessages();
        QThread::msleep(5);
        platform::processMessages();
    }
}

void TfrmMain::EnableCtrls() {}

bool TfrmMain::FormCloseQuery() {
    try {
        // Until the settings have placed the window its position is not the user's
        // (a close request can come from a signal during start-up): the remembered one
        // stays.
        if (positionPlaced_) {
            platform::IniFile ini(IniFileName);
            ini.writeInteger(kGeneral, QStringLiteral("MainFormLastXPos"), pos().x());
            ini.writeInteger(kGeneral, QStringLiteral("MainFormLastYPos"), pos().y());
        }
    } catch (...) {
        // The position is a convenience; failing to save it must not keep the window
        // from closing or skip the checks below.
    }
    if (CheckingForUpdates) {
        MsgBox(QStringLiteral("Busy checking for an updated version of the application.\r\r"
                              "Please wait for a few seconds and try again."),
               0, kAppTitleCaption);
        return false;
    }
    MustClose = true;
    platform::terminate();
    return true;
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    platform::guarded([&] { canClose = FormCloseQuery(); });
    if (canClose)
        event->accept();
    else
        event->ignore();
}

void TfrmMain::FormDestroy() {
    if (destroyed_)
        return;
    destroyed_ = true;
    try {
        // A command exchange still running uses the log and the locks; it ends first.
        JoinCommandThread();
        if (LogFile) {
            const auto hold = HoldLog();
            WriteLog(QStringLiteral("Solmira is shutting down."));
        }
        LogFile.reset();
        MRCommand.reset();
        MRInvInfo.reset();
        MRInvData.reset();
    } catch (...) {
    }
    for (platform::TPanel** panel :
         {&pnlPVReading, &pnlGridReading, &pnlBatCapReading, &pnlBatCurReading, &pnlLoadReading}) {
        delete *panel;
        *panel = nullptr;
    }
    for (TAnalogMeter** meter : {&amPV, &amGrid, &amBatCap, &amBatCur, &amLoad}) {
        delete *meter;
        *meter = nullptr;
    }
}

void TfrmMain::applyFixedSize() {
    setFixedSize(kClientWidth, kClientHeight);
}

void TfrmMain::WMDisplayChange() {
    applyFixedSize();
}

void TfrmMain::watchDisplayChanges() {
    auto watch = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, [this] { WMDisplayChange(); });
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen* screen) {
        watch(screen);
        WMDisplayChange();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, [this] { WMDisplayChange(); });
}

void TfrmMain::WMMoving(WinRect& drag) {
    drag = clampToDesktop(drag, desktopRect());
}

void TfrmMain::placeWindow(int x, int y) {
    placedAt_ = QPoint(x, y);
    move(x, y);
}

void TfrmMain::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Only a move by the user is kept inside the desktop; a position the program set
    // itself (a remembered one, perhaps on a monitor that is gone) stands as it is.
    if (!isVisible() || pos() == placedAt_)
        return;
    const QRect frame = frameGeometry();
    WinRect drag = toWinRect(frame);
    WMMoving(drag);
    if (drag.left != frame.left() || drag.top != frame.top())
        placeWindow(drag.left, drag.top);
}

platform::CriticalHold TfrmMain::HoldLog() {
    return LogFile ? LogFile->hold() : platform::CriticalHold();
}

void TfrmMain::WriteLog(const QString& Line) {
    if (LogFile)
        LogFile->write(Line);
}

void TfrmMain::TraceLog(const QString& Line) {
    if (FullLogging)
        WriteLog(Line);
}

void TfrmMain::LogError(const QString& ErrMsg) {
    appendErrorLog(ErrorLogContext{WorkDir, AppVer, OSVer}, ErrMsg);
}

void TfrmMain::AddMemoLine(const QString& Line) {
    if (!Memo1)
        return;
    // Like the activity log, the memo keeps only the newest lines: a device that streams
    // reports without ever ending a reply must not make it grow without limit.
    constexpr int kMemoMaxLines = 15000;
    if (Memo1->maximumBlockCount() != kMemoMaxLines)
        Memo1->setMaximumBlockCount(kMemoMaxLines);
    Memo1->appendPlainText(memoText(Line));
}
