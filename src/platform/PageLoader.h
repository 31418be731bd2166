#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace platform {

// Loads a web page without showing it, for its title only: no scripts run, nothing
// the page refers to is fetched. Only http and https.
class PageLoader {
public:
    // Loads `url` while the GUI thread's events go on running, until the page is
    // complete, `limitMs` have passed, or the program is asked to end (terminate() or
    // `quit`). Returns the page's title (empty when it has none) once the page is
    // complete, nothing when the limit or a request to end came first. Throws Error
    // when the page cannot be loaded (a bad address, a network or HTTP error).
    std::optional<QString> go(const QUrl& url, int limitMs, const std::function<bool()>& quit = {});
};

// The text of the first <title> element of an HTML document, decoded by the
// document's character set (byte-order mark, then the Content-Type header's
// charset, then a <meta> charset near the top, then UTF-8 when the bytes are valid
// UTF-8, else Windows-1252), character references resolved and white space collapsed.
// Empty when there is no complete <title> element.
QString htmlTitle(const QByteArray& html, const QByteArray& contentType = {});

} // namespace platform
