/*
 * Converts dates, times and numbers to and from text using the user's regional separators. The
 * separators sit in one shared FormatSettings under a mutex: the first formatSettings() call reads
 * the system locale, unless setFormatSettings() stored a value first. Dates go through QDateTime;
 * FormatDateTime splits a value into Parts and walks the pattern once. Number parsing rebuilds the
 * text in C form for std::from_chars. FormatFloat and FloatToStrF turn the value into 15
 * significant decimal digits, round those digits, and write them out in fixed or scientific
 * notation.
 */
#include "Regional.h"

#include "Error.h"

#include <QLocale>
#include <QMutex>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace platform {

namespace {

constexpr qint64 kMsecsPerDay = 86'400'000;
// Julian day number of 1899-12-30, day 0 of TDateTime.
const qint64 kEpochJulianDay = QDate(1899, 12, 30).toJulianDay();

// Guards settingsSet and currentSettings. While settingsSet is false, the system locale has not
// been read yet.
QMutex settingsMutex;
bool settingsSet = false;
FormatSettings currentSettings;

// A function-local static, so it is built on first use. While it is empty, currentDateTime() reads
// the real clock.
std::function<QDateTime()>& clockSlot() {
    static std::function<QDateTime()> clock;
    return clock;
}

// The first character of a locale pattern that is neither a field letter nor a quote.
QChar separatorOf(const QString& pattern, QChar fallback) {
    // Spaces are skipped as well as letters and quotes. "dd.MM.yyyy" gives '.', and a pattern of
    // letters only gives the fallback.
    for (QChar c : pattern) {
        if (!c.isLetter() && c != u'\'' && !c.isSpace())
            return c;
    }
    return fallback;
}

// All fields are zero by default, so a value that cannot be turned into a date formats as year 0,
// month 0 and so on.
struct Parts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
};

Parts partsOf(const QDateTime& dt) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()};
}

// A value that is not finite or is out of range gives the zero Parts.
Parts partsOf(TDateTime value) {
    const QDateTime dt = fromTDateTime(value);
    return dt.isValid() ? partsOf(dt) : Parts{};
}

// Pads with leading zeros up to `width` and never cuts a wider number: 12345 at width 4 stays
// "12345".
QString padded(int value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// At each position, the run of the same letter (either case) is measured, and one token is
// printed. Most tokens use at most two letters of the run (three for z), and the rest starts a new
// token: "mmm" prints as "mm" followed by "m". A year token uses its whole run.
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
        // Text up to the matching quote is copied without its quotes. A quote that is never closed
        // copies the rest of the pattern.
        if (c == u'"' || c == u'\'') {
            const qsizetype end = pattern.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? pattern.size() : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        bool isHour = false;
        if (lc == u'y') {
            // One or two letters give the last two digits (2024 gives "24"); three or more give
            // four digits and use up the whole run.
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

// Separators come from the short date and time patterns. Where a pattern has no separator, the
// defaults '/' and ':' stay.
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

// Returns a copy made under the lock. Once settings are stored by either path, the locale is not
// read again.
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

void setClockForTests(std::function<QDateTime()> clock) {
    clockSlot() = std::move(clock);
}

TDateTime Now() {
    return toTDateTime(currentDateTime());
}

// Only the date and the wall-clock time are used. For example, 1900-01-01 06:00 gives 2 + 0.25 =
// 2.25, and 1899-12-29 18:00 gives -1 - 0.75 = -1.75.
TDateTime toTDateTime(const QDateTime& local) {
    const qint64 days = local.date().toJulianDay() - kEpochJulianDay;
    const double fraction = double(local.time().msecsSinceStartOfDay()) / double(kMsecsPerDay);
    // Before day 0 the fraction still counts forward from midnight, but is stored with
    // the sign of the whole value.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime fromTDateTime(TDateTime value) {
    // 3,000,000 days is about 8,200 years either side of 1899, which covers the years that
    // TryEncodeDateTime accepts.
    if (!std::isfinite(value) || std::fabs(value) > 3'000'000.0)
        return {};
    const double whole = std::trunc(value);
    // The fraction is read without its sign, matching toTDateTime: -1.75 gives day -1 and 0.75 of
    // a day, which is 18:00.
    qint64 msecs = std::llround(std::fabs(value - whole) * double(kMsecsPerDay));
    // A fraction just below 1 can round to a full day. It is held at 23:59:59.999 so the date does
    // not roll over.
    msecs = std::min(msecs, kMsecsPerDay - 1);
    const QDate date = QDate::fromJulianDay(kEpochJulianDay + qint64(whole));
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                       TDateTime& result) {
    // QDate::isValid also rejects days such as February 29 in a year that is not a leap year.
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

// ---- Numbers ----

namespace {

bool isDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The text between surrounding blanks.
std::pair<qsizetype, qsizetype> unblanked(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return {begin, end};
}

// A number's decimal digits: value = 0.d1d2d3... x 10^exponent. No leading or trailing
// zeros in `digits`; empty digits mean zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

constexpr int kSignificantDigits = 15;

// Precision 14 in scientific notation gives 15 significant digits. For 2.675,
// "2.67500000000000e+00" becomes the digits "2675" with exponent 1, meaning 0.2675 × 10^1. Zero
// leaves no digits, so -0.0 loses its sign.
Decimal toDecimal(double value) {
    Decimal d;
    d.negative = std::signbit(value);
    // "d.dddddddddddddde+XX": the shortest exact-enough form of the value that a user
    // would read; the binary noise beyond it takes no part in rounding.
    char buffer[64];
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                   std::chars_format::scientific, kSignificantDigits - 1);
    const std::string_view text(buffer, std::size_t(res.ptr - buffer));
    const std::size_t e = text.find('e');
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] != '.')
            d.digits += text[i];
    }
    int exponent = 0;
    // The '+' is skipped because from_chars for integers does not accept it.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    exponent);
    d.exponent = exponent + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty()) {
        d.negative = false;
        d.exponent = 0;
    }
    return d;
}

