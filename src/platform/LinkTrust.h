#pragma once

// Which symbolic links the file layer follows. The kernel guards only a link in a shared
// sticky folder, and only where the system asks it to; another user who made a folder on
// the way to a file (a work folder in a shared documents folder) can put links in it that
// lead anywhere, and a write through one would change the user's own files for that user.
// So every link on the way to a file is judged here before it leads anywhere.

#include <sys/stat.h>

namespace platform::files {

// Whether a link (its status, not its target's) may be followed: the user or root made it.
bool isTrustedLink(const struct stat& link);

} // namespace platform::files
