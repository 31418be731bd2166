/*
 * Holds the shared test helpers. Several scoped objects put a test's own setting in place when
 * built and put back what was there before when destroyed: an environment variable, the message
 * box handler, the exception reporter and the format settings. FakeClock instead clears the clock
 * on destruction. ProgramEnvironment registers setters that TestMain runs once before any thread
 * starts. The waiting helpers keep the event loop running in short slices while they poll a
 * condition or a timer. The file helpers read and write whole files and report failure only
 * through an empty result.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace testsupport {

// saved_ stays empty when the variable was unset, so the destructor unsets it again instead of
// leaving an empty value behind.
ScopedEnv::ScopedEnv(const char* name, std::optional<QByteArray> value) : name_(name) {
    if (qEnvironmentVariableIsSet(name))
        saved_ = qgetenv(name);
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (saved_)
        qputenv(name_.constData(), *saved_);
    else
        qunsetenv(name_.constData());
}

namespace {

// A function-local static exists before its first use, so ProgramEnvironment objects at namespace
// scope in any source can register during static initialisation without depending on which source
// initialises first.
std::vector<std::function<void()>>& programEnvironments() {
    static std::vector<std::function<void()>> sets;
    return sets;
}

} // namespace

ProgramEnvironment::ProgramEnvironment(std::function<void()> set) {
    programEnvironments().push_back(std::move(set));
}

// The setters run in the order their objects were constructed, so a later one overrides an earlier
// one for the same variable.
void ProgramEnvironment::apply() {
    for (const auto& set : programEnvironments())
        set();
}

MessageBoxRecorder::MessageBoxRecorder(int answer_) : answer(answer_) {
    // The handler reads answer on each call, so a test may change answer after construction and
    // the next box gets the new value.
    previous_ = platform::setMessageBoxHandler([this](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return answer;
    });
}

MessageBoxRecorder::~MessageBoxRecorder() {
    platform::setMessageBoxHandler(previous_);
}

QStringList MessageBoxRecorder::texts() const {
    QStringList out;
    for (const auto& box : boxes)
        out << box.text;
    return out;
}

ExceptionRecorder::ExceptionRecorder() {
    previous_ = platform::setExceptionReporter([this](const QString& m) { messages << m; });
}

ExceptionRecorder::~ExceptionRecorder() {
    platform::setExceptionReporter(previous_);
}

FakeClock::FakeClock(QDateTime start) : now(std::move(start)) {
    // The lambda reads now on every call, so assigning to now moves the clock at once.
    platform::setClockForTests([this] { return now; });
}

FakeClock::~FakeClock() {
    platform::setClockForTests(nullptr);
}

ScopedFormatSettings::ScopedFormatSettings(platform::FormatSettings settings)
    : saved_(platform::formatSettings()) {
    platform::setFormatSettings(settings);
}

ScopedFormatSettings::~ScopedFormatSettings() {
    platform::setFormatSettings(saved_);
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before the timer, so a condition that already holds returns true
    // even with a zero limit.
    while (!condition()) {
        if (timer.elapsed() > limit.count())
            return false;
        // Each slice handles events for at most 5 ms, then sleeps 1 ms so the loop does not spin
        // at full speed.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

bool waitWhileProgressing(const std::function<bool()>& condition,
                          const std::function<qint64()>& progress,
                          std::chrono::milliseconds stall) {
    qint64 last = progress();
    QElapsedTimer still;
    still.start();
    while (!condition()) {
        // Any change in the count restarts the stall timer, including a change downward.
        if (const qint64 now = progress(); now != last) {
            last = now;
            still.restart();
        } else if (still.elapsed() > stall.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void pumpFor(std::chrono::milliseconds duration) {
    QElapsedTimer timer;
    timer.start();
    // A zero or negative duration returns without processing any events.
    while (timer.elapsed() < duration.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives the same empty result as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
}

QStringList readLines(const QString& path) {
    // Latin-1 maps each byte to exactly one character, so no byte is dropped or rejected.
    QString text = QString::fromLatin1(readFile(path));
    // Only one trailing CR LF is dropped, so "a\r\nb\r\n" gives {"a", "b"}, while "a\r\n\r\n"
    // gives {"a", ""}. Lines ended by a bare LF are not split.
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    if (text.isEmpty())
        return {};
    return text.split(QStringLiteral("\r\n"));
}

} // namespace testsupport
