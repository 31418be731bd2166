#pragma once

#include <sys/stat.h>

namespace platform {

// What giveAttributesOf() returns, beside errno's codes, where the new file cannot be
// made the old one for everybody else.
constexpr int kAttributesNotKept = -4;

// Makes the file open at `to` the file open at `from` (whose status is `st`) for
// everybody but its content: owner, group, extended attributes (its ACL among them, no
// more and no fewer) and permissions. 0; kAttributesNotKept where the user may not give
// them (does not own the file, may not give its group, an attribute cannot be copied);
// or the error of a call that failed.
int giveAttributesOf(int from, const struct stat& st, int to);

} // namespace platform
