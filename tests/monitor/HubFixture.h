#pragma once

// The main window as its creation step leaves it, without a work folder: locks, an
// in-memory log, a settings file in a temporary folder, "." as the decimal separator
// and a fixed clock. Tests tick and parse by hand.

#include "app/formMain.h"
#include "debug/SampleReplies.h"
#include "platform/Panel.h"
#include "platform/Timer.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class HubFixture : public ::testing::Test {
protected:
    QTemporaryDir folder;
    TfrmMain w;
    testsupport::ScopedFormatSettings regional{{u'.', u'/', u':'}};
    testsupport::FakeClock clock{QDateTime(QDate(2016, 3, 4), QTime(12, 0, 0))};

    void SetUp() override {
        w.MRCommand = std::make_unique<platform::MultiReadLock>();
        w.MRInvInfo = std::make_unique<platform::MultiReadLock>();
        w.MRInvData = std::make_unique<platform::MultiReadLock>();
        w.LogFile = std::make_unique<ActivityLog>();
        w.FullLogging = true;
        w.Pollcntr = 20;
        w.tmrPoll->setInterval(600000); // the test ticks by hand
        w.IniFileName = folder.path() + QStringLiteral("/solmiro.ini");
    }

    // The dials as start-up creates them, then start-up over.
    void setUpDials(bool loadViewPower = true) {
        w.StartingUp = true;
        w.LoadViewPower = loadViewPower;
        w.SetupAnalogMeters();
        w.StartingUp = false;
    }

    QLabel* label(const char* name) { return w.findChild<QLabel*>(QString::fromLatin1(name)); }
    QString text(const char* name) {
        QLabel* found = label(name);
        EXPECT_NE(found, nullptr) << name;
        return found ? found->text() : QString();
    }
    QStringList logTexts() const {
        QStringList out;
        for (const QString& line : w.LogFile->lines())
            out << line.section(QStringLiteral(" - "), 1);
        return out;
    }
    void parse(const debug::SampleReply& s) {
        w.ProcessReturnString(QString::fromLatin1(s.command), s.reply() + u'\r');
    }
    void parse(const char* command, const QString& reply) {
        w.ProcessReturnString(QString::fromLatin1(command), reply + u'\r');
    }
    // Every Debug sample that carries data, as the poll cycle would bring them.
    void parseAllSamples() {
        for (const auto& s : debug::sampleReplies())
            parse(s);
    }
};
