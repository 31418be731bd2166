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
    wholeFailedAt_ = {};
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
    unsaved_.clear();
    trimDue_ = false;
    keepFile_ = false;
}

void ActivityLog::keepUnreadFile() {
    platform::CriticalHold hold(lock_);
    keepFile_ = true;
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
        add(formatEntry(line, platform::currentDateTime()));
        if (lines_.size() > kMaxLines) {
            lines_.remove(0, lines_.size() - kTrimmedLines);
            // Lines that never reached the file and are dropped now are lost either way.
            if (unsaved_.size() > lines_.size())
                unsaved_.remove(0, unsaved_.size() - lines_.size());
            trimDue_ = true;
            wholeFailedAt_ = {}; // a new trim point: the whole write is due again
        }
        save();
    } catch (const std::exception& e) {
        add(timeStamp(platform::currentDateTime()) +
            QStringLiteral(" - WriteLog created an error: ") + platform::messageOf(e));
    }
}

void ActivityLog::add(const QString& line) {
    lines_.append(line);
    unsaved_.append(platform::encodeLines({line}, encoding_));
    bytesEncoded_ += unsaved_.constLast().size();
}

// A whole write that failed waits a minute. A clock set back counts as time passed, so
// that it cannot hold the write back.
bool ActivityLog::mayWriteWhole() const {
    return !wholeFailedAt_.isValid() ||
           qAbs(wholeFailedAt_.secsTo(platform::currentDateTime())) >= kReplaceRetrySeconds;
}

void ActivityLog::save() {
    const QString path = filePathLocked();
    if (path.isEmpty())
        return;
    const bool wholeDue = trimDue_ && !keepFile_ && mayWriteWhole();
    if (!wholeDue) {
        const platform::AppendResult appended = appendUnsaved(path);
        if (appended.error.isEmpty())
            return;
        // Nothing under the name (removed, rotated away): the log starts the file again,
        // unless that failed within the minute.
        if (appended.fileFound || !mayWriteWhole())
            throw platform::Error(appended.error);
    }
    try {
        writeWhole(path);
    } catch (const std::exception&) {
        wholeFailedAt_ = platform::currentDateTime();
        // A trim that cannot be written leaves the file as it was, and the new lines
        // still fit after it; the failure is logged with them. A name that held no file
        // a moment ago takes no append either.
        if (wholeDue)
            appendUnsaved(path);
        throw;
    }
}

// The lines not yet in the file, appended to it as far as it takes them.
platform::AppendResult ActivityLog::appendUnsaved(const QString& path) {
    const platform::AppendResult result =
        platform::appendToFile(path, unsaved_, platform::appendJointFor(encoding_));
    unsaved_.remove(0, result.appended);
    return result;
}

void ActivityLog::writeWhole(const QString& path) {
    // The whole log is encoded only once the file is known to be replaceable: a log the
    // user made read-only refuses every whole write, and must cost no more than that
    // refusal.
    platform::replaceFileAtomically(path, [&] {
        QByteArray whole = platform::encodeText(lines_, encoding_);
        bytesEncoded_ += whole.size();
        return whole;
    });
    unsaved_.clear();
    trimDue_ = false;
    keepFile_ = false;
    wholeFailedAt_ = {};
}

QStringList ActivityLog::lines() const {
    platform::CriticalHold hold(lock_);
    return lines_;
}

platform::TextEncoding ActivityLog::encoding() const {
    platform::CriticalHold hold(lock_);
    return encoding_;
}

qint64 ActivityLog::bytesEncoded() const {
    platform::CriticalHold hold(lock_);
    return bytesEncoded_;
}
