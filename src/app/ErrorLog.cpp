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

const QString kFolder = QStringLiteral("Error Logs");

QStringList headerLines(const ErrorLogContext& c, const QString& today) {
    return {QStringLiteral("AppVer: ") + c.appVer, QStringLiteral("OS: ") + c.osVer,
            QStringLiteral("Workdir: ") + c.workDir, QStringLiteral("Today: ") + today};
}

bool isAscii(const QStringList& lines) {
    return std::all_of(lines.cbegin(), lines.cend(), [](const QString& line) {
        return std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() < 0x80; });
    });
}

// The day's file with the line added and, where it has four lines or more, its first four
// replaced. The rest of it is kept as it stands, copied rather than read into memory: the
// file may have grown large (another user can leave one in a shared folder).
platform::FileContent dayFileContent(const platform::ReplacedFile& old, const QString& path,
                                     const ErrorLogContext& context, const QDateTime& now,
                                     const QString& line) {
    using platform::TextEncoding;
    if (old.made) {
        QStringList lines = headerLines(context, now.date().toString(QStringLiteral("yyyyMMdd")));
        lines << QString(68, u'*') << line;
        return {platform::encodeText(lines, TextEncoding::Utf8), 0, 0, {}};
    }
    const auto cannotRead = [&path] {
        return platform::Error(QStringLiteral("Cannot read file \"%1\".").arg(path));
    };
    QFile file;
    if (old.fd < 0 || !file.open(old.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw cannotRead();
    const platform::TextHead head = platform::readTextHead(file, path, 4);
    const QStringList header =
        head.lines < 4
            ? QStringList()
            : headerLines(context,
                          platform::FormatDateTime(QStringLiteral("YYYYMMDD HH:NN:SS"), now));
    // A file without a mark is UTF-8, or Latin-1 where it is not valid UTF-8; the two
    // differ only for text beyond ASCII, so only such text needs the whole file looked at.
    TextEncoding encoding = head.encoding;
    if (encoding == TextEncoding::Utf8 && !isAscii(header + QStringList{line}) &&
        !platform::isUtf8File(file, path))
        encoding = TextEncoding::Latin1;
    platform::FileContent content;
    content.keptFrom = header.isEmpty() ? 0 : head.end;
    content.keptTo = old.size;
    if (!header.isEmpty())
        content.head = platform::encodeText(header, encoding);
    if (content.keptTo > content.keptFrom) {
        const qint64 last = qMin<qint64>(old.size, 4);
        if (!file.seek(old.size - last))
            throw cannotRead();
        content.tail = platform::appendJoint(encoding, file.read(last), old.size);
    } else if (content.head.isEmpty()) {
        content.tail = platform::appendJoint(encoding, {}, 0);
    }
    content.tail += platform::encodeLines({line}, encoding);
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
        platform::replaceFileAtomically(path, [&](const platform::ReplacedFile& old) {
            return dayFileContent(old, path, context, now, line);
        });
    } catch (...) {
        // The error log is where failures go; a failure of its own has nowhere to go.
    }
}
