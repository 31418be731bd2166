#include "TextFile.h"

#include "Error.h"
#include "FileWriting.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cstring>

namespace platform {

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF", 3);
const QByteArray kUtf16LEMark("\xFF\xFE", 2);
const QByteArray kUtf16BEMark("\xFE\xFF", 2);

// The encoding the first bytes of a file name, and how many bytes the mark takes. A
// file without a mark says Utf8 until its text has been looked at.
struct Mark {
    TextEncoding encoding = TextEncoding::Utf8;
    qsizetype size = 0;
};

Mark markAtHead(QByteArrayView bytes) {
    if (bytes.startsWith(kUtf8Mark))
        return {TextEncoding::Utf8WithMark, kUtf8Mark.size()};
    if (bytes.startsWith(kUtf16LEMark))
        return {TextEncoding::Utf16LE, kUtf16LEMark.size()};
    if (bytes.startsWith(kUtf16BEMark))
        return {TextEncoding::Utf16BE, kUtf16BEMark.size()};
    return {};
}

QByteArray markOf(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8WithMark:
        return kUtf8Mark;
    case TextEncoding::Utf16LE:
        return kUtf16LEMark;
    case TextEncoding::Utf16BE:
        return kUtf16BEMark;
    case TextEncoding::Utf8:
    case TextEncoding::Latin1:
        break;
    }
    return {};
}

bool isUtf16(TextEncoding encoding) {
    return encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// The mark at the head of the file has been taken off already; one more at the start of
// the text is text (Qt's decoders would otherwise drop it, and the file would lose a
// mark at every load).
QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes,
                   bool* valid = nullptr) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless |
                                         QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (valid)
        *valid = !decoder.hasError();
    return text;
}

// The bytes after the mark.
TextLines decodeBody(QByteArrayView body, TextEncoding byMark) {
    TextLines result;
    result.encoding = byMark;
    QString text;
    switch (byMark) {
    case TextEncoding::Utf8WithMark:
        text = decodeWith(QStringConverter::Utf8, body);
        break;
    case TextEncoding::Utf16LE:
        text = decodeWith(QStringConverter::Utf16LE, body);
        break;
    case TextEncoding::Utf16BE:
        text = decodeWith(QStringConverter::Utf16BE, body);
        break;
    case TextEncoding::Utf8:
    case TextEncoding::Latin1: {
        bool valid = false;
        text = decodeWith(QStringConverter::Utf8, body, &valid);
        if (!valid) {
            result.encoding = TextEncoding::Latin1;
            text = QString::fromLatin1(body);
        }
        break;
    }
    }
    result.lines = splitLines(text);
    return result;
}

