#include "platform/TextFile.h"

#include "platform/Error.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::TextEncoding;
using testsupport::readFile;
using testsupport::writeFile;

struct BomCase {
    const char* name;
    QByteArray file;
    TextEncoding encoding;
};

class TextFileEncodings : public ::testing::TestWithParam<BomCase> {};

// A file is read in the character set its byte-order mark names and written back in
// that set with its mark; lines end in CR LF after saving whatever they had before.
TEST_P(TextFileEncodings, ReadsAndWritesBackInTheSameCharacterSet) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    writeFile(path, GetParam().file);
    auto text = platform::loadTextFile(path);
    EXPECT_EQ(text.encoding, GetParam().encoding);
    ASSERT_EQ(text.lines, (QStringList{QStringLiteral("Grüße"), QStringLiteral("two")}));
    text.lines.append(QStringLiteral("three"));
    platform::saveTextFile(path, text.lines, text.encoding);
    const auto again = platform::loadTextFile(path);
    EXPECT_EQ(again.encoding, GetParam().encoding);
    EXPECT_EQ(again.lines, (QStringList{QStringLiteral("Grüße"), QStringLiteral("two"),
                                        QStringLiteral("three")}));
    const QByteArray bytes = readFile(path);
    switch (GetParam().encoding) {
    case TextEncoding::Ansi:
        EXPECT_TRUE(bytes.startsWith("Gr\xFC\xDF"
                                     "e\r\ntwo\r\nthree\r\n"));
        break;
    case TextEncoding::Utf8:
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBFGr"));
        break;
    case TextEncoding::Utf16LE:
        EXPECT_TRUE(bytes.startsWith(QByteArray("\xFF\xFEG\0", 4)));
        break;
    case TextEncoding::Utf16BE:
        EXPECT_TRUE(bytes.startsWith(QByteArray("\xFE\xFF\0G", 4)));
        break;
    }
}

QByteArray utf16(const QString& s, bool little) {
    QByteArray out;
    for (QChar c : s) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out += little ? QByteArray{&lo, 1} + QByteArray{&hi, 1}
                      : QByteArray{&hi, 1} + QByteArray{&lo, 1};
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Marks, TextFileEncodings,
    ::testing::Values(
        BomCase{"Latin1",
                QByteArray("Gr\xFC\xDF"
                           "e\r\ntwo\r\n"),
                TextEncoding::Ansi},
        BomCase{"Utf8",
                QByteArray("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
                           "e\ntwo"),
                TextEncoding::Utf8},
        BomCase{"Utf16LE",
                QByteArray("\xFF\xFE", 2) + utf16(QStringLiteral("Grüße\r\ntwo\r\n"), true),
                TextEncoding::Utf16LE},
        BomCase{"Utf16BE", QByteArray("\xFE\xFF", 2) + utf16(QStringLiteral("Grüße\rtwo"), false),
                TextEncoding::Utf16BE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextFile, ExactBytesOfALatin1File) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    platform::saveTextFile(path, {QStringLiteral("a\u00FF"), QString(), QStringLiteral("b")},
                           TextEncoding::Ansi);
    EXPECT_EQ(readFile(path), QByteArray("a\xFF\r\n\r\nb\r\n"));
    platform::saveTextFile(path, {}, TextEncoding::Ansi);
    EXPECT_EQ(readFile(path), QByteArray());
    platform::saveTextFile(path, {QStringLiteral("x")}, TextEncoding::Utf8);
    EXPECT_EQ(readFile(path), QByteArray("\xEF\xBB\xBFx\r\n"));
}

TEST(TextFile, LineEndsOfEveryKindSplitTheSameWay) {
    EXPECT_EQ(platform::decodeText("a\r\nb\nc\rd").lines, (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(platform::decodeText("a\r\n\r\n").lines, (QStringList{"a", ""}));
    EXPECT_EQ(platform::decodeText("").lines, QStringList{});
    EXPECT_EQ(platform::decodeText("\n").lines, QStringList{""});
}

TEST(TextFile, MissingFileThrows) {
    QTemporaryDir dir;
    EXPECT_THROW(platform::loadTextFile(dir.filePath(QStringLiteral("none.txt"))), platform::Error);
}

TEST(TextFile, ReplacingKeepsPermissionsAndLeavesNoTemporaryFiles) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    writeFile(path, "old\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    platform::saveTextFile(path, {QStringLiteral("new")}, TextEncoding::Ansi);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("f.txt")});
}

TEST(TextFile, WritingIntoAMissingFolderThrows) {
    QTemporaryDir dir;
    EXPECT_THROW(platform::saveTextFile(dir.filePath(QStringLiteral("gone/f.txt")),
                                        {QStringLiteral("x")}, TextEncoding::Ansi),
                 platform::Error);
}

TEST(TextFile, AFailedWriteLeavesTheOldFileWhole) {
    QTemporaryDir dir;
    const QString sub = dir.filePath(QStringLiteral("locked"));
    QDir().mkpath(sub);
    const QString path = sub + QStringLiteral("/f.txt");
    writeFile(path, "keep me\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(sub).constData(), 0500), 0);
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    EXPECT_THROW(platform::saveTextFile(path, {QStringLiteral("new")}, TextEncoding::Ansi),
                 platform::Error);
    ::chmod(QFile::encodeName(sub).constData(), 0700);
    EXPECT_EQ(readFile(path), QByteArray("keep me\r\n"));
}

} // namespace
