#include "ErrorLog.h"

#include "app/ActivityLog.h"
#include "platform/Error.h"
#include "platform/FileWriting.h"
#include "platform/Regional.h"
#include "platform/TextFile.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>

namespace {

using platform::TextEncoding;

const QString kFolder = QStringLiteral("Error Logs");
// The line that ends the header.
const QString kRule(68, u'*');

QStringList headerLines(const ErrorLogContext& c, const QString& today) {
    return {QStringLiteral("AppVer: ") + c.appVer, QStringLiteral("OS: ") + c.osVer,
            QStringLiteral("Workdir: ") + c.workDir, QStringLiteral("Today: ") + today};
}

// A new day's file: the header, then the entry.
QByteArray newDayFile(const ErrorLogContext& c, const QDateTime& now, const QString& line) {
    QStringList lines = headerLines(c, now.date().toString(QStringLiteral("yyyyMMdd")));
    lines << kRule << line;
    return platform::encodeText(lines, TextEncoding::Utf8);
}

// The four lines a file already there starts with, "Today: " then showing the time too.
QStringList refreshedHeader(const ErrorLogContext& c, const QDateTime& now) {
    return headerLines(c, platform::FormatDateTime(QStringLiteral("YYYYMMDD HH:NN:SS"), now));
}

bool isAscii(const QStringList& lines) {
    return std::all_of(lines.cbegin(), lines.cend(), [](const QString& line) {
        return std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() < 0x80; });
    });
}

platform::Error cannotRead(const QString& path) {
    return platform::Error(QStringLiteral("Cannot read file \"%1\".").arg(path));
}

// What a day's file holds at its start: its character set, where its first four lines
// are, and whether they are the header the program writes. Lines of another kind there
// (the file was emptied or cut by another program, and entries written since) are
// entries, and stay.
struct DayFileHead {
    platform::TextHead head;
    TextEncoding encoding = TextEncoding::Utf8;
    bool header = false;
};

DayFileHead readDayFileHead(QFile& file, const QString& path, const QStringList& newText) {
    DayFileHead day;
    day.head = platform::readTextHead(file, path, 4);
    // A file without a mark is UTF-8, or Latin-1 where it is not valid UTF-8; the two
    // differ only for text beyond ASCII, so only such text needs the whole file looked at.
    day.encoding = day.head.encoding;
    if (day.encoding == TextEncoding::Utf8 && !isAscii(newText) &&
        !platform::isUtf8File(file, path))
        day.encoding = TextEncoding::Latin1;
    if (day.head.spans.size() < 4)
        return day;
    const QStringList marks = headerLines({}, {});
    day.header = true;
    for (qsizetype i = 0; i < 4 && day.header; ++i) {
        const QByteArray mark = platform::encodeString(marks[i], day.encoding);
        const platform::LineSpan& span = day.head.spans[i];
        day.header =
            span.length >= mark.size() && file.seek(span.start) && file.read(mark.size()) == mark;
    }
    return day;
}

