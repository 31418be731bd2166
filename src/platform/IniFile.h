#pragma once

#include <QString>

namespace platform {

// A settings file in the common INI format, with the semantics of the Windows
// profile routines the program was written against:
// - section and key names match without regard to letter case; the first matching
//   section counts;
// - values are trimmed; integers are decimal, or hexadecimal with "0x" or "$";
//   a value that is not a 32-bit integer reads as the caller's default;
// - Booleans are written "1"/"0" and read as integers (any non-zero is true);
// - comments, blank lines and keys the program does not know are kept;
// - nothing is cached: every read looks at the file, every write saves it at once
//   and atomically; a failed write throws Error("Unable to write to <file>").
class IniFile {
public:
    explicit IniFile(QString fileName);

    const QString& fileName() const { return fileName_; }

    QString readString(const QString& section, const QString& key, const QString& def) const;
    int readInteger(const QString& section, const QString& key, int def) const;
    bool readBool(const QString& section, const QString& key, bool def) const;
    // Why a file that is there cannot be read, so that every key reads as its default;
    // empty where it can, or is missing.
    QString readFailure() const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

private:
    QString fileName_;
};

// Integer text as the settings file and the program's conversions accept it: optional
// blanks and sign, then decimal digits, or hex digits after "$" or "0x". Hex may use all
// 32 bits (so "$FFFFFFFF" is -1); decimal must fit a signed 32-bit integer.
bool tryParseInteger(const QString& text, int& value);

} // namespace platform
