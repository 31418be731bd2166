#pragma once

#include "platform/FileWriting.h"
#include "platform/Locks.h"
#include "platform/TextFile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The activity log: held in memory and kept on disk line by line, so that the file
// always shows everything up to the last entry. Memory is the log; the file follows it.
// Each new line is appended to whatever file the name holds (after a line end where
// that file's last line has none). The whole log is written only when it is trimmed
// (once every 1000 lines at the cap), which also makes a file that another program
// changed the memory copy again, and when the name holds no file (removed, rotated
// away). A write that fails keeps the lines the file did not take in memory, and the
// next one appends them. A whole write that fails (a disk without room for a second
// copy of the log, a file that may only be appended to) is tried again only after a
// minute or at the next trim: lines go on being appended meanwhile, so the file may
// hold more than kMaxLines lines for a while. The GUI thread and the command thread
// both write the log; its own lock (the program's BlockWriteLog) makes every write
// safe, and hold() keeps a group of lines together.
class ActivityLog {
public:
    // The log holds at most kMaxLines lines; the line that would exceed them drops the
    // oldest down to kTrimmedLines, so that the whole file is rewritten once per
    // kMaxLines - kTrimmedLines lines rather than for every line.
    static constexpr qsizetype kMaxLines = 15000;
    static constexpr qsizetype kTrimmedLines = 14000;
    // No line is longer: one huge text would otherwise make the log huge.
    static constexpr qsizetype kMaxLineLength = 65536;
    // How long after a failed whole write the next waits, unless the log is trimmed
    // again first.
    static constexpr qint64 kReplaceRetrySeconds = 60;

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
    // The file under the log's name could not be read, and stays: it holds lines that
    // memory does not, so it is only ever appended to, never written whole, for as long
    // as the name holds it.
    void keepUnreadFile();

    // Adds one entry and saves it. Never throws: a failure leaves an error entry in
    // memory that the next successful write saves with the rest.
    void write(const QString& line);

    QStringList lines() const;
    platform::TextEncoding encoding() const;
    // How many bytes the log has encoded for its file so far: each line once, and the
    // whole log at each whole write, whatever the file does with them.
    qint64 bytesEncoded() const;

    // "yyyy/mm/dd hh:mm:ss:zzz - " + text (line breaks become blanks), cut to
    // kMaxLineLength with " ...(cut)" at its end, or the empty text for a line of only
    // blanks and control characters.
    static QString formatEntry(const QString& line, const QDateTime& now);

private:
    QString filePathLocked() const;
    bool mayWriteWhole() const;
    void add(const QString& line);
    void save();
    platform::AppendResult appendUnsaved(const QString& path);
    void writeWhole(const QString& path);

    mutable platform::CriticalSection lock_;
    QStringList lines_;
    QString workDir_;
    platform::TextEncoding encoding_ = platform::TextEncoding::Utf8;
    // The newest lines, those the file does not hold yet, as they go into it: each is
    // encoded once, however often the file refuses it.
    QList<QByteArray> unsaved_;
    qint64 bytesEncoded_ = 0;
    // A trim has dropped lines from memory that the file still holds.
    bool trimDue_ = false;
    // The file holds lines that could not be read: it is only appended to.
    bool keepFile_ = false;
    // When the last whole write failed; the next waits a minute, or for a trim.
    QDateTime wholeFailedAt_;
};

// The text of a log line with its line feeds and carriage returns made blanks, so that
// no text can start a line of its own.
QString withoutLineBreaks(QString text);
