#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QFile;

namespace platform {

// What stands under a file's name may be something other than a file: a named pipe (its
// open waits for a writer or a reader for ever), a device, a folder. The program reads
// and writes regular files only and refuses anything else at once, as a file it cannot
// use. A name is resolved by the kernel, by opening it: a symbolic link is followed
// wherever the kernel follows links, and the file it points to is the one read and
// written; a link the kernel refuses to follow (out of a nosymfollow mount, or one
// planted in a shared sticky folder under fs.protected_symlinks) is refused here too,
// with the kernel's own error, and nothing is written through it.

// Opens an existing regular file for reading. Throws Error when the file cannot be
// opened or is not a regular file.
void openRegularFileForReading(QFile& file, const QString& path);

// Writes to a temporary file beside the target, flushes it to the disk, renames it over
// the target and flushes the folder, so that neither a crash nor a power cut leaves an
// empty or half-written file: the target is the old file or the new one. Keeps the
// target's permissions; a new file gets the user's usual ones. "Beside" is the folder
// the kernel found the file in: a target that is a link (or a chain of them) stays one,
// and the file it points to is replaced in that file's own folder; a link that points
// nowhere gets its file, made through the link. A target that exists but may not be
// written (no write permission for the program's user, an append-only file) or is not
// a regular file is left alone: the replace fails before anything is written, although
// the folder would allow it. Where the folder takes no new file but the file may be
// written, the file is rewritten in place instead (from its start, then cut to the new
// size and flushed), with the space it needs taken first, so that a full disk fails
// before anything is overwritten. Space for the temporary file is taken before it is
// written as well: a disk without room for the whole file fails the replace at the cost
// of a few calls, not of the bytes that would fit. Throws Error.
void replaceFileAtomically(const QString& path, const QByteArray& content);
// The same, with the content made only once the target is known to be replaceable, so
// that a refused replace costs one failed open and nothing more.
void replaceFileAtomically(const QString& path, const std::function<QByteArray()>& content);

// Appends to a file that holds exactly expectedSize bytes. Returns false, having written
// nothing, when the file is missing or has another size (something else changed it).
// Throws Error when the file may not be written, is not a regular file, or the write
// fails; a write that fails part way (a full disk) is cut back to expectedSize, so that
// the file does not end in a torn line.
bool appendToFile(const QString& path, qint64 expectedSize, const QByteArray& bytes);

// The temporary file of a replace is named after its target: the target's file name,
// ".solmira-tmp-" and six letters or digits. Only such a name counts as one.
bool isTemporaryFileName(const QString& fileName);

// Removes the temporary files that replaces interrupted by a crash left in the folder
// (not in its subfolders), and nothing else.
void removeLeftoverTemporaryFiles(const QString& folder);

// Removes the temporary files that replaces of this one file left behind by a crash,
// where its replaces make them: beside the file the kernel resolves the name to, when
// that is another folder than the name's own (the name is a link). In that folder only
// names made from that file's own name count, since the folder is not the program's. A
// file in the name's own folder leaves nothing to clean here: that folder's clean-up
// (removeLeftoverTemporaryFiles) covers it.
void removeLeftoverTemporaryFilesOf(const QString& path);

} // namespace platform
