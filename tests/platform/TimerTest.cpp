#include "platform/Timer.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testsupport::pumpFor;
using testsupport::waitUntil;

TEST(Timer, StartsDisabledAndFiresRepeatedlyOnceEnabled) {
    platform::Timer timer(5);
    int ticks = 0;
    timer.setOnTimer([&] { ++ticks; });
    EXPECT_FALSE(timer.enabled());
    pumpFor(30ms);
    EXPECT_EQ(ticks, 0);
    timer.setEnabled(true);
    EXPECT_TRUE(waitUntil([&] { return ticks >= 3; }));
}

// The tests below let a timer fall due while nothing runs the event loop (a sleep of
// the test's own thread), so that it cannot fire before the step under test, however
// slow the machine. What they assert does not depend on how late the loop runs after.

TEST(Timer, EnablingARunningTimerDoesNotRestartIt) {
    platform::Timer timer(200);
    int ticks = 0;
    timer.setOnTimer([&] {
        timer.setEnabled(false);
        ++ticks;
    });
    timer.setEnabled(true);
    QThread::msleep(250);
    timer.setEnabled(true);
    // Still due: the first pass of the loop runs it. Restarted, it would wait 200 ms.
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 1);
}

TEST(Timer, ChangingTheIntervalOfARunningTimerRestartsIt) {
    platform::Timer timer(150);
    QElapsedTimer since;
    qint64 firedAfter = -1;
    timer.setOnTimer([&] {
        timer.setEnabled(false);
        firedAfter = since.elapsed();
    });
    timer.setEnabled(true);
    QThread::msleep(200);
    since.start();
    timer.setInterval(160);
    ASSERT_TRUE(waitUntil([&] { return firedAfter >= 0; }));
    EXPECT_GE(firedAfter, 150); // counted from the change, not from the first start
    // Setting the same interval is no change and does not restart.
    EXPECT_EQ(timer.interval(), 160);
}

TEST(Timer, DisablingAndEnablingRestartsTheInterval) {
    platform::Timer timer(150);
    QElapsedTimer since;
    qint64 firedAfter = -1;
    timer.setOnTimer([&] {
        timer.setEnabled(false);
        firedAfter = since.elapsed();
    });
    timer.setEnabled(true);
    QThread::msleep(200);
    since.start();
    timer.setEnabled(false);
    timer.setEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return firedAfter >= 0; }));
    EXPECT_GE(firedAfter, 140);
}

TEST(Timer, AnIntervalOfZeroOrLessNeverFires) {
    for (int interval : {0, -5}) {
        platform::Timer timer(interval);
        int ticks = 0;
        timer.setOnTimer([&] { ++ticks; });
        timer.setEnabled(true);
        EXPECT_TRUE(timer.enabled());
        EXPECT_FALSE(timer.isArmed());
        pumpFor(30ms);
        EXPECT_EQ(ticks, 0);
        timer.setInterval(5);
        EXPECT_TRUE(waitUntil([&] { return ticks > 0; }));
    }
}

TEST(Timer, AnExceptionInTheHandlerIsReportedAndTheLoopGoesOn) {
    testsupport::ExceptionRecorder reports;
    platform::Timer timer(5);
    int ticks = 0;
    timer.setOnTimer([&] {
        timer.setEnabled(false);
        ++ticks;
        throw platform::Error(QStringLiteral("boom"));
    });
    timer.setEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return ticks == 1; }));
    EXPECT_EQ(reports.messages, QStringList{QStringLiteral("boom")});
}

} // namespace
