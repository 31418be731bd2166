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
    replaceFailedAt_ = {};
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
    platform::TextTail file = platform::loadTextFileTail(path, kMaxLines, kMaxLineLength);
    lines_ = std::move(file.lines);
    encoding_ = file.encoding;
    unsaved_ = 0;
    trimUnsaved_ = false;
    // A file written as this log writes it takes the next lines as appends, also when it
    // holds older lines than those read (the first trim drops them). One with line ends
    // of another kind, or a last line without one, is replaced by the first write.
    savedSize_ = file.asWritten ? file.size : -1;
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
        ++unsaved_;
        if (lines_.size() > kMaxLines) {
            lines_.remove(0, lines_.size() - kTrimmedLines);
            // Lines that never reached the file and are dropped now are lost either way.
            unsaved_ = qMin(unsaved_, lines_.size());
            trimUnsaved_ = true;
            replaceFailedAt_ = {}; // a new trim point: the whole write is due again
        }
        save();
    } catch (const std::exception& e) {
        lines_.append(timeStamp(platform::currentDateTime()) +
                      QStringLiteral(" - WriteLog created an error: ") + platform::messageOf(e));
        ++unsaved_;
    }
}

// After every successful write the file holds what memory holds, byte for byte what a
// whole write gives, but for older lines a trim could not yet take out of it.
void ActivityLog::save() {
    const QString path = filePathLocked();
    if (path.isEmpty())
        return;
    if (savedSize_ >= 0) {
        // A trim whose whole write failed waits: the lines are appended meanwhile. A
        // clock set back counts as time passed, so that it cannot hold the trim back.
        const bool trimDue =
            trimUnsaved_ &&
            (!replaceFailedAt_.isValid() ||
             qAbs(replaceFailedAt_.secsTo(platform::currentDateTime())) >= kReplaceRetrySeconds);
        if (!trimDue && appendUnsaved(path))
            return;
        // The file is not as the last write left it (someone else changed or removed
        // it), or the trim is due.
    }
    try {
        replaceFile(path);
    } catch (const std::exception&) {
        replaceFailedAt_ = platform::currentDateTime();
        // A trim that cannot be written leaves the file as it was, and the new lines
        // still fit after it; the failure is logged with them.
        if (savedSize_ >= 0)
            appendUnsaved(path);
        throw;
    }
}

// Whether the file was as expected; the lines not yet in it are then in it. Throws when
// the append fails: the file keeps its size (a failed append is cut back), so the lines
// go with the next write's.
bool ActivityLog::appendUnsaved(const QString& path) {
    const QByteArray added =
        platform::encodeLines(lines_.sliced(lines_.size() - unsaved_), encoding_);
    if (!platform::appendToFile(path, savedSize_, added)) {
        savedSize_ = -1;
        return false;
    }
    savedSize_ += added.size();
    unsaved_ = 0;
    return true;
}

void ActivityLog::replaceFile(const QString& path) {
    // The whole log is encoded only once the file is known to be replaceable: a log the
    // user made read-only refuses every line, and must cost no more than that refusal.
    qint64 size = 0;
    platform::replaceFileAtomically(path, [&] {
        QByteArray content = platform::encodeText(lines_, encoding_);
        size = content.size();
        return content;
    });
    savedSize_ = size;
    unsaved_ = 0;
    trimUnsaved_ = false;
    replaceFailedAt_ = {};
}

QStringList ActivityLog::lines() const {
    platform::CriticalHold hold(lock_);
    return lines_;
}

platform::TextEncoding ActivityLog::encoding() const {
    platform::CriticalHold hold(lock_);
    return encoding_;
}
