// The main window's application-shell operations: settings, version and OS facts,
// online probe and update check.
#include "formMain.h"

#include "SolmiraVersion.h"
#include "platform/Timer.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>

void TfrmMain::LoadSettingsFromIni() {
    // Until the settings file is read, the documented defaults apply.
    FullLogging = true;
    chkAutoCheckUpdates->setChecked(true);
    PollInt = 300;
    tmrPoll->setInterval(PollInt);
    LoadViewPower = true;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->geometry().size() : QSize();
    placeWindow((size.width() - kOuterWidth) / 2, (size.height() - kOuterHeight) / 2);
}

QString TfrmMain::GetAppVersion() { return QStringLiteral(SOLMIRA_FILE_VERSION); }

QString TfrmMain::GetOSDetails() { return QString(); }
