#include "IniFile.h"

#include "Error.h"
#include "Strings.h"
#include "TextFile.h"

#include <QFile>
#include <limits>
#include <optional>

namespace platform {

namespace {

struct Located {
    qsizetype sectionLine = -1; // index of the "[section]" line
    qsizetype keyLine = -1;     // index of the "key=value" line
    qsizetype insertAt = -1;    // where a new key of that section goes
};

std::optional<QString> sectionName(const QString& line) {
    const QString t = Trim(line);
    if (t.size() < 2 || !t.startsWith(u'[') || !t.endsWith(u']'))
        return std::nullopt;
    return Trim(t.mid(1, t.size() - 2));
}

bool isComment(const QString& trimmed) {
    return trimmed.startsWith(u';');
}

Located locate(const QStringList& lines, const QString& section, const QString& key) {
    Located at;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines[i]);
        if (!name)
            continue;
        if (at.sectionLine >= 0)
            break; // the next section ends ours
        if (name->compare(section, Qt::CaseInsensitive) == 0)
            at.sectionLine = i;
    }
    if (at.sectionLine < 0)
        return at;
    at.insertAt = at.sectionLine + 1;
    for (qsizetype i = at.sectionLine + 1; i < lines.size(); ++i) {
        if (sectionName(lines[i]))
            break;
        const QString t = Trim(lines[i]);
        if (t.isEmpty())
            continue;
        at.insertAt = i + 1; // after the section's last non-blank line
        if (isComment(t) || at.keyLine >= 0)
            continue;
        const qsizetype eq = t.indexOf(u'=');
        if (eq > 0 && Trim(t.left(eq)).compare(key, Qt::CaseInsensitive) == 0)
            at.keyLine = i;
    }
    return at;
}

// The file's lines; none when the file is there but cannot be read, and then why.
std::optional<TextLines> readFile(const QString& fileName, QString* failure = nullptr) {
    if (!QFile::exists(fileName))
        return TextLines{};
    try {
        return loadTextFile(fileName);
    } catch (const Error& e) {
        if (failure)
            *failure = e.message();
        return std::nullopt;
    }
}

} // namespace

bool tryParseInteger(const QString& text, int& value) {
    const QString t = Trim(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < t.size() && t[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size())
        return false;
    quint64 magnitude = 0;
    const quint64 limit = base == 16 ? 0xFFFFFFFFull : quint64(std::numeric_limits<int>::max()) + 1;
    for (; i < t.size(); ++i) {
        const int digit = hexDigitValue(t[i]);
        if (digit < 0 || digit >= base)
            return false;
        magnitude = magnitude * quint64(base) + quint64(digit);
        if (magnitude > limit)
            return false;
    }
    if (base == 10) {
        if (!negative && magnitude > quint64(std::numeric_limits<int>::max()))
            return false;
        value = negative ? int(-qint64(magnitude)) : int(magnitude);
    } else {
        // Hex fills the 32 bits as they stand, the way the profile routines read it.
        const auto bits = quint32(magnitude);
        value = negative ? int(-qint64(qint32(bits))) : qint32(bits);
    }
    return true;
}

IniFile::IniFile(QString fileName) : fileName_(std::move(fileName)) {}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    // An unreadable settings file reads like a missing one: every key its default.
    const TextLines file = readFile(fileName_).value_or(TextLines{});
    const Located at = locate(file.lines, section, key);
    if (at.keyLine < 0)
        return def;
    const QString line = file.lines[at.keyLine];
    return Trim(line.mid(line.indexOf(u'=') + 1));
}

QString IniFile::readFailure() const {
    QString failure;
    readFile(fileName_, &failure);
    return failure;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    int value = 0;
    return tryParseInteger(readString(section, key, QString()), value) ? value : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    // A write keeps every other line of the file, so it must have read them: a file
    // that is there but cannot be read is left alone rather than replaced by one key.
    std::optional<TextLines> read = readFile(fileName_);
    if (!read)
        throw Error(QStringLiteral("Unable to write to %1").arg(fileName_));
    TextLines& file = *read;
    const Located at = locate(file.lines, section, key);
    const QString entry = key + u'=' + value;
    if (at.keyLine >= 0) {
        file.lines[at.keyLine] = entry;
    } else if (at.sectionLine >= 0) {
        file.lines.insert(at.insertAt, entry);
    } else {
        file.lines.append(u'[' + section + u']');
        file.lines.append(entry);
    }
    try {
        saveTextFile(fileName_, file.lines, file.encoding);
    } catch (const Error&) {
        throw Error(QStringLiteral("Unable to write to %1").arg(fileName_));
    }
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace platform
