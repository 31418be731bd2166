/*
 * Builds the one-line description of the running system. readOSFacts reads the first readable
 * os-release file and asks uname for the kernel's release and machine, then passes the file's text
 * to prettyNameFromOsRelease and the machine name to isMachine64Bit. osDescriptionLine formats the
 * facts it returns. Only readOSFacts does I/O; the other functions work on values they are given.
 */
#include "OSDetails.h"

#include "platform/Error.h"
#include "platform/Strings.h"

#include <QFile>
#include <cerrno>
#include <sys/utsname.h>

namespace {

// Undoes the shell quoting os-release allows: double quotes with backslash escapes,
// single quotes taken literally, or a bare word.
QString unquote(const QString& raw) {
    const QString value = raw.trimmed();
    if (value.isEmpty() || (value[0] != u'"' && value[0] != u'\''))
        return value;
    const QChar quote = value[0];
    QString out;
    // An unterminated quote runs to the end of the text. For example "a\"b" gives a"b, while 'a\b'
    // keeps the backslash.
    for (qsizetype i = 1; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == quote)
            break;
        // A backslash as the last character has nothing to escape, so it falls through and is
        // kept.
        if (quote == u'"' && c == u'\\' && i + 1 < value.size()) {
            out += value[++i];
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

QString osDescriptionLine(const OSFacts& facts) {
    QString line = QStringLiteral(" ") + platform::Trim(facts.caption) + u' ' +
                   platform::Trim(facts.servicePack) +
                   (facts.is64 ? QStringLiteral(" 64 Bit") : QStringLiteral(" 32 Bit"));
    line += QStringLiteral(" - Ver: ") + facts.version;
    // The replacements run over the whole line, the version included.
    line.replace(QStringLiteral("Microsoft"), QStringLiteral("MS"), Qt::CaseInsensitive);
    line.replace(QStringLiteral("Service Pack"), QStringLiteral("SP"), Qt::CaseInsensitive);
    return platform::Trim(line);
}

QString prettyNameFromOsRelease(const QByteArray& content) {
    QString name = QStringLiteral("Linux");
    // Carriage returns are left on the lines, but trimmed() strips them, so files with CRLF
    // endings also match. An indented assignment counts too. The offset 12 is the length of
    // "PRETTY_NAME=".
    const QStringList lines = QString::fromUtf8(content).split(u'\n');
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        if (t.startsWith(QStringLiteral("PRETTY_NAME=")))
            name = unquote(t.mid(12)); // the last assignment wins, as in a shell
    }
    return name;
}

// The test matches "64" anywhere in the name, so x86_64, aarch64 and ppc64le are 64-bit, while
// i686 and armv7l are not.
bool isMachine64Bit(const QString& machine) {
    // Every 64-bit Linux architecture says so in its name, except these.
    return machine.contains(QStringLiteral("64")) || machine == QStringLiteral("s390x") ||
           machine == QStringLiteral("sparcv9") || machine == QStringLiteral("alpha");
}

OSFacts readOSFacts(const QStringList& osReleaseFiles) {
    OSFacts facts;
    bool found = false;
    // The search stops at the first file that opens, even if it names no PRETTY_NAME; the caption
    // is then "Linux".
    for (const QString& path : osReleaseFiles) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            facts.caption = prettyNameFromOsRelease(file.readAll());
            found = true;
            break;
        }
    }
    if (!found)
        throw platform::Error(QStringLiteral("Unable to read ") +
                              osReleaseFiles.value(0, QStringLiteral("os-release")));
    utsname kernel{};
    // errno is read straight after the failing call, before anything else can change it.
    if (::uname(&kernel) != 0)
        throw platform::Error(QStringLiteral("uname failed: ") + qt_error_string(errno));
    // servicePack stays empty.
    facts.version = QString::fromLocal8Bit(kernel.release);
    facts.is64 = isMachine64Bit(QString::fromLocal8Bit(kernel.machine));
    return facts;
}
