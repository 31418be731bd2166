/*
 * Wraps a precise QTimer whose timeout runs the stored handler through guarded(); the setters act
 * only on a changed value, then re-arm through restart().
 */
#include "Timer.h"

#include "ExceptionGuard.h"

namespace platform {

Timer::Timer(int intervalMs, QObject* parent) : QObject(parent), interval_(intervalMs) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (handler_)
            guarded(handler_);
    });
}

void Timer::setEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    restart();
}

void Timer::setInterval(int intervalMs) {
    if (intervalMs == interval_)
        return;
    interval_ = intervalMs;
    restart();
}

void Timer::restart() {
    // Stopping first makes a new interval count from now; an interval of zero or less leaves the
    // timer stopped.
    timer_.stop();
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
}

} // namespace platform
