#pragma once

// Which symbolic links the file layer follows. The kernel guards only a link in a shared
// sticky folder, and only where the system asks it to; another user who made a folder on
// the way to a file (a work folder in a shared documents folder) can put links in it that
// lead anywhere, and a write through one would change the user's own files for that user,
// a read through one would take them in. So every link on the way to a file is judged
// here before it leads anywhere.
//
// A link is followed where the user or root made it, or where no one else could have put
// it: in a folder that only the user or root may change (theirs, and writable by neither
// its group nor others). That covers an administrator's link in the user's own folder, and
// root's seen through NFS with root squashed, whoever they show as.
//
// In a user namespace (a sandboxed desktop program, a rootless container) every id that
// the namespace does not map shows as the overflow id, root's among them, and the system's
// own folders and links with them: there such files count as root's, since the program
// cannot tell them apart. The kernel's own guard still judges those links by their real
// owners.

#include <sys/stat.h>

namespace platform::files {

// Whether the link (its status, not its target's) in the open folder may be followed.
bool isTrustedLink(int folder, const struct stat& link);

} // namespace platform::files
