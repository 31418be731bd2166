#pragma once

// The main window pointed at a local web server, with short limits, a fixed clock for
// the error log and a recorded browser opener.
#include "app/formMain.h"
#include "platform/Application.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class OnlineTest : public ::testing::Test {
protected:
    QTemporaryDir docs;
    testsupport::ScopedEnv documents{"SOLMIRA_DOCUMENTS", docs.path().toUtf8()};
    testsupport::FakeClock clock{QDateTime(QDate(2016, 5, 4), QTime(13, 7, 9))};
    testsupport::ScopedFormatSettings separators{{u'.', u'/', u':'}};
    testsupport::MessageBoxRecorder boxes;
    testsupport::LocalHttpServer server;
    std::unique_ptr<TfrmMain> main;
    QStringList opened; // what the browser was asked to open

    void SetUp() override {
        platform::resetTerminatedForTests();
        main = std::make_unique<TfrmMain>();
        frmMain = main.get();
        // As after start-up: the work folder known, the splash gone.
        main->WorkDir = docs.path() + QStringLiteral("/Solmira/");
        main->AppVer = QStringLiteral("1.1.0.0");
        main->CloseSplash = true;
        main->SplashClosed = true;
        OnlineConfig& web = main->WebConfig;
        web.probeUrl = server.url(QStringLiteral("/probe"));
        web.probeWord = QStringLiteral("Solmira");
        web.updateHost = server.base();
        web.probeLimitMs = 10000;
        web.downloadLimitMs = 10000;
        web.waitStepMs = 10;
        web.openDocument = [this](const QString& url) {
            opened << url;
            return true;
        };
    }

    void TearDown() override {
        main.reset();
        frmMain = nullptr;
        platform::resetTerminatedForTests();
    }

    // The day's error-log messages, without the header and the times.
    QStringList errors() const {
        const QStringList lines = testsupport::readLines(
            docs.path() + QStringLiteral("/Solmira/Error Logs/2016-05-04.txt"));
        QStringList messages;
        for (qsizetype i = 5; i < lines.size(); ++i)
            messages << (lines[i].startsWith(QStringLiteral("13:07:09 - ")) ? lines[i].mid(11)
                                                                            : lines[i]);
        return messages;
    }

    void page(const QByteArray& html, int status = 200) {
        server.respond(QStringLiteral("/probe"), {status, html, "text/html"});
    }
};
