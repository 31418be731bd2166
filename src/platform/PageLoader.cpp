/*
 * Gets the title of a web page. PageLoader::go runs a Downloader inside a nested event loop until
 * it finishes, fails, times out or is asked to end. htmlTitle then decodes the bytes to text,
 * checking in turn a byte-order mark, the Content-Type charset, a <meta> charset near the start,
 * valid UTF-8, and finally Windows-1252. It finds the first <title> element outside comments,
 * scripts and styles, resolves character references in it and collapses ASCII white space.
 */
#include "PageLoader.h"

#include "Application.h"
#include "Downloader.h"
#include "Error.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QTimer>
#include <cctype>

namespace platform {

namespace {

// How often the wait looks at the clock and at a request to end when no event comes.
constexpr int kWakeMs = 50;
// Browsers look for a <meta> charset only this far into the document.
constexpr qsizetype kMetaScanBytes = 1024;

bool isAsciiSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Reads the value after a "charset" already found at from. Blanks, then '=', then any blanks or
// quotes are skipped, and a run of letters, digits and "-_.:" is taken. For example, ` = "utf-8">`
// gives utf-8. Without '=' the result is empty.
QByteArray charsetValue(const QByteArray& text, qsizetype from) {
    qsizetype i = from;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i >= text.size() || text[i] != '=')
        return {};
    ++i;
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '"' || text[i] == '\''))
        ++i;
    const qsizetype start = i;
    while (i < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '-' || text[i] == '_' ||
            text[i] == '.' || text[i] == ':'))
        ++i;
    return text.mid(start, i - start);
}

QByteArray charsetFromContentType(const QByteArray& contentType) {
    // The header is lowered first, so that both the search for "charset" and the name it yields
    // are in lower case, which is what webCharset compares against.
    const QByteArray lower = contentType.toLower();
    const qsizetype at = lower.indexOf("charset");
    return at < 0 ? QByteArray() : charsetValue(lower, at + 7);
}

QByteArray charsetFromMeta(const QByteArray& html) {
    // Only the first kMetaScanBytes bytes are searched. A tag without '>' runs to the end of those
    // bytes.
    const QByteArray head = html.left(kMetaScanBytes).toLower();
    for (qsizetype meta = head.indexOf("<meta"); meta >= 0;
         meta = head.indexOf("<meta", meta + 5)) {
        const qsizetype end = head.indexOf('>', meta);
        const QByteArray tag = head.mid(meta, end < 0 ? -1 : end - meta);
        const qsizetype at = tag.indexOf("charset");
        if (at < 0)
            continue;
        QByteArray name = charsetValue(tag, at + 7);
        // A document whose <meta> can be read as ASCII is not UTF-16, whatever it says.
        if (name.startsWith("utf-16"))
            name = "utf-8";
        if (!name.isEmpty())
            return name;
    }
    return {};
}

// Web pages labelled Latin-1 or ASCII are Windows-1252 in every browser.
QByteArray webCharset(QByteArray name) {
    if (name == "iso-8859-1" || name == "latin1" || name == "us-ascii" || name == "ascii" ||
        name == "iso8859-1" || name == "l1")
        return "windows-1252";
    return name;
}

QString decodeHtml(const QByteArray& html, const QByteArray& contentType) {
    auto decodeAs = [](const QByteArray& name, QByteArrayView bytes) -> std::optional<QString> {
        // An unknown charset name gives an invalid decoder, and the caller then moves on to the
        // next source of the encoding.
        QStringDecoder decoder(webCharset(name).constData(), QStringConverter::Flag::Stateless);
        if (!decoder.isValid())
            return std::nullopt;
        return QString(decoder(bytes));
    };
    // A byte-order mark overrides any declared charset, and it is cut off so that it does not end
    // up in the text.
    if (html.startsWith("\xEF\xBB\xBF"))
        return *decodeAs("utf-8", QByteArrayView(html).sliced(3));
    if (html.startsWith("\xFF\xFE"))
        return *decodeAs("utf-16le", QByteArrayView(html).sliced(2));
    if (html.startsWith("\xFE\xFF"))
        return *decodeAs("utf-16be", QByteArrayView(html).sliced(2));
    for (const QByteArray& name : {charsetFromContentType(contentType), charsetFromMeta(html)}) {
        if (name.isEmpty())
            continue;
        if (auto text = decodeAs(name, html))
            return *text;
    }
    // With no usable declaration, the bytes are taken as UTF-8 only if they decode without error;
    // otherwise they fall back to Windows-1252.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(html);
    if (!utf8.hasError())
        return text;
    return *decodeAs("windows-1252", html);
}

bool startsWithTag(const QString& text, qsizetype at, QLatin1String tag) {
    if (QStringView(text).mid(at, tag.size()).compare(tag, Qt::CaseInsensitive) != 0)
        return false;
    const qsizetype after = at + tag.size();
    // The tag name must be followed by a blank, '>' or '/', so "<titles" or "<scripted" do not
    // match. A name at the very end of the text does not match either.
    return after < text.size() &&
           (isAsciiSpace(text[after]) || text[after] == u'>' || text[after] == u'/');
}

