#pragma once

#include "Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>
#include <utility>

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
//
// Before that, the way to the file is walked and every link on it judged (LinkTrust.h):
// nothing is read, written, replaced, cleaned, made or moved through a link that another
// user could have planted. Such a read or write fails with RefusedLinkError, saying so,
// and nothing else happens.

// What a read or write throws where the way to the file leads through a link that is not
// followed.
class RefusedLinkError : public Error {
public:
    using Error::Error;
};

// Opens an existing regular file for reading. Throws Error when the file cannot be
// opened or is not a regular file, RefusedLinkError where it is reached through a link
// that is not followed.
void openRegularFileForReading(QFile& file, const QString& path);

// Writes to a temporary file beside the target, flushes it to the disk, renames it over
// the target and flushes the folder, so that neither a crash nor a power cut leaves an
// empty or half-written file: the target is the old file or the new one. "Beside" is
// the folder the kernel found the file in: a target that is a link (or a chain of them)
// stays one, and the file it points to is replaced in that file's own folder; a link
// that points nowhere gets its file, made through the link. A new file gets the user's
// usual permissions.
//
// The new file is the old one for everybody else: the temporary file takes the old
// file's owner, group, permissions, ACL and extended attributes before it takes its
// place. Where that cannot be (the user does not own the file, or may not give its
// group), where the folder will not let the temporary file take the name (another
// user's file in a sticky folder, a file mounted over the name) or would keep a
// temporary file that cannot be removed again (an append-only folder), where the folder
// takes no new file at all, where the file has other names that a rename would leave
// with the old content, and where the disk has no room, inode or quota left for the
// temporary file, the file is rewritten in place instead: the space it needs taken
// first, the part beyond its old end written before anything is overwritten, then the
// rest, cut to the new size and flushed. That is not safe against a crash part way, but
// it never tears the file on a full disk; on a copy-on-write file system, where every
// block overwritten takes a new one, it is begun only with room for the whole content.
//
// A target that exists but may not be written (no write permission for the program's
// user, an append-only file) or is not a regular file is left alone: the replace fails
// before anything is written, although the folder would allow it. Space is taken before
// anything is written: a disk without room for the whole file fails the replace at the
// cost of a few calls, not of the bytes that would fit; so is content larger than the
// file-size limit (ulimit -f), which the kernel does not check when room is taken beyond
// a file's size (as a rewrite in place takes it), and which would stop a rewrite in
// place part way. A file the replace made, and could not
// fill, is removed again. Throws Error.
void replaceFileAtomically(const QString& path, const QByteArray& content);
// The same, with the content made only once the target is known to be replaceable, so
// that a refused replace costs one failed open and nothing more.
void replaceFileAtomically(const QString& path, const std::function<QByteArray()>& content);

// What a replace writes: bytes made in memory around a part of the file as it stands,
// so that a file much larger than what changes in it is rewritten without being read
// into memory.
struct FileContent {
    QByteArray head;
    qint64 keptFrom = 0; // the part of the file as it stands that follows the head
    qint64 keptTo = 0;
    QByteArray tail;
    qint64 size() const { return head.size() + (keptTo - keptFrom) + tail.size(); }
};

// The file a replace or an append found under the name, as what goes into it is made
// from it.
struct FoundFile {
    int fd = -1; // open for reading; -1 where the user may write it but not read it
    qint64 size = 0;
    bool made = false; // the name held nothing: the replace made an empty file
};

// The same, with the content made from the very file that is replaced: what it keeps of
// it is copied block by block, however large the file is.
void replaceFileAtomically(const QString& path,
                           const std::function<FileContent(const FoundFile&)>& content);

// Renames the file (or whatever stands) under the name to a new name in the same folder,
// never replacing what is there and never following a link: where the name is taken,
// "-2", "-3", ... are added until one is free. Nothing is ever copied: where the rename
// cannot be made, everything stays as it was. Returns the path it took. Throws Error.
QString moveAside(const QString& path, const QString& newFileName);

// Creates the folder with all missing parents, through no link another user made.
// Throws Error.
void createFolders(const QString& path);

// What goes into a file ahead of appended records, given the file's size and its last
// bytes (up to four); size -1 when the file may be written but not read, so that its
// end is not known.
using AppendJoint = std::function<QByteArray(QByteArrayView fileEnd, qint64 fileSize)>;

struct AppendResult {
    // False: the name holds no file (nothing was written).
    bool fileFound = true;
    // How many of the records are in the file now, whole and in order from the first.
    qsizetype appended = 0;
    // Why the others are not; empty when every record is.
    QString error;
};

// Appends records (lines, say) to whatever regular file the name holds, after what the
// joint asks for, in writes of a few kilobytes, so that a disk with little room takes
// the records that fit and a full one costs one small write. A write that fails part
// way (a full disk, a file-size limit) keeps the whole records it wrote and cuts back
// only a torn last one, where the file lets it be cut (an append-only file does not).
// Never creates a file.
AppendResult appendToFile(const QString& path, const QList<QByteArray>& records,
                          const AppendJoint& joint = {});

// What goes into a file at its end, and over some of its bytes, decided from the file as
// it stands.
struct AppendPlan {
    QList<QByteArray> records;
    AppendJoint joint;
    // Bytes written over the file's own where they start, once the records are in: each
    // within the file as it was found.
    QList<std::pair<qint64, QByteArray>> overwrites;
    // The file is to be written whole instead; nothing goes into it.
    bool wholeDue = false;
};

struct PlannedAppendResult : AppendResult {
    // The plan asked for the file to be written whole, and nothing was written.
    bool wholeDue = false;
};

// Appends as appendToFile() does, what the plan makes of the file it finds, which it may
// read where the user may; then writes the plan's bytes over the file's own. So a file
// whose first lines change in place, and whose other lines are only ever added to, costs
// the same to write however large it has grown, and keeps what another program added
// meanwhile.
PlannedAppendResult appendToFile(const QString& path,
                                 const std::function<AppendPlan(const FoundFile&)>& plan);

// Makes a file with that content where the name holds nothing (a link that points
// nowhere gets its file, as a replace gives it one). False, and nothing written, where
// the name holds something already (someone made it first). A file it made and could not
// fill is removed again. Throws Error.
bool createFile(const QString& path, const QByteArray& content);

// The temporary file of a replace is named after its target: the target's file name,
// ".solmira-tmp-" and six letters or digits. Only such a name counts as one.
bool isTemporaryFileName(const QString& fileName);

// Removes the user's own temporary files that replaces interrupted by a crash left in
// the folder (not in its subfolders), and nothing else: another user's, in a folder both
// may write, may be that user's replace under way.
void removeLeftoverTemporaryFiles(const QString& folder);

// Removes the temporary files that replaces of this one file left behind by a crash,
// where its replaces make them: beside the file the kernel resolves the name to, when
// that is another folder than the name's own (the name is a link). In that folder only
// names made from that file's own name count, since the folder is not the program's. A
// file in the name's own folder leaves nothing to clean here: that folder's clean-up
// (removeLeftoverTemporaryFiles) covers it.
void removeLeftoverTemporaryFilesOf(const QString& path);

} // namespace platform
