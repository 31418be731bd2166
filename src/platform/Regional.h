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
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                       TDateTime& result);

// Date and time patterns, letters in either case: yyyy/yy year, m/mm month (minutes
// right after an hour token), d/dd day, h/hh hour, n/nn minutes, s/ss seconds,
// z/zzz milliseconds; "/" prints the date separator and ":" the time separator; text
// in quotes and any other character print as they stand.
QString FormatDateTime(const QString& format, TDateTime value);
QString FormatDateTime(const QString& format, TDateTime value, const FormatSettings& settings);
QString FormatDateTime(const QString& format, const QDateTime& value);
QString FormatDateTime(const QString& format, const QDateTime& value,
                       const FormatSettings& settings);

// Numbers as text. The grammar is strict: optional blanks (0x20) around the number, an
// optional sign, decimal digits with at most one decimal separator (digits on at least
// one side of it) and an optional exponent ("e" or "E", optional sign, digits). No group
// separators, no hexadecimal, no "nan" or "inf"; only finite results count (a value
// too small to hold reads as 0). Whole numbers take digits only and must fit 32 bits.
bool TryStrToInt(const QString& text, int& value);
int StrToIntDef(const QString& text, int def);
bool TryStrToFloat(const QString& text, double& value, const FormatSettings& settings);
double StrToFloatDef(const QString& text, double def);
double StrToFloatDef(const QString& text, double def, const FormatSettings& settings);
// Throws Error("'<text>' is not a valid floating point value") on anything else.
double StrToFloat(const QString& text);
double StrToFloat(const QString& text, const FormatSettings& settings);

// Patterns of the form "#0", "0.00", "#0.0": at least as many integer digits as there
// are "0" before the point, exactly as many decimals as there are "0" after it.
// Rounding works on the value's decimal digits (15 significant ones, what the user
// would read) and takes ties away from zero: 2.675 gives "2.68", -0.5 gives "-1". A
// result that rounds to zero has no sign. Never a thousands separator; not-a-number and
// infinities print "NAN", "INF" and "-INF". Any other pattern throws Error.
QString FormatFloat(const QString& format, double value);
QString FormatFloat(const QString& format, double value, const FormatSettings& settings);

enum class TFloatFormat { ffFixed };

// ffFixed: rounded to at most `precision` significant digits (1..15) and written with
// exactly `digits` decimals (0..18), rounding as FormatFloat. When the integer part
// needs more digits than `precision`, scientific notation instead ("1.5E20").
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const FormatSettings& settings);

} // namespace platform
