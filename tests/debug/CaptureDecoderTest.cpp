/*
 * Checks how text exported from a USB capture tool is decoded into memo lines and a command-list
 * selection. decodeCaptureLine handles one line: it finds a CLASS_INTERFACE (host) or
 * BULK_OR_INTERRUPT_TRANSFER (device) marker. It then shows the hex bytes with their Latin-1
 * characters in brackets and, for host data, picks the command's row. decodeCapture runs over a
 * whole text, joining host pieces into a command and device pieces into a reply, and adds a
 * summary line pairing them. Expected results are built from Latin-1 strings and a command name,
 * which rowNamed turns into the optional row.
 */
#include "debug/CaptureDecoder.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>

namespace debug {

// Failures show the memo lines with their control characters visible.
void PrintTo(const CaptureDecoding& d, std::ostream* os) {
    *os << "{";
    // Each memo line is printed quoted on its own line, so a missing or extra empty line is
    // visible in a failure.
    for (const QString& line : d.memoLines) {
        *os << "\n  \"";
        for (const QChar c : line) {
            // Anything outside printable ASCII is written as \x with unpadded lowercase hex, so
            // the carriage return shows as \xd.
            if (c.unicode() < 0x20 || c.unicode() > 0x7E)
                *os << "\\x" << QString::number(c.unicode(), 16).toStdString();
            else
                *os << char(c.unicode());
        }
        *os << "\"";
    }
    *os << "\n} selects ";
    // An empty optional means the decoder leaves the list's selection alone; this is distinct from
    // -1, which selects nothing.
    if (d.selectedRow)
        *os << *d.selectedRow;
    else
        *os << "(untouched)";
}

} // namespace debug

