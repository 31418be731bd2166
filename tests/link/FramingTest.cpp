/*
 * Checks the link framing: the CRC with its byte adjustment, the ^P and ^S headers with their
 * zero-filled length, and whole frames. It also checks the hex-to-character decoder and the
 * splitting of a frame into fixed-length reports. Expected check values come from bitwiseCrc, a
 * separate bit-at-a-time CRC, and the program's table-driven CRC is compared against it on every
 * one- and two-byte text. SplitFrame lays a built frame into reports, each opened by a zero ID
 * byte, with the frame closed by a carriage return.
 */
#include "link/Framing.h"

#include "app/formMain.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using devlink::AdjustCRC;
using devlink::BuildFrame;
using devlink::GetCRC;
using devlink::HexStrToStr;
using devlink::SplitFrame;

using testsupport::hex;

// CRC-16/XMODEM a bit at a time, then the byte adjustment: written apart from the
// program's table walk a nibble at a time, so that each can check the other.
quint16 bitwiseCrc(const QByteArray& bytes) {
    unsigned crc = 0;
    for (const char byte : bytes) {
        // Each byte enters the high half of the register and is shifted out most significant bit
        // first, with polynomial 0x1021 and a zero start.
        crc ^= unsigned(quint8(byte)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
    }
    const auto adjust = [](unsigned b) {
        // Each result byte equal to "(" (0x28), CR or LF is raised by one.
        return (b == '(' || b == '\r' || b == '\n') ? b + 1 : b;
    };
    // For "F" the register holds 0x2802; the 0x28 high byte becomes 0x29, giving 0x2902.
    return quint16(adjust(crc >> 8) << 8 | adjust(crc & 0xFF));
}

// Spot checks four table entries; entry 1 is the polynomial itself.
TEST(CrcTable, IsTheXmodemByteTable) {
    EXPECT_EQ(devlink::crc_ta[0], 0x0000);
    EXPECT_EQ(devlink::crc_ta[1], 0x1021);
    EXPECT_EQ(devlink::crc_ta[0x80], 0x9188);
    EXPECT_EQ(devlink::crc_ta[255], 0x1EF0);
}

struct CrcCase {
    QString text;
    quint16 expected;
};

class Crc : public ::testing::TestWithParam<CrcCase> {};

TEST_P(Crc, GivesTheCheckValueWithTheByteAdjustment) {
    EXPECT_EQ(GetCRC(GetParam().text), GetParam().expected) << GetParam().text.toStdString();
}

// "123456789" gives 0x31C3, whose bytes need no adjustment.
INSTANTIATE_TEST_SUITE_P(
    CheckValues, Crc,
    ::testing::Values(
        CrcCase{QStringLiteral("QPIGS"), 0xB7A9}, CrcCase{QStringLiteral("QPIRI"), 0xF854},
        CrcCase{QStringLiteral("QMOD"), 0x49C1}, CrcCase{QStringLiteral("PI"), 0xD752},
        CrcCase{QStringLiteral("VFW"), 0x6116}, CrcCase{QStringLiteral("123456789"), 0x31C3},
        // 28 02 and 0D D5 before the adjustment.
        CrcCase{QStringLiteral("F"), 0x2902}, CrcCase{QStringLiteral("0D"), 0x0ED5},
        // Check values with a leading zero digit: 0A 7F before the adjustment.
        CrcCase{QStringLiteral("QEM"), 0x02AE}, CrcCase{QStringLiteral("QCHGS"), 0x00E2},
        CrcCase{QStringLiteral("CHTL"), 0x0B7F}, CrcCase{QString(), 0x0000},
        // Above 0xFF the character's bits 4..11 pick the first table entry.
        CrcCase{QStringLiteral("\u0141"), 0x6BD4}, CrcCase{QStringLiteral("A\u0141"), 0x5529}));

TEST(Crc, AgreesWithABitwiseCrcOnEveryTextOfOneAndTwoBytes) {
    for (unsigned first = 0; first < 256; ++first) {
        // A second value of -1 stands for the one-byte text, so 256 one-byte texts and 65,536
        // two-byte texts are checked.
        for (int second = -1; second < 256; ++second) {
            QByteArray bytes(1, char(first));
            if (second >= 0)
                bytes += char(second);
            // fromLatin1 turns each byte into the code unit of the same value, so both CRCs see
            // the same bytes; ASSERT stops at the first mismatch.
            ASSERT_EQ(GetCRC(QString::fromLatin1(bytes)), bitwiseCrc(bytes))
                << bytes.toHex().data();
        }
    }
}

TEST(CrcAdjustment, RaisesEachByteThatIsAParenthesisCrOrLf) {
    // 0x0A28 shows both bytes adjusted at once, and 0x2929 shows that a byte already raised is
    // left as it is.
    const std::pair<quint16, quint16> cases[] = {
        {0x0328, 0x0329}, {0x4B0D, 0x4B0E}, {0xA90A, 0xA90B}, {0x0A50, 0x0B50},
        {0x0A28, 0x0B29}, {0x2828, 0x2929}, {0x2929, 0x2929}, {0x0000, 0x0000}};
    for (const auto& [before, after] : cases)
        EXPECT_EQ(AdjustCRC(before), after) << std::hex << before;
}

TEST(CrcOnTheHub, TakesAPointerAndALength) {
    const QString text = QStringLiteral("QPIGSxyz");
    // Only the first five characters count, so "xyz" is ignored and the result equals the CRC of
    // QPIGS; a length of 0 gives 0.
    EXPECT_EQ(TfrmMain::GetCRC(text.constData(), 5), 0xB7A9);
    EXPECT_EQ(TfrmMain::GetCRC(text.constData(), 0), 0);
}

TEST(PadInteger, FillsToTheMinimumAndNeverCuts) {
    EXPECT_EQ(devlink::PadInteger(5, 3), QStringLiteral("005"));
    EXPECT_EQ(devlink::PadInteger(0, 3), QStringLiteral("000"));
    EXPECT_EQ(devlink::PadInteger(999, 3), QStringLiteral("999"));
    EXPECT_EQ(devlink::PadInteger(1000, 3), QStringLiteral("1000"));
    // The header's length counts the command, the CRC bytes and the carriage return: QT with no
    // CRC bytes gives 2 + 0 + 1 = 3, and PI with two gives 2 + 2 + 1 = 5.
    EXPECT_EQ(devlink::AddPollHeader(QStringLiteral("QT"), 0), QStringLiteral("^P003QT"));
    EXPECT_EQ(devlink::AddSetHeader(QStringLiteral("PI"), 2), QStringLiteral("^S005PI"));
}

struct FrameCase {
    const char* name;
    QString command;
    TCommandType type;
    bool crc;
    QByteArray expected; // without the closing carriage return
};

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

class Frames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(Frames, AreByteExact) {
    const FrameCase& c = GetParam();
    // Comparing upper-case spaced hex makes a failing frame readable byte by byte.
    EXPECT_EQ(BuildFrame(c.command, c.type, c.crc).toHex(' ').toUpper(),
              c.expected.toHex(' ').toUpper());
}

// Each expected frame is the header, the command and, when crc is set, the two check bytes. The
// header's length includes the carriage return, so PI with CRC gives 2 + 2 + 1 = 005.
const FrameCase kFrames[] = {
    {"QpigsWithoutCrc", QStringLiteral("QPIGS"), ctPoll, false,
     hex("5E50303036515049475300").chopped(1)},
    {"QtWithoutCrc", QStringLiteral("QT"), ctPoll, false, hex("5E503030335154")},
    {"PiWithCrc", QStringLiteral("PI"), ctPoll, true, hex("5E5030303550 49D752")},
    // 0x16 is below the blank and stays in the frame like any byte.
    {"VfwWithCrc", QStringLiteral("VFW"), ctPoll, true, hex("5E50303036564657 6116")},
    {"SettingHeader", QStringLiteral("QPIGS"), ctSet, false,
     hex("5E53303036515049475300").chopped(1)},
    {"AdjustedCrcByte", QStringLiteral("F"), ctPoll, true, hex("5E50303034462902")},
    // Both CRC bytes go out even when the check value has leading zero digits.
    {"CrcBelow0x1000", QStringLiteral("QEM"), ctPoll, true, hex("5E5030303651454D 02AE")},
    {"CrcBelow0x100", QStringLiteral("QCHGS"), ctPoll, true, hex("5E503030385143484753 00E2")},
};

INSTANTIATE_TEST_SUITE_P(Table, Frames, ::testing::ValuesIn(kFrames),
                         [](const auto& info) { return std::string(info.param.name); });

// The check values in the table above come from the bitwise CRC, not from the program.
TEST(FrameTable, EndsEachFrameWithCrcInTheBitwiseCrcOfItsCommand) {
    for (const FrameCase& c : kFrames) {
        if (!c.crc)
            continue;
        const QByteArray end = c.expected.right(2);
        // The last two bytes, high byte first, must equal the bitwise CRC of the command alone,
        // with the header left out.
        EXPECT_EQ(quint8(end[0]) << 8 | quint8(end[1]), bitwiseCrc(c.command.toLatin1())) << c.name;
    }
}

TEST(FrameLength, CountsCommandCrcAndCarriageReturnAndGrowsPastThreeDigits) {
    // A length of 998 + 1 = 999 still fits three digits. Both 999 + 1 and 997 + 2 + 1 reach 1000,
    // and the field widens to four digits.
    EXPECT_TRUE(BuildFrame(QString(998, u'A'), ctPoll, false).startsWith("^P999A"));
    EXPECT_TRUE(BuildFrame(QString(999, u'A'), ctPoll, false).startsWith("^P1000A"));
    EXPECT_TRUE(BuildFrame(QString(997, u'A'), ctPoll, true).startsWith("^P1000A"));
    // A character the frame cannot carry goes out as one byte all the same.
    EXPECT_EQ(BuildFrame(QStringLiteral("Q\u0141"), ctPoll, false), QByteArray("^P003Q?"));
}

TEST(HexStrToStr, TurnsPairsIntoByteCharacters) {
    EXPECT_EQ(HexStrToStr(QStringLiteral("D752")), QStringLiteral("\u00D7\u0052"));
    // Hex digits are read in either case, and each pair becomes one character of that code value.
    EXPECT_EQ(HexStrToStr(QStringLiteral("0d")), QStringLiteral("\r"));
    EXPECT_EQ(HexStrToStr(QStringLiteral("0D")), QStringLiteral("\r"));
    EXPECT_EQ(HexStrToStr(QString()), QString());
    EXPECT_EQ(TfrmMain::HexStrToStr(QStringLiteral("2841")), QStringLiteral("(A"));
}

TEST(HexStrToStr, OddLengthGivesAQuestionMarkAndABadPairGivesOneInItsPlace) {
    // An odd length anywhere turns the whole result into a single "?". A pair that is not hex
    // becomes "?" in its own place, and a blank is not a digit, so " 4 1" gives two question
    // marks.
    EXPECT_EQ(HexStrToStr(QStringLiteral("ABC")), QStringLiteral("?"));
    EXPECT_EQ(HexStrToStr(QStringLiteral("A")), QStringLiteral("?"));
    EXPECT_EQ(HexStrToStr(QStringLiteral("zz41")), QStringLiteral("?A"));
    EXPECT_EQ(HexStrToStr(QStringLiteral("414G42")), QStringLiteral("A?B"));
    EXPECT_EQ(HexStrToStr(QStringLiteral(" 4 1")), QStringLiteral("??"));
}

struct SplitCase {
    const char* name;
    QByteArray frame;
    int reportLength;
    std::vector<QByteArray> expected;
};

class Splitting : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Splitting, LaysTheFrameIntoReports) {
    const SplitCase& c = GetParam();
    const auto reports = SplitFrame(c.frame, c.reportLength);
    ASSERT_EQ(reports.size(), c.expected.size());
    for (std::size_t i = 0; i < reports.size(); ++i)
        EXPECT_EQ(reports[i].toHex(' '), c.expected[i].toHex(' ')) << "report " << i;
}

