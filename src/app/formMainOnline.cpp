// The main window's online probe and update check. Both run on the GUI thread and keep
// its events running while they wait, so every handler of the program may run inside
// them; BusyIECheck and CheckingForUpdates tell such handlers what is under way.
#include "app/KtDialogs.h"
#include "app/VersionList.h"
#include "formMain.h"
#include "platform/Downloader.h"
#include "platform/Error.h"
#include "platform/MessageBox.h"
#include "platform/PageLoader.h"
#include "platform/Timer.h"

namespace {

QString failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return platform::messageOf(e);
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

} // namespace

bool TfrmMain::CheckOnline() {
    bool online = false;
    BusyIECheck = true;
    try {
        platform::PageLoader page;
        const auto title =
            page.go(WebConfig.probeUrl, WebConfig.probeLimitMs, [this] { return MustClose; });
        // A page that did not finish in time, or was cut short by closing, is offline.
        online = title && title->toUpper().contains(WebConfig.probeWord.toUpper());
    } catch (...) {
        LogError(QStringLiteral("CheckOnline - Error: ") + failureText(std::current_exception()));
    }
    BusyIECheck = false;
    return online;
}

void TfrmMain::CheckForUpdate(bool Silent) {
    if (BusyIECheck)
        return;
    UpdateSilent = Silent;
    tmrUpdate->setInterval(WebConfig.updateDelayMs);
    tmrUpdate->setEnabled(true);
}

void TfrmMain::GetLatestWebVer(int& vApp, DottedVersion& WebVer) {
    CheckingForUpdates = true;
    vApp = -1;
    WebVer = DottedVersion();
    try {
        platform::Downloader download;
        download.setTimeout(WebConfig.downloadLimitMs);
        download.start(WebConfig.versionListUrl());
        download.waitSleeping(WebConfig.downloadLimitMs, WebConfig.waitStepMs,
                              [this] { return MustClose; });
        switch (download.state()) {
        case platform::Downloader::State::Failed:
            throw platform::Error(download.errorString());
        case platform::Downloader::State::Finished: {
            // Only a complete answer with a success status is read: an error page
            // must not pass for the list.
            const PublishedVersion published = parseVersionList(download.data());
            vApp = published.code;
            WebVer = published.version;
            if (vApp == -5)
                LogError(QStringLiteral("GetLatestWebVer - VersionString:") + published.text);
            break;
        }
        case platform::Downloader::State::Idle:
        case platform::Downloader::State::Busy:
        case platform::Downloader::State::TimedOut:
            vApp = -2; // not finished in time: whatever arrived is not the whole list
            break;
        }
    } catch (...) {
        LogError(QStringLiteral("GetLatestWebVer - Error: ") +
                 failureText(std::current_exception()));
    }
    CheckingForUpdates = false;
}

void TfrmMain::tmrUpdateTimer() {
    tmrUpdate->setEnabled(false);
    int CurrAppWebVer = -1;
    DottedVersion webVersion;
    GetLatestWebVer(CurrAppWebVer, webVersion);
    // An own version that is no version number counts as 0: any published one is newer.
    const DottedVersion CurrAppVer = DottedVersion::fromText(AppVer).value_or(DottedVersion());

    if (CurrAppWebVer < 0) {
        LogError(QStringLiteral("Unable to get version information from the internet. (") +
                 QString::number(CurrAppWebVer) + u')');
        return;
    }
    if (!(CurrAppVer < webVersion))
        return;
    CloseSplashScreen();
    const int pressed =
        MsgBox(QStringLiteral("An updated version of this application is available.  Click OK to "
                              "open the Product webpage in your default web browser or click "
                              "cancel to continue using your current version."),
               platform::MB_OKCANCEL, QStringLiteral("Update available"));
    const QUrl page = WebConfig.productPageUrl();
    // The address is built from configuration; only a web address goes to the opener.
    if (pressed == platform::IDOK && platform::isWebAddress(page) && WebConfig.openDocument)
        WebConfig.openDocument(page.toString()); // a page that cannot be opened is not reported
}
