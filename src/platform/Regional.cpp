#include "Regional.h"

#include <QLocale>
#include <QMutex>
#include <cmath>

namespace platform {

namespace {

constexpr qint64 kMsecsPerDay = 86'400'000;
// Julian day number of 1899-12-30, day 0 of TDateTime.
const qint64 kEpochJulianDay = QDate(1899, 12, 30).toJulianDay();

QMutex settingsMutex;
bool settingsSet = false;
FormatSettings currentSettings;

std::function<QDateTime()>& clockSlot() {
    static std::function<QDateTime()> clock;
    return clock;
}

// The first character of a locale pattern that is neither a field letter nor a quote.
QChar separatorOf(const QString& pattern, QChar fallback) {
    for (QChar c : pattern) {
        if (!c.isLetter() && c != u'\'' && !c.isSpace())
            return c;
    }
    return fallback;
}

struct Parts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
};

Parts partsOf(const QDateTime& dt) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()};
}

Parts partsOf(TDateTime value) {
    const QDateTime dt = fromTDateTime(value);
    return dt.isValid() ? partsOf(dt) : Parts{};
}

QString padded(int value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString format(const QString& pattern, const Parts& p, const FormatSettings& fs) {
    QString out;
    out.reserve(pattern.size() + 8);
    bool lastWasHour = false;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        const QChar lc = c.toLower();
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run].toLower() == lc)
            ++run;
        if (c == u'"' || c == u'\'') {
            const qsizetype end = pattern.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? pattern.size() : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        bool isHour = false;
        if (lc == u'y') {
            out += run <= 2 ? padded(p.year % 100, 2) : padded(p.year, 4);
        } else if (lc == u'm') {
            const int v = lastWasHour ? p.minute : p.month;
            out += run >= 2 ? padded(v, 2) : QString::number(v);
            run = std::min<qsizetype>(run, 2);
        } else if (lc == u'n') {
            out += run >= 2 ? padded(p.minute, 2) : QString::number(p.minute);
            run = std::min<qsizetype>(run, 2);
        } else if (lc == u'd') {
            out += run >= 2 ? padded(p.day, 2) : QString::number(p.day);
            run = std::min<qsizetype>(run, 2);
        } else if (lc == u'h') {
            out += run >= 2 ? padded(p.hour, 2) : QString::number(p.hour);
            run = std::min<qsizetype>(run, 2);
            isHour = true;
        } else if (lc == u's') {
            out += run >= 2 ? padded(p.second, 2) : QString::number(p.second);
            run = std::min<qsizetype>(run, 2);
        } else if (lc == u'z') {
            out += run >= 3 ? padded(p.msec, 3) : QString::number(p.msec);
            run = std::min<qsizetype>(run, 3);
        } else if (c == u'/') {
            out += fs.dateSeparator;
            run = 1;
        } else if (c == u':') {
            out += fs.timeSeparator;
            run = 1;
        } else {
            out += c;
            run = 1;
        }
        // A month token right after an hour token (separators between them allowed)
        // means minutes, as in "hh:mm".
        if (isHour)
            lastWasHour = true;
        else if (c.isLetter())
            lastWasHour = false;
        i += run;
    }
    return out;
}

} // namespace

FormatSettings systemFormatSettings() {
    const QLocale locale = QLocale::system();
    FormatSettings fs;
    const QString point = locale.decimalPoint();
    if (!point.isEmpty())
        fs.decimalSeparator = point.front();
    fs.dateSeparator = separatorOf(locale.dateFormat(QLocale::ShortFormat), u'/');
    fs.timeSeparator = separatorOf(locale.timeFormat(QLocale::ShortFormat), u':');
    return fs;
}

FormatSettings formatSettings() {
    QMutexLocker lock(&settingsMutex);
    if (!settingsSet) {
        currentSettings = systemFormatSettings();
        settingsSet = true;
    }
    return currentSettings;
}

void setFormatSettings(const FormatSettings& settings) {
    QMutexLocker lock(&settingsMutex);
    currentSettings = settings;
    settingsSet = true;
}

QDateTime currentDateTime() {
    const auto& clock = clockSlot();
    return clock ? clock() : QDateTime::currentDateTime();
}

void setClockForTests(std::function<QDateTime()> clock) { clockSlot() = std::move(clock); }

TDateTime Now() { return toTDateTime(currentDateTime()); }

TDateTime toTDateTime(const QDateTime& local) {
    const qint64 days = local.date().toJulianDay() - kEpochJulianDay;
    const double fraction = double(local.time().msecsSinceStartOfDay()) / double(kMsecsPerDay);
    // Before day 0 the fraction still counts forward from midnight, but is stored with
    // the sign of the whole value.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime fromTDateTime(TDateTime value) {
    if (!std::isfinite(value) || std::fabs(value) > 3'000'000.0)
        return {};
    const double whole = std::trunc(value);
    qint64 msecs = std::llround(std::fabs(value - whole) * double(kMsecsPerDay));
    msecs = std::min(msecs, kMsecsPerDay - 1);
    const QDate date = QDate::fromJulianDay(kEpochJulianDay + qint64(whole));
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int msec, TDateTime& result) {
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999)
        return false;
    result = toTDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec)));
    return true;
}

QString FormatDateTime(const QString& format, TDateTime value) {
    return FormatDateTime(format, value, formatSettings());
}

QString FormatDateTime(const QString& fmt, TDateTime value, const FormatSettings& settings) {
    return format(fmt, partsOf(value), settings);
}

QString FormatDateTime(const QString& format, const QDateTime& value) {
    return FormatDateTime(format, value, formatSettings());
}

QString FormatDateTime(const QString& fmt, const QDateTime& value, const FormatSettings& settings) {
    return format(fmt, partsOf(value), settings);
}

} // namespace platform
