#pragma once

// The main window and the settings window as the Debug tab's tests drive them: either
// without an inverter (the locks and an in-memory log, as FormCreate leaves them) or
// started against the simulated inverter on the virtual HID bus.
#include "BusServer.h"
#include "app/formMain.h"
#include "app/formSettings.h"
#include "link/ThrdCommand.h"
#include "platform/Application.h"
#include "platform/Timer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace debugtest {

// No online probe: closing the splash runs the splash step, which would probe.
class QuietMain : public TfrmMain {
public:
    bool CheckOnline() override { return false; }
};

class HubTest : public ::testing::Test {
protected:
    std::unique_ptr<QuietMain> main;
    std::unique_ptr<TfrmSettings> settings;

    void SetUp() override {
        platform::resetTerminatedForTests();
        main = std::make_unique<QuietMain>();
        frmMain = main.get();
        main->MRCommand = std::make_unique<platform::MultiReadLock>();
        main->MRInvInfo = std::make_unique<platform::MultiReadLock>();
        main->MRInvData = std::make_unique<platform::MultiReadLock>();
        main->LogFile = std::make_unique<ActivityLog>();
        main->FullLogging = true;
        main->PollInt = 300;
        main->tmrPoll->setInterval(600000); // no tick comes by itself
        settings = std::make_unique<TfrmSettings>(*main);
        frmSettings = settings.get();
    }
    void TearDown() override {
        settings.reset();
        main.reset();
        frmMain = nullptr;
        platform::resetTerminatedForTests();
    }

    // A control of the main window's pages. The settings window is the main window's
    // child too and has buttons of the same names.
    template <class T> T* child(const char* name) const {
        return main->PageControl1->findChild<T*>(QString::fromLatin1(name));
    }
    QStringList memoLines() const {
        const QString text = main->Memo1->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }
};

class SimHubTest : public HubTest {
protected:
    QTemporaryDir docs;
    QTemporaryDir sockets;
    invsim::BusServer sim;
    std::optional<testsupport::ScopedEnv> docsEnv;
    std::optional<testsupport::ScopedEnv> socketEnv;

    void SetUp() override {
        const QString socketPath = sockets.path() + QStringLiteral("/bus");
        ASSERT_TRUE(sim.listen(socketPath));
        docsEnv.emplace("SOLMIRA_DOCUMENTS", docs.path().toUtf8());
        socketEnv.emplace("SOLMIRA_HID_SOCKET", socketPath.toUtf8());
        sim.plug(invsim::SimDevice{});
        platform::resetTerminatedForTests();
        main = std::make_unique<QuietMain>();
        frmMain = main.get();
        main->FormCreate();
        main->tmrStartup->setEnabled(false); // these tests switch polling themselves
        settings = std::make_unique<TfrmSettings>(*main);
        frmSettings = settings.get();
        ASSERT_TRUE(testsupport::waitUntil([&] { return main->InverterConnected; }));
    }

    bool sending() const {
        const platform::ReadHold hold(*main->MRCommand);
        return main->SendingRequest;
    }
    // The commands the inverter has received, in order.
    QStringList commandsReceived() {
        QStringList out;
        for (const QByteArray& frame : sim.frames(QStringLiteral("A")))
            out << QString::fromLatin1(invsim::checkFrame(frame).command);
        return out;
    }
    bool waitForIdle() {
        return testsupport::waitUntil([&] { return !sending(); });
    }
};

} // namespace debugtest
