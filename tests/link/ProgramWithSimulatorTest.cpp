// The program and the simulator as a user runs them: two processes and a socket.
#include "support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testsupport::readLines;
using testsupport::waitUntil;

class ProgramWithSimulator : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString socketPath = dir.path() + QStringLiteral("/inverter");
    // The program writes its log under its documents folder, which the test sets to dir/docs
    // through the environment.
    QString logPath = dir.path() + QStringLiteral("/docs/Solmira/solmiro.log");
    QProcess program;
    QProcess sim;

    void TearDown() override {
        // Each process still running is asked to end, then killed if it has not ended within 10
        // seconds.
        for (QProcess* p : {&program, &sim}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(10000))
                    p->kill();
                p->waitForFinished(10000);
            }
        }
    }
    void startSimulator() {
        sim.start(QStringLiteral(INVERTER_SIM_EXECUTABLE),
                  {QStringLiteral("--socket"), socketPath});
        ASSERT_TRUE(sim.waitForStarted());
    }
    qsizetype count(const QString& text) const {
        qsizetype n = 0;
        for (const QString& line : readLines(logPath))
            n += line.endsWith(QStringLiteral(" - ") + text) ? 1 : 0;
        return n;
    }
};

TEST_F(ProgramWithSimulator, FindsTheInverterLosesItWithTheSimulatorAndFindsItAgain) {
    startSimulator();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program run its window without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SOLMIRA_DOCUMENTS"), dir.path() + QStringLiteral("/docs"));
    env.insert(QStringLiteral("SOLMIRA_HID_SOCKET"), socketPath);
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(SOLMIRO_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForStarted());

    const QString found =
        QStringLiteral("OnDeviceChange - Voltronic inverter found and checked out");
    // Exactly one find, so the count below is checked against a single listing.
    ASSERT_TRUE(waitUntil([&] { return count(found) == 1; }, 30s));
    EXPECT_EQ(count(QStringLiteral("Device 1 - Vendor ID: 0665 Product ID: 5161")), 1);

    // Ending the simulator closes the socket, which the program must treat as the inverter being
    // unplugged.
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
    ASSERT_TRUE(waitUntil(
        [&] { return count(QStringLiteral("OnDeviceChange - InverterConnected = False")) == 1; },
        30s));
    EXPECT_EQ(count(QStringLiteral("OnDeviceChange - CurrentDevice is unplugged")), 1);
    EXPECT_EQ(count(QStringLiteral("OnDeviceChange - CurrentDevice = nil")), 1);

    startSimulator(); // the program tries again every second
    // A second find after the loss means the program reconnected without being restarted.
    ASSERT_TRUE(waitUntil([&] { return count(found) == 2; }, 30s));

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
    // A clean shutdown exits with 0 and ends the log with the shutdown line.
    EXPECT_TRUE(readLines(logPath).back().endsWith(QStringLiteral(" - Solmira is shutting down.")));
}

} // namespace
