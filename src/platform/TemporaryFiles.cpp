#include "TemporaryFiles.h"

#include "FileWriting.h"

#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace platform {

namespace {

const QString kTemporaryMark = QStringLiteral(".solmira-tmp-");
constexpr qsizetype kRandomLength = 6; // letters or digits after the mark

// Only the user's own regular files of names that count as ours go: a replace makes plain
// files, so a link or a folder under such a name is not ours, and in a folder others may
// write too, another user's is that user's replace, maybe under way.
void removeTemporaryFiles(int folder, const std::function<bool(const QString&)>& ours) {
    files::FileDescriptor fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* listing = fd.get() >= 0 ? ::fdopendir(fd.get()) : nullptr;
    if (!listing)
        return;
    fd.release(); // the listing owns it now
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (ours(QFile::decodeName(name)))
            names.append(name);
    }
    ::closedir(listing);
    for (const QByteArray& name : std::as_const(names)) {
        struct stat st {};
        if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlinkat(folder, name.constData(), 0);
    }
}

} // namespace

namespace files {

int createTemporaryFile(const Place& place, FileDescriptor& fd, QByteArray& name) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = place.name + QFile::encodeName(kTemporaryMark);
        for (qsizetype i = 0; i < kRandomLength; ++i)
            name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        fd.reset(::openat(place.folder.get(), name.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() >= 0)
            return 0;
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

} // namespace files

bool isTemporaryFileName(const QString& fileName) {
    const qsizetype mark = fileName.lastIndexOf(kTemporaryMark);
    if (mark <= 0) // the target's name comes first
        return false;
    const QStringView random = QStringView(fileName).sliced(mark + kTemporaryMark.size());
    if (random.size() != kRandomLength)
        return false;
    return std::all_of(random.begin(), random.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
}

void removeLeftoverTemporaryFiles(const QString& folder) {
    files::Place place;
    if (files::walk(QFile::encodeName(folder), files::WalkTo::Folder, place) == 0)
        removeTemporaryFiles(place.folder.get(), isTemporaryFileName);
}

void removeLeftoverTemporaryFilesOf(const QString& path) {
    using namespace files;
    // The name is resolved as a replace of it resolves it: a name with nothing behind
    // it, a link the kernel does not follow, or one that may not be followed, has no
    // leftovers of ours anywhere.
    const QByteArray name = QFile::encodeName(path);
    const FileDescriptor file(::open(name.constData(), O_PATH | O_CLOEXEC));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    Place place;
    Place own;
    if (placeOf(name, st, place) != 0 || walk(splitName(name).first, WalkTo::Folder, own) != 0)
        return;
    // The link may lead back into its own folder under another name.
    struct stat ownFolder {};
    struct stat there {};
    if (::fstat(own.folder.get(), &ownFolder) != 0 || ::fstat(place.folder.get(), &there) != 0 ||
        sameFile(ownFolder, there))
        return;
    const QString prefix = QFile::decodeName(place.name) + kTemporaryMark;
    removeTemporaryFiles(place.folder.get(), [&prefix](const QString& entry) {
        return entry.size() == prefix.size() + kRandomLength && entry.startsWith(prefix) &&
               isTemporaryFileName(entry);
    });
}

} // namespace platform
