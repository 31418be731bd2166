// A file moved aside within its folder, and folders made: both along a way walked, so that
// neither goes anywhere through a link that may not be followed.

#include "Error.h"
#include "FileIo.h"
#include "FileWalk.h"
#include "FileWriting.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace platform {

QString moveAside(const QString& path, const QString& newFileName) {
    using namespace files;
    const auto [folderName, last] = splitName(QFile::encodeName(path));
    Place folder;
    if (const int code = walk(folderName, WalkTo::Folder, folder))
        fail("move", path, code);
    const QByteArray wanted = QFile::encodeName(newFileName);
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const QByteArray aside = attempt == 1 ? wanted : wanted + '-' + QByteArray::number(attempt);
        // Whatever stands at the new name, a file or a link someone put there, stays: it
        // is neither replaced nor followed.
        if (::renameat2(folder.folder.get(), last.constData(), folder.folder.get(),
                        aside.constData(), RENAME_NOREPLACE) == 0)
            return path.left(path.lastIndexOf(u'/') + 1) + QFile::decodeName(aside);
        if (errno != EEXIST)
            fail("move", path, errno);
    }
    fail("move", path, EEXIST);
}

void createFolders(const QString& path) {
    files::Place folder;
    if (const int code = files::walk(QFile::encodeName(path), files::WalkTo::NewFolder, folder))
        throw Error(
            QStringLiteral("Cannot create folder \"%1\". %2").arg(path, files::describe(code)));
}

} // namespace platform
