#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// The character set a text file is read in and written back in. A file with a
// byte-order mark keeps that set and its mark. A file without one is in the system's
// 8-bit code page, which on Linux is the locale's character set, UTF-8; a file that is
// not valid UTF-8 (one written by an older program, or holding raw bytes) is read as
// Latin-1, where every byte is one character, and so round-trips byte for byte.
enum class TextEncoding { Utf8, Latin1, Utf8WithMark, Utf16LE, Utf16BE };

struct TextLines {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Utf8; // what a new file is written in
};

// Splits on CR LF, LF or a lone CR; a final line end does not add an empty line.
// Exactly one byte-order mark is taken off; a second one stays in the text.
// Throws Error when the file cannot be read or is not a regular file (a named pipe is
// refused rather than waited on).
TextLines loadTextFile(const QString& path);

// The newest lines of a file, and what a writer that keeps the file needs to know of it.
struct TextTail : TextLines {
    // The file's size when it was read.
    qint64 size = 0;
    // The bytes from the first of these lines to the end of the file are exactly what
    // encodeLines() makes of them: every line ends in CR LF, in the file's encoding, so
    // that more lines can be appended to the file as they are.
    bool asWritten = false;
};

// The newest maxLines lines of a file, read from its end, so that the cost does not
// grow with the file. A file without a mark is decoded by what is read. Throws Error
// when the file cannot be read, is not a regular file, or one of those lines (its line
// end not counted) is longer than maxLineLength characters; older lines are not looked
// at.
TextTail loadTextFileTail(const QString& path, qsizetype maxLines, qsizetype maxLineLength);

// Every line followed by CR LF, the byte-order mark of the encoding in front. The file
// is replaced atomically and durably. Throws Error when it cannot be written.
void saveTextFile(const QString& path, const QStringList& lines, TextEncoding encoding);

// Decodes bytes the way loadTextFile() does.
TextLines decodeText(const QByteArray& bytes);
// The whole file: mark and lines.
QByteArray encodeText(const QStringList& lines, TextEncoding encoding);
// Lines as they follow what is already in a file: no mark.
QByteArray encodeLines(const QStringList& lines, TextEncoding encoding);

} // namespace platform
