#include "TextFile.h"

#include "Error.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);
const QByteArray kUtf16LEBom("\xFF\xFE", 2);
const QByteArray kUtf16BEBom("\xFE\xFF", 2);

QString systemMessage(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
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

QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder(bytes);
}

} // namespace

TextLines decodeText(const QByteArray& bytes) {
    TextLines result;
    QString text;
    if (bytes.startsWith(kUtf8Bom)) {
        result.encoding = TextEncoding::Utf8;
        text = decodeWith(QStringConverter::Utf8, QByteArrayView(bytes).sliced(3));
    } else if (bytes.startsWith(kUtf16LEBom)) {
        result.encoding = TextEncoding::Utf16LE;
        text = decodeWith(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2));
    } else if (bytes.startsWith(kUtf16BEBom)) {
        result.encoding = TextEncoding::Utf16BE;
        text = decodeWith(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2));
    } else {
        text = QString::fromLatin1(bytes);
    }
    result.lines = splitLines(text);
    return result;
}

QByteArray encodeText(const QStringList& lines, TextEncoding encoding) {
    QString text;
    qsizetype total = 0;
    for (const QString& line : lines)
        total += line.size() + 2;
    text.reserve(total);
    for (const QString& line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    switch (encoding) {
    case TextEncoding::Utf8:
        return kUtf8Bom + text.toUtf8();
    case TextEncoding::Utf16LE: {
        QStringEncoder encoder(QStringConverter::Utf16LE);
        return kUtf16LEBom + QByteArray(encoder(text));
    }
    case TextEncoding::Utf16BE: {
        QStringEncoder encoder(QStringConverter::Utf16BE);
        return kUtf16BEBom + QByteArray(encoder(text));
    }
    case TextEncoding::Ansi:
        break;
    }
    // Characters beyond Latin-1 cannot be stored in an 8-bit file; they become "?".
    return text.toLatin1();
}

TextLines loadTextFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    return decodeText(bytes);
}

void saveTextFile(const QString& path, const QStringList& lines, TextEncoding encoding) {
    replaceFileAtomically(path, encodeText(lines, encoding));
}

void replaceFileAtomically(const QString& path, const QByteArray& content) {
    const QByteArray target = QFile::encodeName(path);
    QByteArray tempName = target + ".XXXXXX";
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0)
        throw Error(
            QStringLiteral("Cannot create file \"%1\". %2").arg(path, systemMessage(errno)));

    auto fail = [&](int code) {
        ::close(fd);
        ::unlink(tempName.constData());
        throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(path, systemMessage(code)));
    };

    // mkstemp creates the file for the owner only; a replaced file keeps its own
    // permissions, a new one gets the usual ones for the user's umask.
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0) {
        if (::fchmod(fd, existing.st_mode & 07777) != 0)
            fail(errno);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(fd, 0666 & ~mask) != 0)
            fail(errno);
    }

    const char* data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        data += written;
        left -= written;
    }
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(tempName.constData());
        throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(path, systemMessage(code)));
    }
    if (::rename(tempName.constData(), target.constData()) != 0) {
        const int code = errno;
        ::unlink(tempName.constData());
        throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(path, systemMessage(code)));
    }
}

} // namespace platform
