#pragma once

// The temporary file a replace writes its content to before it takes the target's name:
// how it is named and made, and how the ones a crash left behind are found and removed.

#include "FileWalk.h"

#include <QByteArray>

namespace platform::files {

// A new file for a replace's content beside the place's file, named after it, for the
// owner only until it is complete and has the target's attributes. 0, or why it could
// not be made.
int createTemporaryFile(const Place& place, FileDescriptor& fd, QByteArray& name);

} // namespace platform::files
