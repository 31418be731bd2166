#pragma once

#include <QString>

namespace platform {

// The documents folder that holds the program's work folder, with a trailing "/",
// or empty text when there is none (a user-dirs.dirs whose XDG_DOCUMENTS_DIR is empty).
// A non-empty $SOLMIRA_DOCUMENTS overrides it.
QString documentsFolder();

// The running executable's file name without folder and extension ("solmiro").
QString executableBaseName();
void setExecutableBaseNameForTests(const QString& name);

// Creates the folder with all missing parents, through no link another user made; false
// when that failed.
bool forceDirectories(const QString& path);

// Opens a file or web page with the user's default program. No command line is
// built: the address goes to the desktop's opener as it stands.
bool openDocument(const QString& pathOrUrl);

} // namespace platform
