/*
 * Reads the downloaded version list and compares versions. parseVersionList decodes the bytes,
 * finds the key in ASCII-lowered text, and takes a short window after it. It checks that window
 * with versionNumberWithoutDots and turns it into a DottedVersion. The number codes alone can
 * collide, since 1.10 and 11.0 both give 110; DottedVersion::operator<=> compares number by number
 * and tells them apart.
 */
#include "VersionList.h"

#include "platform/Strings.h"
#include "platform/TextFile.h"

#include <limits>

namespace {

// The key is lower case because it is searched for in the lowered text.
const QString kKey = QStringLiteral("solmiro.exe:");
constexpr qsizetype kCharsAfterKey = 15;

// Only ASCII letters change, so positions in the lowered text are positions in the
// original (a full Unicode lower-casing may change the length).
QString asciiLower(QString text) {
    for (QChar& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return text;
}

// The value is checked after each digit, so it is at most INT_MAX before the next step and can
// never overflow 64 bits. "2147483648" gives nothing.
std::optional<int> decimal(QStringView digits) {
    if (digits.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return int(value);
}

QString withoutDots(const QString& text) {
    QString s = text;
    // Blanks inside the text are not removed: "1. 2" becomes "1 2" and fails decimal.
    s.remove(u'.');
    return platform::Trim(s);
}

} // namespace

std::optional<int> versionNumberWithoutDots(const QString& dotted) {
    return decimal(withoutDots(dotted));
}

std::optional<DottedVersion> DottedVersion::fromText(const QString& dotted) {
    if (!versionNumberWithoutDots(dotted))
        return std::nullopt;
    // The whole passed, so every number between the dots is digits once trimmed and
    // no larger than the whole.
    DottedVersion version;
    for (const QString& part : dotted.split(u'.')) {
        const QString digits = platform::Trim(part);
        // An empty part counts as 0, so "1..2" gives {1, 0, 2}.
        version.numbers_.push_back(digits.isEmpty() ? 0 : decimal(digits).value_or(0));
    }
    return version;
}

std::strong_ordering DottedVersion::operator<=>(const DottedVersion& other) const {
    const size_t n = std::max(numbers_.size(), other.numbers_.size());
    for (size_t i = 0; i < n; ++i) {
        const int a = i < numbers_.size() ? numbers_[i] : 0;
        const int b = i < other.numbers_.size() ? other.numbers_[i] : 0;
        if (a != b)
            return a <=> b;
    }
    return std::strong_ordering::equal;
}

PublishedVersion parseVersionList(const QByteArray& data) {
    PublishedVersion result;
    if (data.isEmpty())
        return result; // -2
    QString text;
    // Lines are joined again with CRLF, whatever endings the data had.
    for (const QString& line : platform::decodeText(data).lines)
        text += line + QLatin1String("\r\n");

    // asciiLower keeps the length, so the index found is valid in text.
    const qsizetype at = asciiLower(text).indexOf(kKey);
    if (at < 0) {
        result.code = -3;
        return result;
    }
    const QString afterKey = platform::Trim(text.mid(at + kKey.size(), kCharsAfterKey));
    // For example "solmiro.exe: 1234" stops here with -4.
    if (!afterKey.contains(u'.')) {
        result.code = -4;
        return result;
    }
    const auto version = DottedVersion::fromText(afterKey);
    if (!version) {
        result.code = -5;
        result.text = withoutDots(afterKey);
        return result;
    }
    result.code = *versionNumberWithoutDots(afterKey);
    result.version = *version;
    return result;
}
