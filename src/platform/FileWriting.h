#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Writes to a temporary file beside the target, flushes it to the disk, renames it over
// the target and flushes the folder, so that neither a crash nor a power cut leaves an
// empty or half-written file: the target is the old file or the new one. Keeps the
// target's permissions. Throws Error.
void replaceFileAtomically(const QString& path, const QByteArray& content);

// Appends to a file that holds exactly expectedSize bytes. Returns false, having written
// nothing, when the file is missing or has another size (something else changed it).
// Throws Error when the write fails.
bool appendToFile(const QString& path, qint64 expectedSize, const QByteArray& bytes);

// The temporary file of a replace is named after its target: the target's file name,
// ".solmira-tmp-" and six letters or digits. Only such a name counts as one.
bool isTemporaryFileName(const QString& fileName);

// Removes the temporary files that replaces interrupted by a crash left in the folder
// (not in its subfolders), and nothing else.
void removeLeftoverTemporaryFiles(const QString& folder);

} // namespace platform
