#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the one-line description of the operating system is built from. Here the
// caption is the distribution's own name (PRETTY_NAME of os-release), there is no
// service pack, and the version is the kernel release.
struct OSFacts {
    QString caption;
    QString servicePack;
    QString version;
    bool is64 = false; // the operating system's own word size, not the program's
};

// caption + " " + service pack + " 64 Bit"/" 32 Bit" + " - Ver: " + version, with
// "Microsoft" shortened to "MS" and "Service Pack" to "SP" in any letter case, and
// the ends trimmed. The version is not trimmed; an empty service pack leaves two blanks.
QString osDescriptionLine(const OSFacts& facts);

// PRETTY_NAME of an os-release file (shell-style quoting undone); "Linux" when the
// file names none, as os-release prescribes.
QString prettyNameFromOsRelease(const QByteArray& content);

// Whether a kernel's machine name (uname -m) is a 64-bit architecture.
bool isMachine64Bit(const QString& machine);

// Reads the facts of the running system: the first os-release file that can be read,
// and the kernel's release and machine. Throws platform::Error when no os-release file
// can be read or the kernel cannot be asked.
OSFacts readOSFacts(const QStringList& osReleaseFiles = {QStringLiteral("/etc/os-release"),
                                                         QStringLiteral("/usr/lib/os-release")});