namespace {

using debug::CaptureDecoding;

// Expected selections: the list keeps its selection, selects nothing, or selects the row
// of a name.
constexpr const char* kUntouched = nullptr;
constexpr const char* kNone = "";

std::optional<int> rowNamed(const char* name) {
    // Compares the pointer itself, so only kUntouched (nullptr) gives an empty optional, while
    // kNone is a real string.
    if (name == kUntouched)
        return std::nullopt;
    // An empty name stands for selecting nothing, which is row -1.
    if (*name == '\0')
        return -1;
    const int row = debug::commandRow(debug::inverterCommands(), QString::fromLatin1(name));
    // A name missing from the reference fails here, so a mistyped expectation cannot pass by
    // quietly matching -1.
    EXPECT_GE(row, 0) << name;
    return row;
}

// Captured bytes are Latin-1, so expectations are too.
QStringList latin1Lines(std::initializer_list<const char*> lines) {
    QStringList out;
    for (const char* line : lines)
        out << QString::fromLatin1(line);
    return out;
}

CaptureDecoding expected(std::initializer_list<const char*> memo, const char* selects) {
    // Builds an expected decoding from the memo lines and the selection that rowNamed derives from
    // the name.
    return {latin1Lines(memo), rowNamed(selects)};
}

// Lines as a capture tool exports them: sequence, direction, status, time, function,
// data, and for device lines the status and text columns.
QString host(const char* data) {
    // A host line closes its data column with a tab and then CRLF. Device lines get their status
    // and text columns from the caller, so only CRLF is appended to them.
    return QStringLiteral("17\tout down\tn/a\t74.674\tCLASS_INTERFACE\t") +
           QString::fromLatin1(data) + QStringLiteral("\t\r\n");
}

QString device(const char* data) {
    return QStringLiteral("18\tin up\tn/a\t74.682\tBULK_OR_INTERRUPT_TRANSFER\t") +
           QString::fromLatin1(data) + QStringLiteral("\r\n");
}

TEST(CaptureLine, DefaultTextSelectsQpiInBothLists) {
    const auto commands = debug::inverterCommands();
    const QString line = debug::defaultCaptureLine();
    EXPECT_EQ(line.size(), 65);

    // The same command list serves decoding and the read-back below, so the returned row indexes
    // both commandNames and commandExplanations.
    const CaptureDecoding result = debug::decodeCaptureLine(line, commands);

    EXPECT_EQ(result.memoLines, QStringList{QStringLiteral("51 50 49 0d [QPI\r]")});
    ASSERT_TRUE(result.selectedRow.has_value());
    ASSERT_GE(*result.selectedRow, 0);
    const auto row = *result.selectedRow;
    EXPECT_EQ(debug::commandNames(commands).at(row), QStringLiteral("QPI"));
    EXPECT_EQ(debug::commandExplanations(commands).at(row),
              QStringLiteral("QPI - Device Protocol ID Inquiry"));
}

struct LineCase {
    const char* name;
    const char* line;
    const char* memo;
    const char* selects;
};

class CaptureLineTable : public ::testing::TestWithParam<LineCase> {};

// Each row yields exactly one memo line, so memo is wrapped in a one-element list before
// comparing.
TEST_P(CaptureLineTable, AddsOneMemoLine) {
    const LineCase& c = GetParam();
    EXPECT_EQ(debug::decodeCaptureLine(QString::fromLatin1(c.line), debug::inverterCommands()),
              expected({c.memo}, c.selects));
}

// A line without either marker still yields the memo " []" and leaves the selection untouched.
// Host data picks a row from the text up to its 0d, ignoring case. If no 0d falls within the 50
// characters after the marker, only the first character "5" is kept, its odd-length hex reads as
// "?", and nothing is selected. Device data runs through 0d, or up to a 0x or 0X status column.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptureLineTable,
    ::testing::Values(
        LineCase{"NoMarker", "1\tout\tn/a\t0.1\tCONTROL_TRANSFER\t51 50 49 0d\t", " []",
                 kUntouched},
        LineCase{"MarkerIsCaseSensitive", "class_interface\t51 50 49 0d", " []", kUntouched},
        LineCase{"HostWithoutCarriageReturnShowsFirstCharacter",
                 "1\tout\tn/a\t0.1\tCLASS_INTERFACE\t51 50 49\t", "5 [?]", kNone},
        LineCase{"HostStartingWithCarriageReturn", "CLASS_INTERFACE\t0d 00 00 00", "0d [\r]",
                 kNone},
        LineCase{"CommandMatchesRegardlessOfCase", "CLASS_INTERFACE\t71 70 69 67 73 0D 00 00",
                 "71 70 69 67 73 0D [qpigs\r]", "QPIGS"},
        LineCase{"UnknownCommandSelectsNothing", "CLASS_INTERFACE\t51 58 0d 00", "51 58 0d [QX\r]",
                 kNone},
        LineCase{"NonHexPairReadsAsQuestionMark", "CLASS_INTERFACE\tzz 50 0d", "zz 50 0d [?P\r]",
                 kNone},
        // Only 50 characters after the marker count: this 0d ends just inside them, at
        // 49 and 50 (three tabs, then fifteen bytes of three characters)...
        LineCase{"CarriageReturnEndingTheDataWindow",
                 "CLASS_INTERFACE\t\t\t51 50 49 47 53 51 50 49 47 53 51 50 49 47 53 0d",
                 "51 50 49 47 53 51 50 49 47 53 51 50 49 47 53 0d [QPIGSQPIGSQPIGS\r]", kNone},
        // ...and this one starts at the 50th, just too late.
        LineCase{"CarriageReturnPastTheDataWindow",
                 "CLASS_INTERFACE\t51 50 49 47 53 51 50 49 47 53 51 50 49 47 53 51 0d", "5 [?]",
                 kNone},
        LineCase{"DeviceThroughCarriageReturn",
                 "BULK_OR_INTERRUPT_TRANSFER\t30 31 0d 00 00 00 00 00\t0x00000000",
                 "30 31 0d [01\r]", kUntouched},
        LineCase{"DeviceUpToStatusColumn",
                 "BULK_OR_INTERRUPT_TRANSFER\t28 32 33 35 2e 36 20 31\t0X00000000",
                 "28 32 33 35 2e 36 20 31 [(235.6 1]", kUntouched},
        LineCase{"DeviceWithNeitherShowsNothing",
                 "BULK_OR_INTERRUPT_TRANSFER\t28 32 33 35 2e 36 20 31\t", " []", kUntouched},
        // Both markers: the host part still picks the command, the device part is shown.
        LineCase{"BothMarkers", "CLASS_INTERFACE\t51 50 49 0d BULK_OR_INTERRUPT_TRANSFER\t30 0d",
                 "30 0d [0\r]", "QPI"}),
    [](const auto& info) { return std::string(info.param.name); });

// A whole capture text and the decoding expected from it.
struct CaptureCase {
    const char* name;
    QString text;
    CaptureDecoding expected;
};

class CaptureTable : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(CaptureTable, DecodesTheWholeText) {
    EXPECT_EQ(debug::decodeCapture(GetParam().text, debug::inverterCommands()),
              GetParam().expected);
}