// Each report is R bytes: a zero ID, up to R - 1 frame bytes, and after the last frame byte a
// carriage return and zero fill. ^P006QPIGS with R = 9 puts 8 bytes in the first report, and GS,
// 0D and five zeros in the second. Lengths below 2 or above 65 give no reports.
INSTANTIATE_TEST_SUITE_P(
    Examples, Splitting,
    ::testing::Values(
        SplitCase{"QtInOneReport", "^P003QT", 9, {hex("005E503030335154 0D")}},
        SplitCase{
            "QpigsInTwo", "^P006QPIGS", 9, {hex("005E503030365150 49"), hex("0047530D0000000000")}},
        // R - 2 bytes: one report, no fill. R - 1 bytes: the carriage return goes alone.
        SplitCase{"ExactlyRMinusTwo", "1234567", 9, {hex("00") + "1234567" + hex("0D")}},
        SplitCase{
            "ExactlyRMinusOne", "12345678", 9, {hex("00") + "12345678", hex("000D00000000000000")}},
        SplitCase{"ReportLengthTwo", "^P", 2, {hex("005E"), hex("0050"), hex("000D")}},
        SplitCase{"EmptyFrame", "", 4, {hex("000D0000")}},
        SplitCase{"LengthOutsideTheRange", "^P003QT", 1, {}},
        // A device with 64-byte reports: 65 bytes with the report ID.
        SplitCase{"SixtyFourByteReports",
                  "^P003QT",
                  65,
                  {hex("005E5030303351540D") + QByteArray(56, '\0')}},
        SplitCase{"LengthAboveSixtyFive", "^P003QT", 66, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Splitting, EveryLengthFromTwoToSixtyFiveCarriesTheWholeFrame) {
    // The frame is 17 bytes: ^P013, ten command characters and two CRC bytes.
    const QByteArray frame = BuildFrame(QStringLiteral("QPIGS2QMOD"), ctPoll, true);
    for (int length = 2; length <= 65; ++length) {
        const auto reports = SplitFrame(frame, length);
        QByteArray carried;
        for (const QByteArray& report : reports) {
            ASSERT_EQ(report.size(), length);
            ASSERT_EQ(report[0], '\0');
            carried += report.mid(1);
        }
        // The first carriage return ends the frame, because the command holds none and the
        // adjustment raises any 0x0D CRC byte.
        const qsizetype cr = carried.indexOf('\r');
        EXPECT_EQ(carried.left(cr), frame) << length;
        EXPECT_EQ(carried.mid(cr + 1).count('\0'), carried.size() - cr - 1) << length;
        // With R = 9 each report carries 8 bytes, so 17 frame bytes plus the carriage return need
        // 17 / 8 + 1 = 3 reports.
        EXPECT_EQ(reports.size(), std::size_t(frame.size() / (length - 1) + 1)) << length;
    }
}

struct HexCase {
    const char* name;
    const char* hex;
    QString text;
};

class HexStrToStrTable : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexStrToStrTable, OneCharacterPerByte) {
    EXPECT_EQ(devlink::HexStrToStr(QString::fromLatin1(GetParam().hex)), GetParam().text);
}

// "zz41g151" gives ?, A, ? and Q, since each bad pair keeps its place; a single leftover digit, as
// in "51504", reduces everything to "?".
INSTANTIATE_TEST_SUITE_P(
    Table, HexStrToStrTable,
    ::testing::Values(HexCase{"Empty", "", QString()},
                      HexCase{"CrcBytes", "D752", QString::fromLatin1("\xD7\x52")},
                      HexCase{"LowerCase", "0d", QStringLiteral("\r")},
                      HexCase{"UpperCase", "0D", QStringLiteral("\r")},
                      HexCase{"Nul", "00", QString(QChar(0))},
                      HexCase{"OddLength", "ABC", QStringLiteral("?")},
                      HexCase{"OddLengthAfterValidPairs", "51504", QStringLiteral("?")},
                      HexCase{"NonHexPairKeepsItsPlace", "zz41g151", QStringLiteral("?A?Q")},
                      HexCase{"BlankIsNotADigit", "5 50", QStringLiteral("?P")}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
