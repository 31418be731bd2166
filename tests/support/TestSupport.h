#pragma once

#include "platform/ExceptionGuard.h"
#include "platform/MessageBox.h"
#include "platform/Regional.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace testsupport {

// Sets (or unsets) an environment variable for the lifetime of the object. Only while no
// other thread of the test program runs: glibc's setenv() moves the environment to a new
// array when it adds a name and frees the old one, which another thread's getenv() may be
// walking, and unsetenv() shifts the entries under it. A program whose tests have threads
// of their own sets what they share in a ProgramEnvironment instead.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<QByteArray> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    QByteArray name_;
    std::optional<QByteArray> saved_;
};

// Environment variables that every test of one program shares, set once in main() before
// the QApplication and before the first thread, over TestMain's defaults. Declared at
// namespace scope in the test program; `set` runs then, with nothing else running.
class ProgramEnvironment {
public:
    explicit ProgramEnvironment(std::function<void()> set);
    // TestMain's: runs every program's `set`.
    static void apply();
};

// Records the message boxes shown while it lives and answers each with `answer`.
class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(int answer = platform::IDOK);
    ~MessageBoxRecorder();
    std::vector<platform::MessageBoxRequest> boxes;
    int answer;
    QStringList texts() const;

private:
    platform::MessageBoxHandler previous_;
};

// Records what the exception guard would report.
class ExceptionRecorder {
public:
    ExceptionRecorder();
    ~ExceptionRecorder();
    QStringList messages;

private:
    platform::ExceptionReporter previous_;
};

// A clock the test moves by hand.
class FakeClock {
public:
    explicit FakeClock(QDateTime start);
    ~FakeClock();
    QDateTime now;
};

// Regional separators for the test's lifetime.
class ScopedFormatSettings {
public:
    explicit ScopedFormatSettings(platform::FormatSettings settings);
    ~ScopedFormatSettings();

private:
    platform::FormatSettings saved_;
};

// Runs the event loop until the condition holds or the limit passes; returns whether
// it held. The limit is generous: it only bounds a test that is already failing.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// For a long run of events, whose whole length depends on how busy the machine is: runs
// the event loop until the condition holds, giving up only once `progress` (a count of the
// events so far) has stood still for `stall`. Returns whether the condition held. The
// condition must come true after a bounded number of events, or a run that goes on
// without it never ends.
bool waitWhileProgressing(const std::function<bool()>& condition,
                          const std::function<qint64()>& progress,
                          std::chrono::milliseconds stall = std::chrono::seconds(10));

// Runs the event loop for a while (for "nothing more happens" checks).
void pumpFor(std::chrono::milliseconds duration);

// Bytes from hexadecimal text; blanks between the digits are allowed.
QByteArray hex(const char* text);

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& content);
// The file's lines split on CR LF (without the line ends).
QStringList readLines(const QString& path);

} // namespace testsupport