// After a reply's 0d the decoder adds "[command] - explanation = [reply]" and two empty lines.
// Host pieces join until 0d, so 51 50 49 47 followed by 53 0d gives QPIGS. A reply before any
// command gets an empty label, and an unknown command gets a label without an explanation. A host
// line drops a partial reply, and a device line starting with 28 "(" begins a new one. A host
// report without 0d keeps 30 characters, ten bytes: of 51 50 49 47 53 51 50 49 47 53 51 50, the
// last 51 50 fall away before 0d is added.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptureTable,
    ::testing::Values(
        CaptureCase{"QpigsOverTwoHostReportsThenItsReply",
                    host("51 50 49 47") + host("53 0d 00 00") +
                        device("28 32 33 35 2e 36 20 31\t0x00000000\t(235.6 1") +
                        device("30 31 0d 00 00 00 00 00\t0x00000000\t01."),
                    expected({"51 50 49 47 53 0d [QPIGS\r] - QPIGS - Device general status "
                              "parameters inquiry",
                              "28 32 33 35 2e 36 20 31 [(235.6 1]", "30 31 0d [01\r]",
                              "[QPIGS\r] - QPIGS - Device general status parameters inquiry = "
                              "[(235.6 101\r]",
                              "", ""},
                             "QPIGS")},
        CaptureCase{"DeviceLineBeforeAnyHostLine", device("28 41 43 4b 39 0d 00 00"),
                    expected({"28 41 43 4b 39 0d [(ACK9\r]", " = [(ACK9\r]", "", ""}, kUntouched)},
        CaptureCase{"SingleHostReport", host("51 50 49 0d d4 fd 16 00"),
                    expected({"51 50 49 0d [QPI\r] - QPI - Device Protocol ID Inquiry"}, "QPI")},
        CaptureCase{
            "UnknownCommandLabelsItsReplyWithoutDescription",
            host("51 58 0d 00") + device("28 4e 41 4b 0d 00\t0x00000000\t(NAK."),
            expected({"51 58 0d [QX\r]", "28 4e 41 4b 0d [(NAK\r]", "[QX\r] = [(NAK\r]", "", ""},
                     kNone)},
        // The further line holds no 0d of its own: the one already gathered shows the
        // reply again.
        CaptureCase{"FurtherDeviceLineShowsTheReplyAgainExtended",
                    host("51 54 0d") + device("28 31 0d\t0x00000000\t(1.") +
                        device("32 33\t0x00000000\t23"),
                    expected({"51 54 0d [QT\r] - QT - System Time Enquiry", "28 31 0d [(1\r]",
                              "[QT\r] - QT - System Time Enquiry = [(1\r]", "", "", "32 33 [23]",
                              "[QT\r] - QT - System Time Enquiry = [(1\r23]", "", ""},
                             "QT")},
        CaptureCase{"OpeningParenthesisStartsANewReply",
                    device("28 31 0d\t0x00000000\t(1.") + device("28 32 0d\t0x00000000\t(2."),
                    expected({"28 31 0d [(1\r]", " = [(1\r]", "", "", "28 32 0d [(2\r]",
                              " = [(2\r]", "", ""},
                             kUntouched)},
        CaptureCase{"HostLineDropsAPartialReply",
                    device("28 31 32\t0x00000000\t(12") + host("51 54 0d") + device("33 0d"),
                    expected({"28 31 32 [(12]", "51 54 0d [QT\r] - QT - System Time Enquiry",
                              "33 0d [3\r]", "[QT\r] - QT - System Time Enquiry = [3\r]", "", ""},
                             "QT")},
        // "…30" + "d4…" joins into "30d4": no carriage return until the 0d byte comes.
        CaptureCase{"CarriageReturnIsFoundPerByteNotAcrossPieces",
                    device("28 31 32 33 34 35 36 30\t0x00000000\t(1234560") +
                        device("d4 31 32 33 34 35 36 37\t0x00000000") +
                        device("38 0d 00 00\t0x00000000"),
                    expected({"28 31 32 33 34 35 36 30 [(1234560]",
                              "d4 31 32 33 34 35 36 37 [\xd4"
                              "1234567]",
                              "38 0d [8\r]",
                              " = [(1234560\xd4"
                              "12345678\r]",
                              "", ""},
                             kUntouched)},
        CaptureCase{"HostReportWithoutCarriageReturnAddsThirtyCharacters",
                    host("51 50 49 47 53 51 50 49 47 53 51 50") + host("0d 00"),
                    expected({"51 50 49 47 53 51 50 49 47 53 0d [QPIGSQPIGS\r]"}, kNone)},
        CaptureCase{"LastCommandSetsTheSelection",
                    host("51 50 49 0d") + QStringLiteral("\n") + host("51 4d 4f 44 0d"),
                    expected({"51 50 49 0d [QPI\r] - QPI - Device Protocol ID Inquiry",
                              "51 4d 4f 44 0d [QMOD\r] - QMOD - Device Mode inquiry"},
                             "QMOD")},
        CaptureCase{"TextWithoutMarkersGivesNothing", QStringLiteral("just text\r\n\r\nmore"),
                    CaptureDecoding{}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
