#pragma once

#include <QByteArray>
#include <QString>
#include <compare>
#include <optional>
#include <vector>

// A program version in dotted form ("1.0.2.7"), compared number by number: 1.0.10.0 is
// older than 1.1.0.0, and missing trailing numbers count as 0 (1.0 equals 1.0.0.0).
// The default value is version 0.
class DottedVersion {
public:
    DottedVersion() = default;

    // A version text is valid when, its dots deleted and trimmed, it is a decimal
    // number (ASCII digits only, no sign) that fits an int: the rule the published
    // list and the program's own version share. Each number between dots is trimmed;
    // an empty one counts as 0.
    static std::optional<DottedVersion> fromText(const QString& dotted);

    const std::vector<int>& numbers() const { return numbers_; }

    std::strong_ordering operator<=>(const DottedVersion& other) const;
    bool operator==(const DottedVersion& other) const {
        return (*this <=> other) == std::strong_ordering::equal;
    }

private:
    std::vector<int> numbers_;
};

// The published version as the update check reads it from the downloaded list.
struct PublishedVersion {
    // 0 or more: the published version with its dots deleted, as a number. Negative:
    // -2 nothing received, -3 the list names no "solmiro.exe:", -4 the text after the
    // key holds no ".", -5 that text, dots deleted, is not a version number.
    int code = -2;
    // With -5: the text that was not a number (dots deleted, trimmed), for the log.
    QString text;
    // With code >= 0: what the program's own version is compared with.
    DottedVersion version;
};

// Reads the version list as downloaded: text by its byte-order mark (else the 8-bit
// code page), the first "solmiro.exe:" in any letter case, and the version within the
// 15 characters after it.
PublishedVersion parseVersionList(const QByteArray& data);

// The number a dotted version text stands for with its dots deleted, or nothing when
// that is not a number that fits an int.
std::optional<int> versionNumberWithoutDots(const QString& dotted);
