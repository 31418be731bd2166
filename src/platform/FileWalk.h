#pragma once

// The way to a file, walked one part at a time from open folders, so that every link on
// it is seen, and judged (LinkTrust.h), before it leads anywhere; and the opens of what a
// walk reached, which leave resolving the name to the kernel, so that its own guards
// hold, and then check that the file it opened is the one the walk reached.

#include "FileIo.h"

#include <QByteArray>
#include <sys/stat.h>
#include <utility>

namespace platform::files {

// The folder a file is in, open, and the file's name there, so that what is written,
// cleaned and flushed beside a file is beside that file, not beside what its name looks
// like as text.
struct Place {
    FileDescriptor folder;
    QByteArray name;
};

// Where a walk along a name ends: at its last part (which need not exist yet: a name
// with nothing under it, or a link pointing nowhere, is where a new file goes), at the
// folder it names, or at that folder made, with its missing parents, where missing.
enum class WalkTo { Entry, Folder, NewFolder };

// 0, or why the way along the name cannot be taken. Whatever the walk reaches is reached
// through no link that may not be followed.
int walk(const QByteArray& name, WalkTo to, Place& place);

// The folder part of a name as the kernel reads it ("." for a bare name) and the last
// part.
std::pair<QByteArray, QByteArray> splitName(const QByteArray& name);

// A folder reached by a walk may only be passed through until it is opened: one that
// may be read can then be flushed, listed and asked for its flags.
void openForFlushing(Place& place);

// 0, or why the file at the end of the way walked cannot be opened with `flags` as the
// very file the walk reached.
int openReached(const QByteArray& name, int flags, const Place& place, FileDescriptor& fd,
                struct stat& st);

// 0, or why the file at the end of the way walked cannot be opened to write, with
// `flags` (and to read, where the user may: `readable`). ENOENT: nothing is there yet.
int openWalked(const QByteArray& name, int flags, const Place& place, FileDescriptor& fd,
               struct stat& st, bool& readable);

// 0, or why the open file's place cannot be written: the way along the name leads
// through a link that may not be followed, or no longer to that file.
int placeOf(const QByteArray& name, const struct stat& st, Place& place);

} // namespace platform::files
