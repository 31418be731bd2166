#include "ActivityLog.h"

#include "platform/Error.h"
#include "platform/FileWriting.h"
#include "platform/Folders.h"
#include "platform/Regional.h"
#include "platform/Strings.h"

#include <QFile>

namespace {

const QString kCutMark = QStringLiteral(" ...(cut)");

QString timeStamp(const QDateTime& now) {
    return platform::FormatDateTime(QStringLiteral("yyyy/mm/dd hh:mm:ss:zzz"), now);
}

} // namespace

QString withoutLineBreaks(QString text) {
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text;
}

void ActivityLog::setWorkDir(const QString& workDir) {
    platform::CriticalHold hold(lock_);
    workDir_ = workDir;
    savedSize_ = -1;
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
    platform::TextLines file = platform::loadTextFileTail(path, kMaxLines, kMaxLineLength);
    lines_ = std::move(file.lines);
    encoding_ = file.encoding;
    // The file may hold older lines, or line ends of another kind: the first write
    // replaces it with what memory holds.
    savedSize_ = -1;
}

QString ActivityLog::formatEntry(const QString& line, const QDateTime& now) {
    if (platform::Trim(line).isEmpty())
        return {};
    // What lies beyond the longest line is never shown, so it is not copied either.
    QString entry =
        timeStamp(now) + QStringLiteral(" - ") + withoutLineBreaks(line.left(kMaxLineLength));
    if (entry.size() > kMaxLineLength) {
        qsizetype keep = kMaxLineLength - kCutMark.size();
        if (entry[keep - 1].isHighSurrogate()) // never half a character
            --keep;
        entry.truncate(keep);
        entry += kCutMark;
    }
    return entry;
}

void ActivityLog::write(const QString& line) {
    platform::CriticalHold hold(lock_);
    try {
        lines_.append(formatEntry(line, platform::currentDateTime()));
        if (lines_.size() > kMaxLines) {
            lines_.remove(0, lines_.size() - kTrimmedLines);
            savedSize_ = -1;
        }
        save();
    } catch (const std::exception& e) {
        savedSize_ = -1;
        lines_.append(timeStamp(platform::currentDateTime()) +
                      QStringLiteral(" - WriteLog created an error: ") + platform::messageOf(e));
    }
}

// The file ends up holding exactly lines_, byte for byte what a whole rewrite gives.
void ActivityLog::save() {
    const QString path = filePathLocked();
    if (path.isEmpty())
        return;
    if (savedSize_ >= 0) {
        const QByteArray added = platform::encodeLines({lines_.back()}, encoding_);
        if (platform::appendToFile(path, savedSize_, added)) {
            savedSize_ += added.size();
            return;
        }
        // The file is not as the last write left it: it is replaced below.
    }
    savedSize_ = -1;
    // The whole log is encoded only once the file is known to be replaceable: a log the
    // user made read-only refuses every line, and must cost no more than that refusal.
    qint64 size = 0;
    platform::replaceFileAtomically(path, [&] {
        QByteArray content = platform::encodeText(lines_, encoding_);
        size = content.size();
        return content;
    });
    savedSize_ = size;
}

QStringList ActivityLog::lines() const {
    platform::CriticalHold hold(lock_);
    return lines_;
}

platform::TextEncoding ActivityLog::encoding() const {
    platform::CriticalHold hold(lock_);
    return encoding_;
}