[[noreturn]] void failToRead(const QIODevice& file, const QString& path) {
    throw Error(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
}

// Reads into memory that is already there: a file read block by block, however large,
// then takes no more memory than one block, and makes no garbage either.
void readInto(QIODevice& file, const QString& path, qint64 from, char* data, qint64 length) {
    if (!file.seek(from) || file.read(data, length) != length)
        failToRead(file, path);
}

QByteArray readAt(QIODevice& file, const QString& path, qint64 from, qint64 length) {
    QByteArray bytes(length, Qt::Uninitialized);
    readInto(file, path, from, bytes.data(), length);
    return bytes;
}

[[noreturn]] void failOnLongLine(const QString& path, qsizetype maxLineLength) {
    throw Error(QStringLiteral("File \"%1\" holds a line longer than %2 characters.")
                    .arg(path)
                    .arg(maxLineLength));
}

char16_t unitAt(const QByteArray& bytes, qsizetype i, TextEncoding encoding) {
    const auto byte = [&](qsizetype at) {
        return char16_t(uchar(bytes[at]));
    };
    switch (encoding) {
    case TextEncoding::Utf16LE:
        return char16_t(byte(i) | byte(i + 1) << 8);
    case TextEncoding::Utf16BE:
        return char16_t(byte(i) << 8 | byte(i + 1));
    default:
        return byte(i);
    }
}

bool isLineEnd(char16_t c) {
    return c == u'\r' || c == u'\n';
}

// Where the newest maxLines lines begin: just after the line end that comes before the
// oldest of them, or where the text begins. That is the (maxLines + 1)-th line end
// counted from the end of the file, or the maxLines-th when the last line has none of its
// own. The file is read backwards in blocks; a line among those (its line end not
// counted) longer than any line within the limit could take ends the search, so that a
// file of one giant line is not read whole. Lines older than those are never looked at.
qint64 tailStart(QFile& file, const QString& path, const Mark& mark, qsizetype maxLines,
                 qsizetype maxLineLength) {
    constexpr qint64 kBlock = 64 * 1024;
    // No character takes more than three bytes in any of these encodings.
    const qint64 maxLineBytes = qint64(maxLineLength) * 3;
    const int unit = isUtf16(mark.encoding) ? 2 : 1;
    const qint64 textStart = mark.size;
    qint64 pos = textStart + (file.size() - textStart) / unit * unit;
    if (pos == textStart)
        return textStart;
    const bool lastLineEnded =
        isLineEnd(unitAt(readAt(file, path, pos - unit, unit), 0, mark.encoding));
    const qsizetype endBeforeOldest = lastLineEnded ? maxLines + 1 : maxLines;
    qint64 lineEnd = pos; // where the line being read ends, without its line end
    qsizetype ends = 0;
    bool nextIsLf = false;
    while (pos > textStart) {
        const qint64 from = qMax(textStart, pos - kBlock);
        const QByteArray block = readAt(file, path, from, pos - from);
        for (qsizetype i = block.size() - unit; i >= 0; i -= unit) {
            const char16_t c = unitAt(block, i, mark.encoding);
            if (isLineEnd(c)) {
                // A CR just before an LF is part of the same line end.
                if (!(c == u'\r' && nextIsLf) && ++ends == endBeforeOldest)
                    return from + i + unit;
                lineEnd = from + i;
            } else if (lineEnd - (from + i) > maxLineBytes) {
                failOnLongLine(path, maxLineLength);
            }
            nextIsLf = c == u'\n';
        }
        pos = from;
    }
    return textStart;
}

// Where a block of UTF-8 may be cut without cutting a character in two: before the lead
// byte of a character the block does not hold whole.
qsizetype wholeCharacters(QByteArrayView bytes) {
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = uchar(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

constexpr qint64 kBlock = 64 * 1024;

} // namespace

TextHead readTextHead(QIODevice& file, const QString& path, qsizetype count) {
    TextHead head;
    const qint64 size = file.size();
    const Mark mark = markAtHead(readAt(file, path, 0, qMin<qint64>(size, 3)));
    head.encoding = mark.encoding;
    head.end = mark.size;
    const int unit = isUtf16(mark.encoding) ? 2 : 1;
    bool afterCr = false; // a CR ended the last line; an LF right after it belongs to it
    bool inLine = false;  // characters since the last line end
    qint64 lineStart = mark.size;
    QByteArray block;
    for (qint64 pos = mark.size; pos + unit <= size && head.spans.size() <= count;) {
        const qint64 length = qMin(kBlock, (size - pos) / unit * unit);
        block.resize(length);
        readInto(file, path, pos, block.data(), length);
        for (qsizetype i = 0; i < block.size(); i += unit) {
            const char16_t c = unitAt(block, i, mark.encoding);
            if (c == u'\n' && afterCr) {
                afterCr = false;
                head.end = pos + i + unit;
                lineStart = head.end;
                continue;
            }
            if (head.spans.size() == count)
                return head;
            afterCr = c == u'\r';
            inLine = !isLineEnd(c);
            if (!inLine) {
                head.spans.append({lineStart, pos + i - lineStart});
                head.end = pos + i + unit;
                lineStart = head.end;
            }
        }
        pos += length;
    }
    // A last line without a line end is a line all the same.
    if (inLine && head.spans.size() < count) {
        head.spans.append({lineStart, size - lineStart});
        head.end = size;
    }
    return head;
}

bool isUtf8File(QIODevice& file, const QString& path) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QByteArray bytes; // a block, after what the one before left of a character it cut
    QString text;
    qsizetype carried = 0;
    const qint64 size = file.size();
    for (qint64 pos = 0; pos < size;) {
        const qint64 length = qMin(kBlock, size - pos);
        bytes.resize(carried + length);
        readInto(file, path, pos, bytes.data() + carried, length);
        pos += length;
        const qsizetype whole = pos < size ? wholeCharacters(bytes) : bytes.size();
        text.resize(decoder.requiredSpace(whole));
        decoder.appendToBuffer(text.data(), QByteArrayView(bytes).first(whole));
        if (decoder.hasError())
            return false;
        carried = bytes.size() - whole;
        std::memmove(bytes.data(), bytes.constData() + whole, size_t(carried));
    }
    return true;
}

TextLines decodeText(const QByteArray& bytes) {
    const Mark mark = markAtHead(bytes);
    return decodeBody(QByteArrayView(bytes).sliced(mark.size), mark.encoding);
}

QByteArray encodeLines(const QStringList& lines, TextEncoding encoding) {
    QString text;
    qsizetype total = 0;
    for (const QString& line : lines)
        total += line.size() + 2;
    text.reserve(total);
    for (const QString& line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return encodeString(text, encoding);
}

QByteArray encodeString(const QString& text, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8:
    case TextEncoding::Utf8WithMark:
        return text.toUtf8();
    case TextEncoding::Utf16LE:
        return QStringEncoder(QStringConverter::Utf16LE).encode(text);
    case TextEncoding::Utf16BE:
        return QStringEncoder(QStringConverter::Utf16BE).encode(text);
    case TextEncoding::Latin1:
        break;
    }
    // A file read as Latin-1 is written back so; characters beyond it become "?".
    return text.toLatin1();
}

QByteArray appendJoint(TextEncoding encoding, QByteArrayView fileEnd, qint64 fileSize) {
    if (fileSize < 0)
        return {};
    const QByteArray mark = markOf(encoding);
    if (fileSize == 0)
        return mark;
    if (fileSize == mark.size() && fileEnd == mark)
        return {};
    const int unit = isUtf16(encoding) ? 2 : 1;
    // A byte that another program added to a UTF-16 file puts every unit after it off by
    // one, and everything appended would read as other characters: a padding byte
    // completes the unit it began.
    QByteArray joint;
    QByteArray last = fileEnd.last(qMin<qsizetype>(unit, fileEnd.size())).toByteArray();
    if (fileSize % unit != 0) {
        joint = QByteArray(1, '\0');
        last = fileEnd.last(qMin<qsizetype>(1, fileEnd.size())).toByteArray() + joint;
    }
    if (last.size() == unit && isLineEnd(unitAt(last, 0, encoding)))
        return joint;
    return joint + encodeLines({QString()}, encoding);
}

AppendJoint appendJointFor(TextEncoding encoding) {
    return [encoding](QByteArrayView fileEnd, qint64 fileSize) {
        return appendJoint(encoding, fileEnd, fileSize);
    };
}

QByteArray encodeText(const QStringList& lines, TextEncoding encoding) {
    return markOf(encoding) + encodeLines(lines, encoding);
}

TextLines loadTextFile(const QString& path) {
    QFile file(path);
    openRegularFileForReading(file, path);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        failToRead(file, path);
    return decodeText(bytes);
}

TextLines loadTextFileTail(const QString& path, qsizetype maxLines, qsizetype maxLineLength) {
    QFile file(path);
    openRegularFileForReading(file, path);
    const qint64 size = file.size();
    const Mark mark = markAtHead(readAt(file, path, 0, qMin<qint64>(size, 3)));
    const qint64 start = tailStart(file, path, mark, maxLines, maxLineLength);
    TextLines result = decodeBody(readAt(file, path, start, size - start), mark.encoding);
    if (result.lines.size() > maxLines)
        result.lines.remove(0, result.lines.size() - maxLines);
    for (const QString& line : std::as_const(result.lines)) {
        if (line.size() > maxLineLength)
            failOnLongLine(path, maxLineLength);
    }
    return result;
}

void saveTextFile(const QString& path, const QStringList& lines, TextEncoding encoding) {
    replaceFileAtomically(path, encodeText(lines, encoding));
}

} // namespace platform
