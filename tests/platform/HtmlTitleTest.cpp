/*
 * Checks htmlTitle, which takes a page's bytes and its Content-Type header value and returns the
 * text of its title element. The cases cover finding the element: any letter case, attributes, a
 * lookalike tag, and titles hidden in comments or scripts. They cover cleaning its text, meaning
 * white space and character references. They also cover choosing the character set from the
 * header, a meta element, a byte-order mark, or the bytes themselves when nothing names one.
 */
#include "platform/PageLoader.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

// Turns readable text into bytes in the named character set, so a page can be built in that
// encoding; the name must be one QStringEncoder knows.
QByteArray encoded(const char* charset, const QString& text) {
    QStringEncoder encoder(charset);
    return encoder(text);
}

struct TitleCase {
    const char* name;
    QByteArray html;
    QByteArray contentType;
    QString title;
};

TEST(HtmlTitle, FindsAndCleansTheTitle) {
    const QString cyrillic = QStringLiteral("Новости дня");
    // A missing or unterminated title and empty input all give an empty string. A reference to
    // code point zero or to a lone surrogate becomes U+FFFD, and an unknown named reference stays
    // as written.
    const TitleCase cases[] = {
        {"plain", "<html><head><title>Example Domain</title></head></html>", {}, "Example Domain"},
        {"any letter case, attributes", "<HTML><TITLE lang=\"en\">Big</TITLE>", {}, "Big"},
        {"white space collapsed", "<title>\n   Two\t\r\n words  </title>", {}, "Two words"},
        {"character references",
         "<title>A &amp; B &lt;C&gt; &#65;&#x42; &quot;q&quot; &bogus;</title>",
         {},
         "A & B <C> AB \"q\" &bogus;"},
        {"invalid code point",
         "<title>x&#0;y&#xD800;z</title>",
         {},
         QStringLiteral("x\uFFFDy\uFFFDz")},
        {"no title", "<html><head></head><body>hi</body></html>", {}, ""},
        {"unterminated title", "<title>cut short", {}, ""},
        {"empty", "", {}, ""},
        {"not <titlebar>", "<titlebar>no</titlebar><title>yes</title>", {}, "yes"},
        {"title in a comment is skipped",
         "<!-- <title>old</title> --><title>new</title>",
         {},
         "new"},
        {"title in a script is skipped",
         "<script>document.write('<title>js</title>')</script><title>real</title>",
         {},
         "real"},
        {"charset from the header", encoded("windows-1251", "<title>" + cyrillic + "</title>"),
         "text/html; charset=windows-1251", cyrillic},
        {"charset from a meta element",
         "<meta charset=\"koi8-r\">" + encoded("koi8-r", "<title>" + cyrillic + "</title>"),
         {},
         cyrillic},
        {"charset from http-equiv",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">" +
             encoded("windows-1251", "<title>" + cyrillic + "</title>"),
         {},
         cyrillic},
        {"utf-8 without a label", ("<title>" + cyrillic + "</title>").toUtf8(), {}, cyrillic},
        {"unlabelled 8-bit text is windows-1252",
         "<title>caf\xE9 \x80</title>",
         {},
         QStringLiteral("caf\u00E9 \u20AC")},
        {"utf-16 with its byte-order mark",
         encoded("utf-16le", QStringLiteral("\uFEFF<title>") + cyrillic + "</title>"),
         {},
         cyrillic},
        {"an unknown charset falls back", "<title>plain</title>", "text/html; charset=no-such-set",
         "plain"},
    };
    for (const TitleCase& c : cases) {
        // Every case runs in one loop, so this names the case in any failure message.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::htmlTitle(c.html, c.contentType), c.title);
    }
}

} // namespace
