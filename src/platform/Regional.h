#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>
#include <functional>

namespace platform {

// The user's regional separators. Taken from the system locale once; tests inject
// their own.
struct FormatSettings {
    QChar decimalSeparator{u'.'};
    QChar dateSeparator{u'/'};
    QChar timeSeparator{u':'};
};

FormatSettings systemFormatSettings();
FormatSettings formatSettings();
void setFormatSettings(const FormatSettings& settings);

// A point in time as days since 1899-12-30 in local wall-clock time; the fraction is
// the time of day. Differences of two are durations in days.
using TDateTime = double;

// The local wall clock. Tests replace it to get fixed time stamps.
QDateTime currentDateTime();
void setClockForTests(std::function<QDateTime()> clock);
TDateTime Now();

TDateTime toTDateTime(const QDateTime& local);
QDateTime fromTDateTime(TDateTime value);

// False unless the parts form a real date and time (years 1..9999, hours 0..23, ...).
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int msec, TDateTime& result);

// Date and time patterns, letters in either case: yyyy/yy year, m/mm month (minutes
// right after an hour token), d/dd day, h/hh hour, n/nn minutes, s/ss seconds,
// z/zzz milliseconds; "/" prints the date separator and ":" the time separator; text
// in quotes and any other character print as they stand.
QString FormatDateTime(const QString& format, TDateTime value);
QString FormatDateTime(const QString& format, TDateTime value, const FormatSettings& settings);
QString FormatDateTime(const QString& format, const QDateTime& value);
QString FormatDateTime(const QString& format, const QDateTime& value,
                       const FormatSettings& settings);

} // namespace platform
