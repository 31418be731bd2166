#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// The character set a text file is read in and written back in. A file without a
// byte-order mark is in the system's 8-bit code page, which here is Latin-1: every
// byte maps to one character, so such a file round-trips byte for byte.
enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

struct TextLines {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Ansi;
};

// Splits on CR LF, LF or a lone CR; a final line end does not add an empty line.
// Throws Error when the file cannot be read.
TextLines loadTextFile(const QString& path);

// Every line followed by CR LF, the byte-order mark of the encoding in front. The file
// is replaced atomically. Throws Error when it cannot be written.
void saveTextFile(const QString& path, const QStringList& lines, TextEncoding encoding);

// Decodes bytes the way loadTextFile() does (byte-order mark, else Latin-1).
TextLines decodeText(const QByteArray& bytes);
QByteArray encodeText(const QStringList& lines, TextEncoding encoding);

// Writes to a temporary file beside the target and renames it over the target, so a
// crash never leaves a half-written file. Keeps the target's permissions. Throws Error.
void replaceFileAtomically(const QString& path, const QByteArray& content);

} // namespace platform
