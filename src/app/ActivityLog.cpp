#include "ActivityLog.h"

#include "platform/Error.h"
#include "platform/Folders.h"
#include "platform/Regional.h"
#include "platform/Strings.h"

#include <QFile>

namespace {

QString timeStamp(const QDateTime& now) {
    return platform::FormatDateTime(QStringLiteral("yyyy/mm/dd hh:mm:ss:zzz"), now);
}

} // namespace

void ActivityLog::setWorkDir(const QString& workDir) {
    platform::CriticalHold hold(lock_);
    workDir_ = workDir;
}

QString ActivityLog::filePath() const {
    platform::CriticalHold hold(lock_);
    return filePathLocked();
}

QString ActivityLog::filePathLocked() const {
    if (workDir_.isEmpty())
        return {};
    return workDir_ + platform::executableBaseName() + QStringLiteral(".log");
}

void ActivityLog::load() {
    platform::CriticalHold hold(lock_);
    const QString path = filePathLocked();
    if (path.isEmpty() || !QFile::exists(path))
        return;
    platform::TextLines file = platform::loadTextFile(path);
    lines_ = std::move(file.lines);
    encoding_ = file.encoding;
}

QString ActivityLog::formatEntry(const QString& line, const QDateTime& now) {
    if (platform::Trim(line).isEmpty())
        return {};
    QString text = line;
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return timeStamp(now) + QStringLiteral(" - ") + text;
}

void ActivityLog::write(const QString& line) {
    platform::CriticalHold hold(lock_);
    try {
        lines_.append(formatEntry(line, platform::currentDateTime()));
        if (lines_.size() > kMaxLines)
            lines_.remove(0, lines_.size() - kMaxLines);
        const QString path = filePathLocked();
        if (!path.isEmpty())
            platform::saveTextFile(path, lines_, encoding_);
    } catch (const std::exception& e) {
        lines_.append(timeStamp(platform::currentDateTime()) +
                      QStringLiteral(" - WriteLog created an error: ") + platform::messageOf(e));
    }
}

QStringList ActivityLog::lines() const {
    platform::CriticalHold hold(lock_);
    return lines_;
}