// Keeps `keep` leading digits, rounding the rest half away from zero.
void roundTo(Decimal& d, int keep) {
    // Example: the digits "995" with exponent 1 (9.95), kept to 2 digits. The third digit is 5, so
    // the two 9s carry and become "100" with exponent 2, which trims to "1", that is 10. A
    // negative `keep` means every digit lies below the half of the last place kept, so the result
    // is zero.
    if (keep >= int(d.digits.size()))
        return;
    if (keep < 0) {
        d = Decimal{};
        return;
    }
    const bool up = d.digits[std::size_t(keep)] >= '5';
    d.digits.resize(std::size_t(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[std::size_t(i)] == '9') {
            d.digits[std::size_t(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[std::size_t(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d = Decimal{};
}

// Positions before the first digit or after the last read as '0'. This supplies leading zeros
// before the point and padding after it.
char digitAt(const Decimal& d, int index) {
    return index >= 0 && index < int(d.digits.size()) ? d.digits[std::size_t(index)] : '0';
}

// The rounded decimal in fixed notation.
QString fixed(const Decimal& d, int minIntDigits, int decimals, QChar separator) {
    QString out;
    if (d.negative)
        out += u'-';
    const int intDigits = std::max({d.exponent, minIntDigits, 1});
    for (int i = 0; i < intDigits; ++i)
        out += QLatin1Char(digitAt(d, d.exponent - intDigits + i));
    if (decimals > 0) {
        out += separator;
        for (int i = 0; i < decimals; ++i)
            out += QLatin1Char(digitAt(d, d.exponent + i));
    }
    return out;
}

QString notFinite(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

struct Pattern {
    int minIntDigits = 0;
    int decimals = 0;
};

// Any number of leading '#' are ignored, and "0." is accepted with no decimals. "#" alone or ".00"
// throws, because at least one integer '0' is required.
Pattern parsePattern(const QString& format) {
    Pattern p;
    qsizetype i = 0;
    while (i < format.size() && format[i] == u'#')
        ++i;
    while (i < format.size() && format[i] == u'0') {
        ++p.minIntDigits;
        ++i;
    }
    if (i < format.size() && format[i] == u'.') {
        ++i;
        while (i < format.size() && format[i] == u'0') {
            ++p.decimals;
            ++i;
        }
    }
    if (i != format.size() || p.minIntDigits == 0)
        throw Error(QStringLiteral("Unsupported number format \"%1\"").arg(format));
    return p;
}

} // namespace

bool TryStrToInt(const QString& text, int& value) {
    auto [i, end] = unblanked(text);
    bool negative = false;
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == end)
        return false;
    // One more is allowed when the sign is negative, so "-2147483648" fits. Checking after each
    // digit keeps the magnitude far from overflowing qint64.
    const qint64 limit = qint64(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    qint64 magnitude = 0;
    for (; i < end; ++i) {
        if (!isDigit(text[i]))
            return false;
        magnitude = magnitude * 10 + (text[i].unicode() - u'0');
        if (magnitude > limit)
            return false;
    }
    value = int(negative ? -magnitude : magnitude);
    return true;
}

int StrToIntDef(const QString& text, int def) {
    int value = 0;
    return TryStrToInt(text, value) ? value : def;
}

bool TryStrToFloat(const QString& text, double& value, const FormatSettings& settings) {
    auto [i, end] = unblanked(text);
    // Rebuilt in the C form that from_chars reads, whatever the user's separator.
    std::string c;
    c.reserve(std::size_t(end - i) + 1);
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            c += '-';
        ++i;
    }
    int intDigits = 0;
    int fracDigits = 0;
    int firstNonZero = -1; // index among all mantissa digits
    bool afterSeparator = false;
    for (; i < end; ++i) {
        const QChar ch = text[i];
        if (isDigit(ch)) {
            // Counts position among the mantissa digits on both sides of the separator: in
            // "0.0012" the digits are 0,0,0,1,2, so the first non-zero is at index 3.
            if (firstNonZero < 0 && ch != u'0')
                firstNonZero = intDigits + fracDigits;
            c += char(ch.unicode());
            ++(afterSeparator ? fracDigits : intDigits);
        } else if (ch == settings.decimalSeparator && !afterSeparator) {
            c += '.';
            afterSeparator = true;
        } else {
            break;
        }
    }
    const int mantissaDigits = intDigits + fracDigits;
    // "5." and ".5" are accepted, but "." alone and a bare sign are not.
    if (mantissaDigits == 0)
        return false;
    long exponent = 0;
    if (i < end && (text[i] == u'e' || text[i] == u'E')) {
        c += 'e';
        ++i;
        bool negativeExponent = false;
        if (i < end && (text[i] == u'+' || text[i] == u'-')) {
            negativeExponent = text[i] == u'-';
            if (negativeExponent)
                c += '-';
            ++i;
        }
        if (i == end)
            return false;
        for (; i < end; ++i) {
            if (!isDigit(text[i]))
                return false;
            c += char(text[i].unicode());
            // Capped so that a very long exponent cannot overflow `long`. The full exponent text
            // still goes to from_chars, so the cap only affects the sign test on the magnitude.
            exponent = std::min(exponent * 10 + (text[i].unicode() - u'0'), 1'000'000L);
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != end)
        return false;
    double result = 0;
    const auto res = std::from_chars(c.data(), c.data() + c.size(), result);
    if (res.ec == std::errc::result_out_of_range) {
        // Too large is not a number; too small is zero. The first non-zero digit tells
        // which: the value is about 10^(magnitude - 1).
        const long magnitude = long(intDigits - firstNonZero) + exponent;
        // "1e400" gives magnitude 1 - 0 + 400 = 401 and fails; "1e-400" gives -399 and reads as 0.
        // A mantissa made only of zeros (firstNonZero -1) always reads as 0.
        if (firstNonZero >= 0 && magnitude > 0)
            return false;
        result = 0;
    } else if (res.ec != std::errc() || res.ptr != c.data() + c.size() || !std::isfinite(result)) {
        return false;
    }
    value = result;
    return true;
}

double StrToFloatDef(const QString& text, double def) {
    return StrToFloatDef(text, def, formatSettings());
}

double StrToFloatDef(const QString& text, double def, const FormatSettings& settings) {
    double value = 0;
    return TryStrToFloat(text, value, settings) ? value : def;
}

double StrToFloat(const QString& text) {
    return StrToFloat(text, formatSettings());
}

double StrToFloat(const QString& text, const FormatSettings& settings) {
    double value = 0;
    if (!TryStrToFloat(text, value, settings))
        throw Error(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

QString FormatFloat(const QString& format, double value) {
    return FormatFloat(format, value, formatSettings());
}

QString FormatFloat(const QString& format, double value, const FormatSettings& settings) {
    // The pattern is checked before the value, so a bad pattern throws even for NaN.
    const Pattern p = parsePattern(format);
    if (!std::isfinite(value))
        return notFinite(value);
    Decimal d = toDecimal(value);
    // Keeps the digits up to the last decimal place. For 2.675 with "0.00", keep = 1 + 2 = 3, and
    // the fourth digit '5' rounds "2675" up to "268".
    roundTo(d, d.exponent + p.decimals);
    return fixed(d, p.minIntDigits, p.decimals, settings.decimalSeparator);
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
    return FloatToStrF(value, format, precision, digits, formatSettings());
}

QString FloatToStrF(double value, TFloatFormat, int precision, int digits,
                    const FormatSettings& settings) {
    if (!std::isfinite(value))
        return notFinite(value);
    // Values out of range are clamped instead of rejected.
    precision = std::clamp(precision, 1, kSignificantDigits);
    digits = std::clamp(digits, 0, 18);
    Decimal d = toDecimal(value);
    // The integer part has more digits than `precision`. For 1.5e20 the digits "15" with exponent
    // 21 print as "1.5E20", the printed exponent being exponent - 1.
    if (d.exponent > precision) {
        roundTo(d, precision);
        QString out = d.negative ? QStringLiteral("-") : QString();
        out += QLatin1Char(d.digits.front());
        if (d.digits.size() > 1) {
            out += settings.decimalSeparator;
            out += QString::fromLatin1(d.digits.data() + 1, qsizetype(d.digits.size() - 1));
        }
        return out + u'E' + QString::number(d.exponent - 1);
    }
    // For 123.456 with precision 4 and 2 digits, keep = min(4, 3 + 2) = 4, so "123456" rounds to
    // "1235". The decimal padded with zeros then prints "123.50".
    roundTo(d, std::min(precision, d.exponent + digits));
    return fixed(d, 1, digits, settings.decimalSeparator);
}

} // namespace platform
