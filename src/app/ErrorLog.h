#pragma once

#include <QDateTime>
#include <QString>

// What the header of a day's error log names.
struct ErrorLogContext {
    QString workDir; // with a trailing "/"; empty: the error is lost
    QString appVer;
    QString osVer;
};

// Appends one line to today's error log in workDir + "Error Logs/", starting the file
// with its header or refreshing the header of an existing one. Line feeds and carriage
// returns in the message become blanks. Never throws; a failure leaves the file as it
// was.
void appendErrorLog(const ErrorLogContext& context, const QString& message);

// The folder of the daily files: workDir + "Error Logs".
QString errorLogFolder(const QString& workDir);

// The day's file for a given local date.
QString errorLogPath(const QString& workDir, const QDateTime& now);
