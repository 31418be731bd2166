#include "ErrorLog.h"

#include "app/ActivityLog.h"
#include "platform/Folders.h"
#include "platform/Regional.h"
#include "platform/TextFile.h"

#include <QDateTime>
#include <QFile>

namespace {

const QString kFolder = QStringLiteral("Error Logs");

QStringList headerLines(const ErrorLogContext& c, const QString& today) {
    return {QStringLiteral("AppVer: ") + c.appVer, QStringLiteral("OS: ") + c.osVer,
            QStringLiteral("Workdir: ") + c.workDir, QStringLiteral("Today: ") + today};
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
        platform::forceDirectories(errorLogFolder(context.workDir));
        const QString path = errorLogPath(context.workDir, now);

        platform::TextLines file;
        if (QFile::exists(path)) {
            file = platform::loadTextFile(path);
            if (file.lines.size() >= 4) {
                const QStringList header = headerLines(
                    context, platform::FormatDateTime(QStringLiteral("YYYYMMDD HH:NN:SS"), now));
                for (int i = 0; i < 4; ++i)
                    file.lines[i] = header[i];
            }
        } else {
            file.lines = headerLines(context, now.date().toString(QStringLiteral("yyyyMMdd")));
            file.lines.append(QString(68, u'*'));
        }
        // A message can carry text from outside (a downloaded version list): it must
        // not start a line of its own.
        file.lines.append(platform::FormatDateTime(QStringLiteral("HH:NN:SS"), now) +
                          QStringLiteral(" - ") + withoutLineBreaks(message));
        platform::saveTextFile(path, file.lines, file.encoding);
    } catch (...) {
        // The error log is where failures go; a failure of its own has nowhere to go.
    }
}
