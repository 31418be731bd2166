#include "ExceptionGuard.h"

#include "Application.h"
#include "MessageBox.h"

#include <mutex>

namespace platform {

namespace {

std::mutex reporterMutex;

ExceptionReporter& reporterSlot() {
    static ExceptionReporter reporter;
    return reporter;
}

} // namespace

ExceptionReporter setExceptionReporter(ExceptionReporter reporter) {
    std::lock_guard lock(reporterMutex);
    return std::exchange(reporterSlot(), std::move(reporter));
}

void reportException(const QString& message) {
    ExceptionReporter reporter;
    {
        std::lock_guard lock(reporterMutex);
        reporter = reporterSlot();
    }
    try {
        if (reporter)
            reporter(message);
        else
            showMessageBox(message, MB_OK | MB_ICONERROR, applicationTitle(), nullptr);
    } catch (...) {
        // A failing report has nowhere left to go; the event loop must survive it.
    }
}

} // namespace platform
