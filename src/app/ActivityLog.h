#pragma once

#include "platform/Locks.h"
#include "platform/TextFile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The activity log: held in memory and kept on disk line by line, so that the file
// always shows everything up to the last entry. A new line is appended to the file; the
// whole file is rewritten only when the log is trimmed (once every 1000 lines at the
// cap) or when the file may not hold what memory holds (the first write, a failed
// write, a file changed by someone else). A file the user may not write is left as it
// is: every line then fails at the file's open, as any failed write does, until the file
// may be written again. The GUI thread and the command thread both write it; its own
// lock (the program's BlockWriteLog) makes every write safe, and hold() keeps a group of
// lines together.
class ActivityLog {
public:
    // The log holds at most kMaxLines lines; the line that would exceed them drops the
    // oldest down to kTrimmedLines, so that the whole file is rewritten once per
    // kMaxLines - kTrimmedLines lines rather than for every line.
    static constexpr qsizetype kMaxLines = 15000;
    static constexpr qsizetype kTrimmedLines = 14000;
    // No line is longer: one huge text would otherwise make the log huge.
    static constexpr qsizetype kMaxLineLength = 65536;

    // The lock every write takes. Recursive: a caller holding it for a group of lines
    // writes each of them through write() as usual.
    platform::CriticalSection& lock() { return lock_; }
    [[nodiscard]] platform::CriticalHold hold() { return platform::CriticalHold(lock_); }

    // The folder the log file lives in (with a trailing "/"); empty keeps the log in
    // memory only. The file name follows the executable's: <base name>.log.
    void setWorkDir(const QString& workDir);
    QString filePath() const;

    // Reads the newest kMaxLines lines of an existing log file. Throws platform::Error
    // when the file exists but cannot be read, or one of those lines is longer than
    // kMaxLineLength.
    void load();

    // Adds one entry and saves it. Never throws: a failure leaves an error entry in
    // memory that the next successful write saves with the rest.
    void write(const QString& line);

    QStringList lines() const;
    platform::TextEncoding encoding() const;

    // "yyyy/mm/dd hh:mm:ss:zzz - " + text (line breaks become blanks), cut to
    // kMaxLineLength with " ...(cut)" at its end, or the empty text for a line of only
    // blanks and control characters.
    static QString formatEntry(const QString& line, const QDateTime& now);

private:
    QString filePathLocked() const;
    void save();

    mutable platform::CriticalSection lock_;
    QStringList lines_;
    QString workDir_;
    platform::TextEncoding encoding_ = platform::TextEncoding::Utf8;
    // The size of the file when it holds exactly lines_ (as the last write left it), so
    // that the next line can be appended; -1 when the next write must replace it whole.
    qint64 savedSize_ = -1;
};

// The text of a log line with its line feeds and carriage returns made blanks, so that
// no text can start a line of its own.
QString withoutLineBreaks(QString text);
