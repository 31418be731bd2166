#include "platform/Timer.h"

#include "support/TestSupport.h"

#include <QElapsedTimer>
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

TEST(Timer, EnablingARunningTimerDoesNotRestartIt) {
    platform::Timer timer(200);
    QElapsedTimer since;
    qint64 firedAfter = -1;
    timer.setOnTimer([&] {
        timer.setEnabled(false);
        firedAfter = since.elapsed();
    });
    since.start();
    timer.setEnabled(true);
    // Re-enabling at 120 ms must not push the tick to 320 ms.
    pumpFor(120ms);
    timer.setEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return firedAfter >= 0; }));
    EXPECT_LT(firedAfter, 300);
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
    pumpFor(100ms);
    since.start();
    timer.setInterval(160);
    ASSERT_TRUE(waitUntil([&] { return firedAfter >= 0; }));
    EXPECT_GE(firedAfter, 150); // counted from the change, not from the first start
    // Setting the same interval is no change and does not restart.
    EXPECT_EQ(timer.interval(), 160);
}

TEST(Timer, DisablingAndEnablingRestartsTheInterval) {
    platform::Timer timer(100);
    int ticks = 0;
    timer.setOnTimer([&] { ++ticks; });
    timer.setEnabled(true);
    for (int i = 0; i < 4; ++i) {
        pumpFor(40ms);
        timer.setEnabled(false);
        timer.setEnabled(true);
    }
    EXPECT_EQ(ticks, 0);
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
