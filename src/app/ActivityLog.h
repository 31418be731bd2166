#pragma once

#include "platform/Locks.h"
#include "platform/TextFile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The activity log: held whole in memory, capped, and rewritten after every line so
// that the file always shows everything up to the last entry. The GUI thread and the
// command thread both write it; its own lock (the program's BlockWriteLog) makes every
// write safe, and hold() keeps a group of lines together.
class ActivityLog {
public:
    static constexpr qsizetype kMaxLines = 15000;

    // The lock every write takes. Recursive: a caller holding it for a group of lines
    // writes each of them through write() as usual.
    platform::CriticalSection& lock() { return lock_; }
    [[nodiscard]] platform::CriticalHold hold() { return platform::CriticalHold(lock_); }

    // The folder the log file lives in (with a trailing "/"); empty keeps the log in
    // memory only. The file name follows the executable's: <base name>.log.
    void setWorkDir(const QString& workDir);
    QString filePath() const;

    // Reads an existing log file whole (no cap yet: the next write applies it).
    // Throws platform::Error when the file exists but cannot be read.
    void load();

    // Appends one entry and saves the file. Never throws: a failure leaves an error
    // entry in memory that the next successful write saves with the rest.
    void write(const QString& line);

    QStringList lines() const;

    // "yyyy/mm/dd hh:mm:ss:zzz - " + text (line breaks become blanks), or the empty
    // text for a line of only blanks and control characters.
    static QString formatEntry(const QString& line, const QDateTime& now);

private:
    QString filePathLocked() const;

    mutable platform::CriticalSection lock_;
    QStringList lines_;
    QString workDir_;
    platform::TextEncoding encoding_ = platform::TextEncoding::Ansi;
};
