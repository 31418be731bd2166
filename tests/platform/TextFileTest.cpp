#include "platform/TextFile.h"

#include "platform/Error.h"
#include "support/FifoWatchdog.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using platform::TextEncoding;
using testsupport::readFile;
using testsupport::writeFile;

QByteArray utf16(const QString& s, bool little) {
    QByteArray out;
    for (QChar c : s) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out += little ? QByteArray{&lo, 1} + QByteArray{&hi, 1}
                      : QByteArray{&hi, 1} + QByteArray{&lo, 1};
    }
    return out;
}

struct EncodingCase {
    const char* name;
    QByteArray file;
    TextEncoding encoding;
    QByteArray savedStart; // how the file starts once a line has been added
};

class TextFileEncodings : public ::testing::TestWithParam<EncodingCase> {};

// A file is read in the character set its byte-order mark names, or, without a mark, in
// UTF-8 when it is valid UTF-8 and else in Latin-1, and written back in that set (with
// its mark); lines end in CR LF after saving whatever they had before.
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
    EXPECT_TRUE(readFile(path).startsWith(GetParam().savedStart))
        << readFile(path).toHex(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Marks, TextFileEncodings,
    ::testing::Values(
        EncodingCase{"Latin1",
                     QByteArray("Gr\xFC\xDF"
                                "e\r\ntwo\r\n"),
                     TextEncoding::Latin1,
                     QByteArray("Gr\xFC\xDF"
                                "e\r\ntwo\r\nthree\r\n")},
        EncodingCase{"Utf8WithoutMark",
                     QByteArray("Gr\xC3\xBC\xC3\x9F"
                                "e\ntwo"),
                     TextEncoding::Utf8,
                     QByteArray("Gr\xC3\xBC\xC3\x9F"
                                "e\r\ntwo\r\nthree\r\n")},
        EncodingCase{"Utf8",
                     QByteArray("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
                                "e\ntwo"),
                     TextEncoding::Utf8WithMark, QByteArray("\xEF\xBB\xBFGr\xC3\xBC")},
        EncodingCase{"Utf16LE",
                     QByteArray("\xFF\xFE", 2) + utf16(QStringLiteral("Grüße\r\ntwo\r\n"), true),
                     TextEncoding::Utf16LE, QByteArray("\xFF\xFEG\0", 4)},
        EncodingCase{"Utf16BE",
                     QByteArray("\xFE\xFF", 2) + utf16(QStringLiteral("Grüße\rtwo"), false),
                     TextEncoding::Utf16BE, QByteArray("\xFE\xFF\0G", 4)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextFile, ExactBytesOfEachEncoding) {
    const QStringList lines{QStringLiteral("a\u00FF"), QString(), QStringLiteral("b")};
    EXPECT_EQ(platform::encodeText(lines, TextEncoding::Utf8),
              QByteArray("a\xC3\xBF\r\n\r\nb\r\n"));
    EXPECT_EQ(platform::encodeText(lines, TextEncoding::Latin1), QByteArray("a\xFF\r\n\r\nb\r\n"));
    EXPECT_EQ(platform::encodeText({QStringLiteral("x")}, TextEncoding::Utf8WithMark),
              QByteArray("\xEF\xBB\xBFx\r\n"));
    EXPECT_EQ(platform::encodeText({}, TextEncoding::Utf8), QByteArray());
    // What follows a file's existing lines carries no mark.
    EXPECT_EQ(platform::encodeLines({QStringLiteral("x")}, TextEncoding::Utf16LE),
              QByteArray("x\0\r\0\n\0", 6));
    // A new file is written without a mark in UTF-8.
    EXPECT_EQ(platform::TextLines{}.encoding, TextEncoding::Utf8);
}

// A log line holds reply bytes one per character; whatever the file's encoding, they
// come back as the same characters.
TEST(TextFile, BytesHeldAsCharactersRoundTrip) {
    QString bytes;
    for (int b = 0; b < 256; ++b) {
        if (b != '\r' && b != '\n')
            bytes += QChar(char16_t(b));
    }
    for (const TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Latin1}) {
        const auto back = platform::decodeText(platform::encodeText({bytes, bytes}, encoding));
        EXPECT_EQ(back.encoding, encoding);
        EXPECT_EQ(back.lines, (QStringList{bytes, bytes}));
    }
}

struct MarksCase {
    const char* name;
    QByteArray mark;
    QByteArray text; // "x", CR LF in the file's encoding
};

class TextFileRepeatedMarks : public ::testing::TestWithParam<MarksCase> {};

// Only the first mark names the encoding; the ones after it are text and stay.
TEST_P(TextFileRepeatedMarks, OnlyTheFirstMarkIsTakenOff) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    for (const int marks : {2, 3}) {
        const QByteArray bytes = GetParam().mark.repeated(marks) + GetParam().text;
        writeFile(path, bytes);
        for (int load = 0; load < 3; ++load) {
            const auto text = platform::loadTextFile(path);
            ASSERT_EQ(text.lines.size(), 1);
            EXPECT_EQ(text.lines[0], QString(marks - 1, QChar(0xFEFF)) + u'x');
            platform::saveTextFile(path, text.lines, text.encoding);
            EXPECT_EQ(readFile(path), bytes) << marks << " marks, load " << load;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Marks, TextFileRepeatedMarks,
                         ::testing::Values(MarksCase{"Utf8", "\xEF\xBB\xBF", "x\r\n"},
                                           MarksCase{"Utf16LE", QByteArray("\xFF\xFE", 2),
                                                     QByteArray("x\0\r\0\n\0", 6)},
                                           MarksCase{"Utf16BE", QByteArray("\xFE\xFF", 2),
                                                     QByteArray("\0x\0\r\0\n", 6)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextFile, LineEndsOfEveryKindSplitTheSameWay) {
    EXPECT_EQ(platform::decodeText("a\r\nb\nc\rd").lines, (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(platform::decodeText("a\r\n\r\n").lines, (QStringList{"a", ""}));
    EXPECT_EQ(platform::decodeText("").lines, QStringList{});
    EXPECT_EQ(platform::decodeText("\n").lines, QStringList{""});
}

// Only a regular file is read: a missing one, a folder or a named pipe (whose open would
// wait for a writer for ever) throws at once.
TEST(TextFile, WhatIsNoFileThrows) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.txt"));
    const QString folder = dir.filePath(QStringLiteral("folder.txt"));
    const QString fifo = dir.filePath(QStringLiteral("fifo.txt"));
    QDir().mkpath(folder);
    ASSERT_TRUE(testsupport::makeFifo(fifo));
    const testsupport::FifoWatchdog watchdog({fifo});
    for (const QString& path : {missing, folder, fifo}) {
        EXPECT_THROW(platform::loadTextFile(path), platform::Error) << path.toStdString();
        EXPECT_THROW(platform::loadTextFileTail(path, 10, 100), platform::Error)
            << path.toStdString();
    }
    EXPECT_FALSE(watchdog.fired());
}

TEST(TextFile, WritingIntoAMissingFolderThrows) {
    QTemporaryDir dir;
    EXPECT_THROW(platform::saveTextFile(dir.filePath(QStringLiteral("gone/f.txt")),
                                        {QStringLiteral("x")}, TextEncoding::Utf8),
                 platform::Error);
}

// ---- The newest lines of a file, read from its end ----

struct TailCase {
    const char* name;
    QString text; // written in the case's encoding
    TextEncoding encoding;
    QStringList expected; // the newest maxLines lines
    qsizetype maxLines = 3;
    qsizetype maxLineLength = 100000;
};

QByteArray inEncoding(const QString& text, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf16LE:
        return QByteArray("\xFF\xFE", 2) + utf16(text, true);
    case TextEncoding::Utf16BE:
        return QByteArray("\xFE\xFF", 2) + utf16(text, false);
    case TextEncoding::Utf8WithMark:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case TextEncoding::Latin1:
        return text.toLatin1();
    case TextEncoding::Utf8:
        break;
    }
    return text.toUtf8();
}

class TextFileTail : public ::testing::TestWithParam<TailCase> {};

TEST_P(TextFileTail, ReadsTheNewestLines) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.log"));
    writeFile(path, inEncoding(GetParam().text, GetParam().encoding));
    const auto tail =
        platform::loadTextFileTail(path, GetParam().maxLines, GetParam().maxLineLength);
    EXPECT_EQ(tail.encoding, GetParam().encoding);
    EXPECT_EQ(tail.lines, GetParam().expected);
}

// Lines long enough that the newest three span more than one block read from the end.
const QString kLong = QString(30000, u'l');

// "ü 0", "ü 1", ...: short lines, each with a character beyond ASCII.
QStringList numbered(int from, int count) {
    QStringList lines;
    for (int i = from; i < from + count; ++i)
        lines << QStringLiteral("\u00FC %1").arg(i);
    return lines;
}

// Thousands of short lines, of which the newest 4000 span more than one block, read
// with a line limit so small that a reader that missed the line ends would fail.
const QString kThousands = numbered(0, 5000).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");

INSTANTIATE_TEST_SUITE_P(
    Files, TextFileTail,
    ::testing::Values(
        TailCase{"CrLf", "a\r\nb\r\nc\r\nd\r\ne\r\n", TextEncoding::Utf8, {"c", "d", "e"}},
        TailCase{"NoFinalLineEnd", "a\r\nb\r\nc\r\nd\r\ne", TextEncoding::Utf8, {"c", "d", "e"}},
        TailCase{"LoneCrAndLf", "a\rb\nc\rd\ne\r", TextEncoding::Utf8, {"c", "d", "e"}},
        TailCase{"EmptyLines", "a\r\n\r\n\r\nb\r\n", TextEncoding::Utf8, {"", "", "b"}},
        TailCase{"FewerLines", "a\r\nb\r\n", TextEncoding::Utf8, {"a", "b"}},
        TailCase{"Empty", "", TextEncoding::Utf8, {}},
        TailCase{
            "Latin1", "a\r\nb\u00FC\r\nc\r\nd\r\n", TextEncoding::Latin1, {"b\u00FC", "c", "d"}},
        TailCase{"Utf8WithMark", "a\r\nb\r\nc\r\n", TextEncoding::Utf8WithMark, {"a", "b", "c"}},
        TailCase{"SecondMarkStays",
                 "\uFEFFa\r\nb\r\nc\r\n",
                 TextEncoding::Utf8WithMark,
                 {"\uFEFFa", "b", "c"}},
        // U+0A0D and U+0D0A hold the bytes of CR and LF without being line ends.
        TailCase{"Utf16LE",
                 "a\r\n\u0A0D\u0D0A\r\nc\r\nd\r\n",
                 TextEncoding::Utf16LE,
                 {"\u0A0D\u0D0A", "c", "d"}},
        TailCase{"Utf16BE", "a\r\nb\r\n\u0A0Dc\r\nd", TextEncoding::Utf16BE, {"b", "\u0A0Dc", "d"}},
        TailCase{"AcrossBlocks",
                 "a\r\n" + kLong + "1\r\n" + kLong + "2\r\n" + kLong + "3\r\n",
                 TextEncoding::Utf8,
                 {kLong + "1", kLong + "2", kLong + "3"}},
        TailCase{"AcrossBlocksUtf16",
                 "a\r\n" + kLong + "1\r\n" + kLong + "2\r\n" + kLong + "3",
                 TextEncoding::Utf16LE,
                 {kLong + "1", kLong + "2", kLong + "3"}},
        TailCase{"ThousandsOfLinesUtf8", kThousands, TextEncoding::Utf8, numbered(1000, 4000), 4000,
                 20},
        TailCase{"ThousandsOfLinesLatin1", kThousands, TextEncoding::Latin1, numbered(1000, 4000),
                 4000, 20},
        TailCase{"ThousandsOfLinesUtf8WithMark", kThousands, TextEncoding::Utf8WithMark,
                 numbered(1000, 4000), 4000, 20},
        TailCase{"ThousandsOfLinesUtf16LE", kThousands, TextEncoding::Utf16LE, numbered(1000, 4000),
                 4000, 20},
        TailCase{"ThousandsOfLinesUtf16BE", kThousands, TextEncoding::Utf16BE, numbered(1000, 4000),
                 4000, 20}),
    [](const auto& info) { return std::string(info.param.name); });

// A file without a mark is judged by what is read of it: older lines that are not UTF-8
// are neither read nor looked at.
TEST(TextFileTailRead, OlderLinesAreNotRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.log"));
    QByteArray bytes = "\xFC old Latin-1 line\r\n";
    bytes += QByteArray(20 * 1024 * 1024, 'x'); // one giant old line
    bytes += "\r\nneu \xC3\xBC\r\nlast\r\n";
    writeFile(path, bytes);
    const auto tail = platform::loadTextFileTail(path, 2, 100);
    EXPECT_EQ(tail.encoding, TextEncoding::Utf8);
    EXPECT_EQ(tail.lines, (QStringList{QStringLiteral("neu ü"), QStringLiteral("last")}));
}

struct LongLineCase {
    const char* name;
    QByteArray file;
    bool throws;
};

class TextFileTailLongLines : public ::testing::TestWithParam<LongLineCase> {};

TEST_P(TextFileTailLongLines, ALineOverTheLimitAmongTheNewestThrows) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.log"));
    writeFile(path, GetParam().file);
    if (GetParam().throws)
        EXPECT_THROW(platform::loadTextFileTail(path, 3, 1000), platform::Error);
    else
        EXPECT_NO_THROW(platform::loadTextFileTail(path, 3, 1000));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, TextFileTailLongLines,
    ::testing::Values(
        LongLineCase{"AtTheLimit", "a\r\n" + QByteArray(1000, 'x') + "\r\nb\r\n", false},
        LongLineCase{"OverTheLimit", "a\r\n" + QByteArray(1001, 'x') + "\r\nb\r\n", true},
        // 1000 characters of two bytes each
        LongLineCase{"AtTheLimitInUtf8", "a\r\n" + QByteArray("\xC3\xBC").repeated(1000), false},
        LongLineCase{"OverTheLimitInLatin1", "a\r\n\xFC" + QByteArray(1000, 'x'), true},
        LongLineCase{"OlderThanTheNewest", QByteArray(5000, 'x') + "\r\na\r\nb\r\nc\r\n", false},
        // Without a final line end the newest three lines are a, b and c all the same.
        LongLineCase{"OlderThanTheNewestWithoutAFinalLineEnd",
                     QByteArray(5000, 'x') + "\r\na\r\nb\r\nc", false},
        // A line's own line end is no part of it: 1000 characters of three bytes each.
        LongLineCase{"AtTheLimitInThreeByteCharactersWithCrLf",
                     "a\r\n" + QByteArray("\xE2\x82\xAC").repeated(1000) + "\r\nb\r\n", false},
        LongLineCase{"OverTheLimitInThreeByteCharacters",
                     "a\r\n" + QByteArray("\xE2\x82\xAC").repeated(1001) + "\r\nb\r\n", true},
        LongLineCase{"OneGiantLine", QByteArray(20 * 1024 * 1024, 'x'), true},
        LongLineCase{"GiantLineThenShortOnes",
                     "a\r\n" + QByteArray(20 * 1024 * 1024, 'x') + "\r\nb\r\nc\r\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

struct JointCase {
    const char* name;
    TextEncoding encoding;
    QByteArray file;
    QStringList lines; // the file's, once a line "next" has been appended after the joint
};

void PrintTo(const JointCase& c, std::ostream* os) {
    *os << c.name;
}

class TextFileAppendJoints : public ::testing::TestWithParam<JointCase> {};

// What goes between a file and lines appended to it: the appended line reads as a line
// of its own, in the file's character set, and what was there reads as before.
TEST_P(TextFileAppendJoints, PutTheNextLineOnALineOfItsOwn) {
    const JointCase& c = GetParam();
    const QByteArray joint = platform::appendJoint(
        c.encoding, QByteArrayView(c.file).last(qMin<qsizetype>(4, c.file.size())), c.file.size());
    const platform::TextLines read = platform::decodeText(
        c.file + joint + platform::encodeLines({QStringLiteral("next")}, c.encoding));
    EXPECT_EQ(read.lines, c.lines);
    EXPECT_EQ(read.encoding, c.encoding);
}

const QByteArray kLE("\xFF\xFE", 2);
const QByteArray kBE("\xFE\xFF", 2);

INSTANTIATE_TEST_SUITE_P(
    Files, TextFileAppendJoints,
    ::testing::Values(JointCase{"Empty", TextEncoding::Utf8, "", {"next"}},
                      JointCase{"EndsInALineEnd", TextEncoding::Utf8, "a\n", {"a", "next"}},
                      JointCase{"EndsWithoutALineEnd", TextEncoding::Utf8, "a", {"a", "next"}},
                      JointCase{"OnlyAMark", TextEncoding::Utf8WithMark, "\xEF\xBB\xBF", {"next"}},
                      JointCase{"EmptyUtf16", TextEncoding::Utf16LE, "", {"next"}},
                      JointCase{"Utf16EndsInALineEnd",
                                TextEncoding::Utf16LE,
                                kLE + utf16("a\r\n", true),
                                {"a", "next"}},
                      JointCase{"Utf16EndsWithoutALineEnd",
                                TextEncoding::Utf16BE,
                                kBE + utf16("a", false),
                                {"a", "next"}},
                      // Another program appended one byte: the padding completes its unit.
                      JointCase{"Utf16AndAnOddByte",
                                TextEncoding::Utf16LE,
                                kLE + utf16("a\r\n", true) + "X",
                                {"a", "X", "next"}},
                      JointCase{"Utf16AndAnOddByteThatCompletesALineEnd",
                                TextEncoding::Utf16LE,
                                kLE + utf16("a\r\n", true) + "\n",
                                {"a", "", "next"}},
                      JointCase{"BigEndianUtf16AndAnOddByte",
                                TextEncoding::Utf16BE,
                                kBE + utf16("a\r\n", false) + "X",
                                {"a", QString(QChar(0x5800)), "next"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
