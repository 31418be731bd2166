#pragma once

#include "Error.h"

#include <QString>
#include <exception>
#include <functional>
#include <utility>

namespace platform {

// Exceptions must never unwind through Qt's event loop. Every slot and timer entry
// runs its handler through guarded(), which reports what escaped the way an
// application's default exception handler would: a message box with the text.
using ExceptionReporter = std::function<void(const QString& message)>;

// Replaces the reporter; returns the previous one. The application shell installs its
// message box here; tests install a recorder.
ExceptionReporter setExceptionReporter(ExceptionReporter reporter);
void reportException(const QString& message);

template <class F> void guarded(F&& handler) noexcept {
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& e) {
        reportException(messageOf(e));
    } catch (...) {
        reportException(QStringLiteral("Unknown exception"));
    }
}

} // namespace platform
