#pragma once

#include "FileWriting.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QList>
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

// The newest maxLines lines of a file, read from its end, so that the cost does not
// grow with the file. A file without a mark is decoded by what is read. Throws Error
// when the file cannot be read, is not a regular file, or one of those lines (its line
// end not counted) is longer than maxLineLength characters; older lines are not looked
// at.
TextLines loadTextFileTail(const QString& path, qsizetype maxLines, qsizetype maxLineLength);

// Where a line of a file stands: its first byte and its length without its line end.
struct LineSpan {
    qint64 start = 0;
    qint64 length = 0;
};

// What the start of a text file holds: the encoding its mark names (Utf8 where it has
// none) and where its first lines are.
struct TextHead {
    TextEncoding encoding = TextEncoding::Utf8;
    QList<LineSpan> spans; // of the lines asked for, each that the file has
    qint64 end = 0;        // where the last of them ends, after its line end
};

// Reads an open file from its start only as far as its first `count` lines go, a block
// at a time, so that they can be replaced without the rest of the file being read, and
// without a huge line being held in memory. Throws Error when the file cannot be read.
TextHead readTextHead(QIODevice& file, const QString& path, qsizetype count);

// Whether an open file without a mark is valid UTF-8 (else it is read as Latin-1), read
// a block at a time. Throws Error when the file cannot be read.
bool isUtf8File(QIODevice& file, const QString& path);

// Every line followed by CR LF, the byte-order mark of the encoding in front. The file
// is replaced atomically and durably. Throws Error when it cannot be written.
void saveTextFile(const QString& path, const QStringList& lines, TextEncoding encoding);

// Decodes bytes the way loadTextFile() does.
TextLines decodeText(const QByteArray& bytes);
// The whole file: mark and lines.
QByteArray encodeText(const QStringList& lines, TextEncoding encoding);
// The joint appendJoint() makes for files in that encoding, as an append asks for it.
AppendJoint appendJointFor(TextEncoding encoding);
// Lines as they follow what is already in a file: no mark.
QByteArray encodeLines(const QStringList& lines, TextEncoding encoding);
// Text alone, as it stands within a line of a file: no mark, no line end.
QByteArray encodeString(const QString& text, TextEncoding encoding);
// What goes ahead of lines appended to a file of that size that ends in those bytes, so
// that the first of them stands on a line of its own and the file reads back in the
// encoding: the mark in an empty file, a line end after a last line without one (another
// program's, or one a full disk tore), else nothing; in a UTF-16 file of an odd size,
// a padding byte first, so that what follows is in step with the file's units. Nothing
// when the size is not known (-1).
QByteArray appendJoint(TextEncoding encoding, QByteArrayView fileEnd, qint64 fileSize);

} // namespace platform
