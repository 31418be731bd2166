#include "Folders.h"

#include "Error.h"
#include "FileWriting.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace platform {

namespace {

QString& baseNameOverride() {
    static QString name;
    return name;
}

} // namespace

QString documentsFolder() {
    // An empty override counts as not set, as every other variable of the program does:
    // a shell line like SOLMIRA_DOCUMENTS=$UNSET_NAME must not cost the user the program.
    QString folder = qEnvironmentVariable("SOLMIRA_DOCUMENTS");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        return {};
    folder = QDir::fromNativeSeparators(folder);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString executableBaseName() {
    if (!baseNameOverride().isEmpty())
        return baseNameOverride();
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void setExecutableBaseNameForTests(const QString& name) {
    baseNameOverride() = name;
}

bool forceDirectories(const QString& path) {
    try {
        createFolders(path);
        return true;
    } catch (const Error&) {
        return false;
    }
}

bool openDocument(const QString& pathOrUrl) {
    const QUrl url = QUrl::fromUserInput(pathOrUrl, QDir::currentPath(), QUrl::AssumeLocalFile);
    return url.isValid() && QDesktopServices::openUrl(url);
}

} // namespace platform
