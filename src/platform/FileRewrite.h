#pragma once

// Writing a replace's content, whether into its temporary file or over the file itself,
// and the rewrite in place: the replace of a file whose name may not be given to a new
// file, which overwrites the file's own bytes without ever tearing it on a full disk.

#include "FileIo.h"
#include "FileWriting.h"

namespace platform::files {

// 0, or the error that stopped it: the content's bytes [from, to) written at the same
// offsets of `fd`, a block at a time, from the first block on or from the last; what
// the content keeps of the file as it stands is read from `file`.
int writeContent(int file, const FileContent& content, int fd, qint64 from, qint64 to,
                 bool lastFirst);

// 0, or ENOSPC where the file's file system writes every block anew when it is
// overwritten (copy on write: btrfs, ZFS, bcachefs) and has less room free than `size`.
// Room taken ahead there covers only what a file grows by, not the blocks it overwrites,
// so an overwrite begun without that room would stop part way with the file torn.
int roomForOverwriting(int fd, qint64 size);

// 0, or the error that stopped the rewrite of the open file with the content; the file
// is flushed and closed.
int rewriteInPlace(FileDescriptor& fd, const FileContent& content);

} // namespace platform::files
