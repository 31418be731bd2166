// The main window's application-shell operations: settings, version and OS facts.
#include "SolmiraVersion.h"
#include "app/OSDetails.h"
#include "formMain.h"
#include "platform/Application.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Timer.h"

#include <QCheckBox>

namespace {

const QString kGeneral = QStringLiteral("General");

} // namespace

void TfrmMain::LoadSettingsFromIni() {
    if (FullLogging) {
        const auto hold = HoldLog();
        WriteLog(QStringLiteral("Started loading settings."));
    }
    // Every default is in place before the file is read, so that a read failing part-way
    // leaves usable settings (a poll interval of 0 would never poll) rather than zeros.
    FullLogging = true;
    chkAutoCheckUpdates->setChecked(true);
    PollInt = 300;
    tmrPoll->setInterval(PollInt);
    LoadViewPower = true;
    const QSize outer(kOuterWidth, kOuterHeight);
    const QPoint centred = startPosition(-1, -1, outer, outer, primaryMonitorRect());
    placeWindow(centred.x(), centred.y());
    try {
        const platform::IniFile ini(IniFileName);
        // A file that is there but cannot be read (another user's link leads to it, say)
        // leaves every setting at its default, and the log says why.
        if (const QString failure = ini.readFailure(); !failure.isEmpty()) {
            const auto hold = HoldLog();
            WriteLog(QStringLiteral("LoadSettingsFromIni created an error: ") + failure);
        }
        FullLogging = ini.readBool(kGeneral, QStringLiteral("FullLogging"), true);
        chkAutoCheckUpdates->setChecked(
            ini.readBool(kGeneral, QStringLiteral("AutoCheckForUpdates"), true));
        // Not range-checked: an interval of 0 or less leaves the poll timer silent.
        PollInt = ini.readInteger(kGeneral, QStringLiteral("PollInt"), 300);
        tmrPoll->setInterval(PollInt);
        LoadViewPower = ini.readBool(kGeneral, QStringLiteral("LoadViewPower"), true);
        const int x = ini.readInteger(kGeneral, QStringLiteral("MainFormLastXPos"), -1);
        const int y = ini.readInteger(kGeneral, QStringLiteral("MainFormLastYPos"), -1);
        // A remembered position is applied even when no monitor shows it any more.
        const QPoint at = startPosition(x, y, outer, outer, primaryMonitorRect());
        placeWindow(at.x(), at.y());
        positionPlaced_ = true;
        platform::processMessages();
    } catch (const std::exception& e) {
        const auto hold = HoldLog();
        WriteLog(QStringLiteral("LoadSettingsFromIni created an error: ") + platform::messageOf(e));
    }
    if (FullLogging) {
        const auto hold = HoldLog();
        WriteLog(QStringLiteral("Completed loading settings."));
    }
}

QString TfrmMain::GetAppVersion() {
    return QStringLiteral(SOLMIRA_FILE_VERSION);
}

QString TfrmMain::GetOSDetails() {
    try {
        return osDescriptionLine(readOSFacts());
    } catch (const std::exception& e) {
        const QString text = platform::messageOf(e);
        LogError(QStringLiteral("GetOSDetails - Error: ") + text);
        return QStringLiteral("OS Exception: ") + text;
    }
}
