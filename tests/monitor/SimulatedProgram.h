#pragma once

// The main window as the program runs it, with a simulated inverter plugged into its
// virtual HID bus: a work folder of its own, no online probe, and polling switched on by
// hand every millisecond once the inverter is checked out.

#include "BusServer.h"
#include "app/formMain.h"
#include "platform/Application.h"
#include "platform/Timer.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <memory>
#include <optional>

class SimulatedProgram {
public:
    invsim::BusServer sim;

    explicit SimulatedProgram(invsim::ReplyTable replies = invsim::sampleReplies()) {
        platform::resetTerminatedForTests();
        sim.setReplies(std::move(replies));
        const QString socket = sockets_.path() + QStringLiteral("/bus");
        listening_ = sim.listen(socket);
        sim.plug(invsim::SimDevice{});
        docsEnv_.emplace("SOLMIRA_DOCUMENTS", docs_.path().toUtf8());
        socketEnv_.emplace("SOLMIRA_HID_SOCKET", socket.toUtf8());
    }
    ~SimulatedProgram() {
        if (main_) {
            main_->chkPoll->setChecked(false);
            main_->FormDestroy();
            main_.reset();
            frmMain = nullptr;
        }
        platform::resetTerminatedForTests();
    }
    SimulatedProgram(const SimulatedProgram&) = delete;
    SimulatedProgram& operator=(const SimulatedProgram&) = delete;

    // False when the bus could not be set up or the inverter was not checked out.
    bool startPolling() {
        if (!listening_)
            return false;
        main_ = std::make_unique<Main>();
        frmMain = main_.get();
        main_->FormCreate();
        main_->tmrStartup->setEnabled(false); // polling is switched on here, not by start-up
        main_->FullLogging = false;           // the log's rewrites would only slow the cycle
        if (!testsupport::waitUntil([this] { return main_->InverterConnected; }))
            return false;
        main_->tmrPoll->setInterval(1);
        main_->chkPoll->setChecked(true);
        return true;
    }
    TfrmMain& main() { return *main_; }

private:
    class Main : public TfrmMain {
    public:
        bool CheckOnline() override { return false; }
    };

    QTemporaryDir docs_;
    QTemporaryDir sockets_;
    bool listening_ = false;
    std::optional<testsupport::ScopedEnv> docsEnv_;
    std::optional<testsupport::ScopedEnv> socketEnv_;
    std::unique_ptr<Main> main_;
};
