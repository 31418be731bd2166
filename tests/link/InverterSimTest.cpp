// The simulated inverter's own framing, and its agreement with the program's.
#include "InverterModel.h"
#include "link/Framing.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testsupport::hex;

// The Debug tab's samples carry these check bytes after their text.
TEST(SimulatorCheckBytes, MatchTheSampleRepliesOfTheDebugTab) {
    const std::pair<QByteArray, QByteArray> samples[] = {
        {"(20160304063144", hex("C6CA")},
        {"^0", hex("1BE3")},
        {"(PI16", hex("9CAF")},
        {"(230.0 50.0 013.0 230.0 013.0 18.0 048.0 1 10 0", hex("8642")},
        {invsim::sampleReplies().at("QPIGS"), hex("E3A2")},
        {"F", hex("2902")}, // raised from 28 02
    };
    for (const auto& [text, check] : samples)
        EXPECT_EQ(invsim::checkBytes(text).toHex(), check.toHex()) << text.constData();
    EXPECT_EQ(invsim::sampleReplies().at("QPIGS").size() + 2, 136);
}

// The shorter general status, as captured from an inverter whose 17th field has five dashes.
TEST(SimulatorCheckBytes, TheShorterGeneralStatusIsTheCapturedOne) {
    const QByteArray reply = invsim::sampleReplies(invsim::GeneralStatusForm::Short133).at("QPIGS");
    EXPECT_EQ(reply.size(), 133);
    EXPECT_EQ(reply.mid(93, 6), QByteArray("----- "));
    EXPECT_EQ(invsim::checkBytes(reply).toHex(), hex("595A").toHex());
    EXPECT_EQ(invsim::sampleReplies(invsim::GeneralStatusForm::Short133).at("QPI"),
              invsim::sampleReplies().at("QPI"));
}

TEST(SimulatorFrames, AcceptsWhatTheProgramSendsForManyCommands) {
    const QStringList commands = {QStringLiteral("QT"),
                                  QStringLiteral("QPIGS"),
                                  QStringLiteral("PI"),
                                  QStringLiteral("VFW"),
                                  QStringLiteral("F"),
                                  QStringLiteral("MUCHGCR"),
                                  QStringLiteral("QEH2016022411209"),
                                  QString(999, u'Q')};
    for (const QString& command : commands) {
        for (const bool crc : {false, true}) {
            for (const TCommandType type : {ctPoll, ctSet}) {
                const QByteArray frame = devlink::BuildFrame(command, type, crc) + '\r';
                const invsim::FrameCheck check = invsim::checkFrame(frame);
                EXPECT_TRUE(check.ok) << frame.constData() << " " << check.problem.toStdString();
                EXPECT_EQ(check.command, command.toLatin1());
                EXPECT_EQ(check.hasCrc, crc) << command.toStdString();
            }
        }
    }
}

struct BadFrame {
    const char* name;
    QByteArray frame;
    const char* problem;
};

class SimulatorRefuses : public ::testing::TestWithParam<BadFrame> {};

TEST_P(SimulatorRefuses, AFaultyFrame) {
    const invsim::FrameCheck check = invsim::checkFrame(GetParam().frame);
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.problem.toStdString(), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SimulatorRefuses,
    ::testing::Values(BadFrame{"NoCarriageReturn", "^P003QT", "no carriage return"},
                      BadFrame{"WrongHeader", "^Q003QT\r", "header is neither ^P nor ^S"},
                      BadFrame{"ShortLength", "^P03QT\r", "length has fewer than three digits"},
                      BadFrame{"WrongLength", "^P004QT\r", "length does not match the frame"},
                      BadFrame{"WrongCheckBytes", QByteArray("^P005PI") + hex("D753") + '\r',
                               "check bytes do not match"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimulatorReplies, AreTextCheckBytesAndCrCutIntoZeroFilledReports) {
    const QByteArray reply = invsim::answerFor(invsim::sampleReplies(), "QPIGS");
    ASSERT_EQ(reply.size(), 137);
    const auto reports = invsim::inputReports(reply, 9);
    ASSERT_EQ(reports.size(), 18u);
    for (const QByteArray& report : reports) {
        EXPECT_EQ(report.size(), 9);
        EXPECT_EQ(report[0], '\0');
    }
    EXPECT_EQ(reports.back(), QByteArray(1, '\0') + reply.right(1) + QByteArray(7, '\0'));
    EXPECT_EQ(invsim::answerFor(invsim::sampleReplies(), "NOPE"),
              QByteArray("(NAKss") + hex("0000") + '\r');
}

TEST(SimulatorAssembler, JoinsReportsUpToTheCarriageReturnAndDropsTheFill) {
    invsim::FrameAssembler assembler;
    EXPECT_TRUE(assembler.feed(hex("005E503030365150 49")).empty());
    const auto frames = assembler.feed(hex("0047530D0000000000"));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], QByteArray("^P006QPIGS\r"));
    // A frame that never ends is dropped, not kept growing.
    bool overflowed = false;
    for (int i = 0; i < 600 && !overflowed; ++i)
        assembler.feed(QByteArray(9, 'A'), &overflowed);
    EXPECT_TRUE(overflowed);
}

TEST(SimulatorReplyFile, ReadsCommandsRepliesAndEscapes) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/replies.txt");
    testsupport::writeFile(path, "# comment\n\nQPI=(PI30\nQX=(A\\x0D\\\\B\n");
    invsim::ReplyTable table;
    QString error;
    ASSERT_TRUE(invsim::loadReplies(path, table, error)) << error.toStdString();
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at("QPI"), QByteArray("(PI30"));
    EXPECT_EQ(table.at("QX"), QByteArray("(A\r\\B"));
    testsupport::writeFile(path, "no equals sign\n");
    EXPECT_FALSE(invsim::loadReplies(path, table, error));
    EXPECT_EQ(error, QStringLiteral("line 1: expected COMMAND=reply"));
}

} // namespace