// Where the first <title> element's text starts and ends, skipping comments and the
// raw text of scripts and styles, which may hold anything.
std::optional<std::pair<qsizetype, qsizetype>> findTitle(const QString& text) {
    qsizetype i = 0;
    while ((i = text.indexOf(u'<', i)) >= 0) {
        // A comment with no end means no title can be found after it, so the search gives up.
        if (QStringView(text).mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = text.indexOf(QLatin1String("-->"), i + 4);
            if (end < 0)
                return std::nullopt;
            i = end + 3;
            continue;
        }
        for (QLatin1String raw : {QLatin1String("<script"), QLatin1String("<style")}) {
            if (startsWithTag(text, i, raw)) {
                const QString close = QLatin1String("</") + raw.mid(1);
                const qsizetype end = text.indexOf(close, i, Qt::CaseInsensitive);
                if (end < 0)
                    return std::nullopt;
                // The search resumes at the closing tag of the script or style. Nothing inside it,
                // such as a quoted "<title>", is taken for markup.
                i = end;
                break;
            }
        }
        if (startsWithTag(text, i, QLatin1String("<title"))) {
            const qsizetype open = text.indexOf(u'>', i);
            if (open < 0)
                return std::nullopt;
            const qsizetype close =
                text.indexOf(QLatin1String("</title"), open, Qt::CaseInsensitive);
            if (close < 0)
                return std::nullopt;
            // The span runs from just after the opening tag's '>' to the start of "</title". An
            // empty element gives an empty span.
            return std::make_pair(open + 1, close);
        }
        ++i;
    }
    return std::nullopt;
}

QString resolveReferences(QStringView raw) {
    static const std::pair<QLatin1String, char16_t> kNamed[] = {
        {QLatin1String("amp"), u'&'},   {QLatin1String("lt"), u'<'},
        {QLatin1String("gt"), u'>'},    {QLatin1String("quot"), u'"'},
        {QLatin1String("apos"), u'\''}, {QLatin1String("nbsp"), u'\u00A0'},
    };
    QString out;
    out.reserve(raw.size());
    qsizetype i = 0;
    while (i < raw.size()) {
        // A reference needs its ';' within 12 characters of the '&'. Otherwise the '&' is copied
        // as it stands.
        const qsizetype semi = raw[i] == u'&' ? raw.indexOf(u';', i) : -1;
        if (semi < 0 || semi - i > 12) {
            out += raw[i++];
            continue;
        }
        const QStringView name = raw.mid(i + 1, semi - i - 1);
        bool resolved = false;
        if (name.startsWith(u'#') && name.size() > 1) {
            const bool hex = name[1] == u'x' || name[1] == u'X';
            bool ok = false;
            const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            if (ok) {
                // A code of zero, a surrogate, or anything above U+10FFFF becomes U+FFFD. For
                // example, "&#x41;" gives "A", while "&#xD800;" gives U+FFFD.
                const bool valid = code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
                const char32_t c = valid ? char32_t(code) : U'\uFFFD';
                out += QString::fromUcs4(&c, 1);
                resolved = true;
            }
        } else {
            for (const auto& [entity, c] : kNamed) {
                if (name == entity) {
                    out += QChar(c);
                    resolved = true;
                    break;
                }
            }
        }
        if (resolved) {
            i = semi + 1;
        } else {
            // An unknown name or an unparsable number leaves the '&' in the text. Scanning goes on
            // from the next character, so the rest of the reference is copied as well.
            out += raw[i++];
        }
    }
    return out;
}

QString collapseSpaces(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (QChar c : text) {
        if (isAsciiSpace(c)) {
            // A space is written only before a later character and never at the start. So "  A \n
            // B  " gives "A B". Non-ASCII spaces such as U+00A0 are kept.
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace)
            out += u' ';
        pendingSpace = false;
        out += c;
    }
    return out;
}

} // namespace

QString htmlTitle(const QByteArray& html, const QByteArray& contentType) {
    const QString text = decodeHtml(html, contentType);
    const auto span = findTitle(text);
    if (!span)
        return {};
    // References are resolved after the span is found, so an encoded "&lt;/title&gt;" cannot end
    // the title early. Because the collapse comes after the resolve, a U+00A0 from "&nbsp;"
    // survives it.
    return collapseSpaces(
        resolveReferences(QStringView(text).mid(span->first, span->second - span->first)));
}

std::optional<QString> PageLoader::go(const QUrl& url, int limitMs,
                                      const std::function<bool()>& quit) {
    Downloader page;
    page.setTimeout(limitMs);
    page.start(url);
    // The downloader's own time-out ends the wait at the limit; the wake-up only lets
    // a request to end that was not made by an event be noticed.
    QTimer wake;
    // The timer is never connected to anything. Its time-outs exist only to wake the waiting
    // processEvents, so that terminated() and quit are checked at least every kWakeMs.
    wake.start(kWakeMs);
    while (page.busy() && !terminated() && !(quit && quit()))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    switch (page.state()) {
    case Downloader::State::Finished:
        // A finished page without a title gives an empty string, not nullopt.
        return htmlTitle(page.data(), page.contentType());
    case Downloader::State::Failed:
        throw Error(page.errorString());
    case Downloader::State::Idle:
    case Downloader::State::Busy:
    case Downloader::State::TimedOut:
        break;
    }
    // Reached after a time-out, or when the wait was ended by quit or terminated() while the
    // download was still busy.
    return std::nullopt;
}

} // namespace platform