// The entry added at the end of the day's file, and its header refreshed where it stands
// where each of its lines keeps its length, as it does but for a new version, another
// system or another work folder: so an entry costs the same however large the file has
// grown, leaves a sparse file sparse and loses nothing another program adds meanwhile.
// Anything else (a header line of another length, a file without the header) has the
// file written whole.
platform::AppendPlan dayFileAppend(const platform::FoundFile& found, const QString& path,
                                   const ErrorLogContext& context, const QDateTime& now,
                                   const QString& line, bool refreshHeader) {
    platform::AppendPlan plan;
    QFile file;
    if (found.fd < 0 || !file.open(found.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        // A file the user may only write to takes the entry as it comes: what it holds,
        // its header and its character set among it, cannot be known.
        plan.records = {platform::encodeLines({line}, TextEncoding::Utf8)};
        return plan;
    }
    const QStringList header = refreshedHeader(context, now);
    const DayFileHead day = readDayFileHead(file, path, header + QStringList{line});
    plan.records = {platform::encodeLines({line}, day.encoding)};
    plan.joint = platform::appendJointFor(day.encoding);
    if (!refreshHeader)
        return plan;
    plan.wholeDue = !day.header;
    for (qsizetype i = 0; i < 4 && !plan.wholeDue; ++i) {
        const QByteArray bytes = platform::encodeString(header[i], day.encoding);
        plan.wholeDue = bytes.size() != day.head.spans[i].length;
        plan.overwrites.append({day.head.spans[i].start, bytes});
    }
    return plan;
}

// The day's file written whole: its header replaced, or put in front of the lines of a
// file that lacks it, and the entry added. The rest of it is kept as it stands, copied
// rather than read into memory: the file may have grown large (another user can leave
// one in a shared folder).
platform::FileContent dayFileContent(const platform::FoundFile& old, const QString& path,
                                     const ErrorLogContext& context, const QDateTime& now,
                                     const QString& line) {
    if (old.made)
        return {newDayFile(context, now, line), 0, 0, {}};
    QFile file;
    if (old.fd < 0 || !file.open(old.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw cannotRead(path);
    const QStringList header = refreshedHeader(context, now);
    const DayFileHead day = readDayFileHead(file, path, header + QStringList{line});
    platform::FileContent content;
    if (day.header) {
        content.head = platform::encodeText(header, day.encoding);
        content.keptFrom = day.head.end;
    } else {
        content.head = platform::encodeText(header + QStringList{kRule}, day.encoding);
        content.keptFrom = platform::encodeText({}, day.head.encoding).size(); // the mark
    }
    content.keptTo = old.size;
    if (content.keptTo > content.keptFrom) {
        const qint64 last = qMin<qint64>(old.size, 4);
        if (!file.seek(old.size - last))
            throw cannotRead(path);
        content.tail = platform::appendJoint(day.encoding, file.read(last), old.size);
    }
    content.tail += platform::encodeLines({line}, day.encoding);
    return content;
}

} // namespace

QString errorLogFolder(const QString& workDir) {
    return workDir + kFolder;
}

QString errorLogPath(const QString& workDir, const QDateTime& now) {
    // The file name is the same whatever the user's separators are.
    return errorLogFolder(workDir) + u'/' + now.date().toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(".txt");
}

void appendErrorLog(const ErrorLogContext& context, const QString& message) {
    if (context.workDir.isEmpty())
        return;
    try {
        const QDateTime now = platform::currentDateTime();
        platform::createFolders(errorLogFolder(context.workDir));
        const QString path = errorLogPath(context.workDir, now);
        // A message can carry text from outside (a downloaded version list): it must
        // not start a line of its own.
        const QString line = platform::FormatDateTime(QStringLiteral("HH:NN:SS"), now) +
                             QStringLiteral(" - ") + withoutLineBreaks(message);
        const auto addEntry = [&](bool refreshHeader) {
            return platform::appendToFile(path, [&](const platform::FoundFile& found) {
                return dayFileAppend(found, path, context, now, line, refreshHeader);
            });
        };
        // The file may come between one look and the next: another instance of the
        // program, started at the same time, can make it first.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const platform::PlannedAppendResult added = addEntry(true);
            if (added.wholeDue) {
                try {
                    platform::replaceFileAtomically(path, [&](const platform::FoundFile& old) {
                        return dayFileContent(old, path, context, now, line);
                    });
                } catch (const std::exception&) {
                    // A file that cannot be written whole (no room for a second copy, one
                    // that may only be appended to) still takes the entry; its header
                    // waits for an entry that can write it.
                    addEntry(false);
                }
                return;
            }
            if (added.fileFound)
                return;
            if (platform::createFile(path, newDayFile(context, now, line)))
                return;
        }
    } catch (...) {
        // The error log is where failures go; a failure of its own has nowhere to go.
    }
}
