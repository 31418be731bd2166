#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// Where the online probe and the update check go, and how long they may take. The
// addresses are ours to choose; the environment can point them elsewhere (a local
// server in tests, a mirror):
//   SOLMIRA_PROBE_URL    the whole address of the probe page
//   SOLMIRA_PROBE_WORD   the word the probe page's title must hold (any letter case)
//   SOLMIRA_UPDATE_HOST  scheme, host and optional port of the maker's web host, e.g.
//                        http://127.0.0.1:8080; the version list and the product page
//                        lie there at fixed paths
struct OnlineConfig {
    QUrl probeUrl;
    QString probeWord;
    QString updateHost;

    int probeLimitMs = 30000;    // the probe page must have loaded by then
    int updateDelayMs = 7000;    // from arming the update check to running it
    int downloadLimitMs = 15000; // the downloader's time-out and the longest wait for the list
    int waitStepMs = 50;         // the download wait sleeps this long between event runs

    // Opens the product page with the user's default browser; returns whether it did.
    std::function<bool(const QString& url)> openDocument;

    // The built-in values, overridden by the environment variables above; an empty
    // variable counts as not set.
    static OnlineConfig fromEnvironment();

    QUrl versionListUrl() const;
    QUrl productPageUrl() const;
};
