#include "LinkTrust.h"

#include <unistd.h>

namespace platform::files {

bool isTrustedLink(const struct stat& link) {
    return link.st_uid == ::geteuid() || link.st_uid == 0;
}

} // namespace platform::files
