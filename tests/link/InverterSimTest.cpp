// The simulated inverter's own framing, its agreement with the program's, its reply
// table and the simulator program's options for it.
#include "InverterModel.h"
#include "link/Framing.h"
#include "platform/HidController.h"
#include "platform/HidVirtualBusBackend.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testsupport::hex;

// The Debug tab's samples carry these check bytes after their text.
TEST(SimulatorCheckBytes, MatchTheSampleRepliesOfTheDebugTab) {
    // Each pair is a reply text and the two check bytes the simulator must compute for it,
    // compared as hex so a mismatch prints readably.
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
    // The built-in general status text is 134 bytes, so with its two check bytes it is 136, and
    // the carriage return makes the 137 bytes the reply tests below expect.
    EXPECT_EQ(invsim::sampleReplies().at("QPIGS").size() + 2, 136);
}

// The shorter general status, as captured from an inverter whose 17th field has five dashes.
TEST(SimulatorCheckBytes, TheShorterGeneralStatusIsTheCapturedOne) {
    // Asking for the Short133 form swaps in the 133-byte general status while every other command
    // keeps the default table's reply, as the QPI comparison below shows.
    const QByteArray reply = invsim::sampleReplies(invsim::GeneralStatusForm::Short133).at("QPIGS");
    EXPECT_EQ(reply.size(), 133);
    // Bytes 93 to 98 are the five dashes and the blank that ends that field.
    EXPECT_EQ(reply.mid(93, 6), QByteArray("----- "));
    EXPECT_EQ(invsim::checkBytes(reply).toHex(), hex("595A").toHex());
    EXPECT_EQ(invsim::sampleReplies(invsim::GeneralStatusForm::Short133).at("QPI"),
              invsim::sampleReplies().at("QPI"));
}

// Every command goes out in all four mixes of check bytes and poll or set, so the simulator's
// parser and the program's BuildFrame must agree on header, length and check bytes in each case.
// The 999-character command covers a length field that needs all three digits.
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
                // BuildFrame leaves out the carriage return that ends a frame on the wire, so it
                // is added here before checking.
                const QByteArray frame = devlink::BuildFrame(command, type, crc) + '\r';
                const invsim::FrameCheck check = invsim::checkFrame(frame);
                EXPECT_TRUE(check.ok) << frame.constData() << " " << check.problem.toStdString();
                EXPECT_EQ(check.command, command.toLatin1());
                EXPECT_EQ(check.hasCrc, crc) << command.toStdString();
            }
        }
    }
}

// One refused frame: a name for the test output, the bytes handed to checkFrame and the exact
// problem text it must report.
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

// The length field counts the command, any check bytes and the carriage return: "QT" plus CR is 3,
// so "^P004QT" is refused, while "^P03" has too few digits to read at all.
INSTANTIATE_TEST_SUITE_P(
    Frames, SimulatorRefuses,
    ::testing::Values(BadFrame{"NoCarriageReturn", "^P003QT", "no carriage return"},
                      BadFrame{"WrongHeader", "^Q003QT\r", "header is neither ^P nor ^S"},
                      BadFrame{"ShortLength", "^P03QT\r", "length has fewer than three digits"},
                      BadFrame{"WrongLength", "^P004QT\r", "length does not match the frame"},
                      BadFrame{"WrongCheckBytes", QByteArray("^P005PI") + hex("D753") + '\r',
                               "check bytes do not match"}),
    [](const auto& info) { return std::string(info.param.name); });

// A reply is the text, its check bytes and a carriage return; inputReports cuts it into reports of
// the given size, each beginning with a zero byte.
TEST(SimulatorReplies, AreTextCheckBytesAndCrCutIntoZeroFilledReports) {
    const QByteArray reply = invsim::answerFor(invsim::sampleReplies(), "QPIGS");
    // The 134 text bytes plus two check bytes plus CR.
    ASSERT_EQ(reply.size(), 137);
    const auto reports = invsim::inputReports(reply, 9);
    // Nine-byte reports carry 8 reply bytes each: 137 bytes take 17 full reports and 1 byte in an
    // 18th.
    ASSERT_EQ(reports.size(), 18u);
    for (const QByteArray& report : reports) {
        EXPECT_EQ(report.size(), 9);
        EXPECT_EQ(report[0], '\0');
    }
    // The last report holds only the carriage return, after the leading zero, and is filled out
    // with 7 zeros.
    EXPECT_EQ(reports.back(), QByteArray(1, '\0') + reply.right(1) + QByteArray(7, '\0'));
    // A command the table lacks gets the NAK text with two zero check bytes.
    EXPECT_EQ(invsim::answerFor(invsim::sampleReplies(), "NOPE"),
              QByteArray("(NAKss") + hex("0000") + '\r');
}

// Each fed report loses its leading zero byte; bytes pile up until a carriage return, which
// completes a frame, and the zeros after it are dropped.
TEST(SimulatorAssembler, JoinsReportsUpToTheCarriageReturnAndDropsTheFill) {
    invsim::FrameAssembler assembler;
    // The first report ends without a carriage return, so no frame comes out yet.
    EXPECT_TRUE(assembler.feed(hex("005E503030365150 49")).empty());
    const auto frames = assembler.feed(hex("0047530D0000000000"));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], QByteArray("^P006QPIGS\r"));
    // A frame that never ends is dropped, not kept growing.
    bool overflowed = false;
    // The loop stops at the first overflow, so the test only needs the limit to lie below 600
    // reports of 'A's.
    for (int i = 0; i < 600 && !overflowed; ++i)
        assembler.feed(QByteArray(9, 'A'), &overflowed);
    EXPECT_TRUE(overflowed);
}

TEST(SimulatorReplyFile, ReadsCommandsRepliesAndEscapesOverTheTableItHolds) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/replies.txt");
    testsupport::writeFile(path, "# comment\n\nQPI=(PI30\nQX=(A\\x0D\\\\B\n");
    invsim::ReplyTable table = invsim::sampleReplies();
    QString error;
    // The file is read over the built-in table, so its lines add QX, replace QPI and leave every
    // other reply as it was.
    ASSERT_TRUE(invsim::loadReplies(path, table, error)) << error.toStdString();
    invsim::ReplyTable expected = invsim::sampleReplies();
    expected["QPI"] = "(PI30";
    expected["QX"] = "(A\r\\B";
    EXPECT_EQ(table, expected);

    // A file with a fault in it changes nothing, not even the lines before the fault.
    const struct {
        QByteArray file;
        QString error;
    } faults[] = {
        {"QPI=(PI18\nno equals sign\n", QStringLiteral("line 2: expected COMMAND=reply")},
        {"QPI=(PI18\nQX=\\xZZ\n", QStringLiteral("line 2: bad \\x escape")},
    };
    for (const auto& fault : faults) {
        testsupport::writeFile(path, fault.file);
        EXPECT_FALSE(invsim::loadReplies(path, table, error));
        EXPECT_EQ(error, fault.error);
        // The table is compared with the result of the earlier good load.
        EXPECT_EQ(table, expected);
    }
}

// What the simulator prints as a replies file reads back to the same table, whatever
// bytes the replies hold.
TEST(SimulatorReplyFile, APrintedTableReadsBackUnchanged) {
    // Replies with NUL, CR, LF, DEL and a high byte, a literal backslash that looks like an
    // escape, trailing blanks, a leading '=' or '#', and an empty reply; each must survive
    // printing and reading back.
    invsim::ReplyTable odd;
    odd["QA"] = QByteArray("(\0\r\n\x7F\xFF", 6);
    odd["QB"] = "(back\\slash \\x41 not an escape";
    odd["QC"] = "(blanks at the end  ";
    odd["QD"] = "=(#equals and hash";
    odd["QE"] = "";
    for (const invsim::ReplyTable& table :
         {invsim::sampleReplies(), invsim::sampleReplies(invsim::GeneralStatusForm::Short133),
          odd}) {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/replies.txt");
        testsupport::writeFile(path, invsim::repliesFileText(table));
        invsim::ReplyTable read;
        QString error;
        ASSERT_TRUE(invsim::loadReplies(path, read, error)) << error.toStdString();
        EXPECT_EQ(read, table);
    }
}

// The simulator program with a replies file: it answers over the virtual HID bus from
// its built-in table with the file's replies added and put over it, and prints that table.
class SimulatorProgram : public ::testing::Test {
protected:
    // The members are set up in declaration order, and repliesPath is built from dir's path, so
    // dir must stay declared first.
    QTemporaryDir dir;
    QString repliesPath = dir.path() + QStringLiteral("/replies.txt");
    invsim::ReplyTable expected = invsim::sampleReplies();

    void SetUp() override {
        // The file adds QMOD, which the built-in table lacks, and replaces the built-in QPI;
        // expected gets the same two changes.
        testsupport::writeFile(repliesPath, "# added\nQMOD=(B\n# over a built-in one\nQPI=(PI30\n");
        expected["QMOD"] = "(B";
        expected["QPI"] = "(PI30";
    }
};

TEST_F(SimulatorProgram, PrintsItsTableWithTheRepliesFileOverIt) {
    QProcess sim;
    // With --print-replies the simulator writes its merged table to standard output in the
    // replies-file format and exits with 0.
    sim.start(QStringLiteral(INVERTER_SIM_EXECUTABLE),
              {QStringLiteral("--replies"), repliesPath, QStringLiteral("--print-replies")});
    ASSERT_TRUE(sim.waitForFinished(30000));
    EXPECT_EQ(sim.exitCode(), 0);
    const QString printed = dir.path() + QStringLiteral("/printed.txt");
    // The output is written to a file so that loadReplies can read it back, and the result is
    // compared with the expected table.
    testsupport::writeFile(printed, sim.readAllStandardOutput());
    invsim::ReplyTable table;
    QString error;
    ASSERT_TRUE(invsim::loadReplies(printed, table, error)) << error.toStdString();
    EXPECT_EQ(table, expected);
}

TEST_F(SimulatorProgram, AnswersOverTheBusWithTheRepliesFileOverItsOwnTable) {
    using namespace std::chrono_literals;
    // The simulator serves its virtual HID bus on this socket, and the controller below connects
    // to the same path.
    const QString socketPath = dir.path() + QStringLiteral("/inverter.sock");
    QProcess sim;
    sim.start(QStringLiteral(INVERTER_SIM_EXECUTABLE),
              {QStringLiteral("--socket"), socketPath, QStringLiteral("--replies"), repliesPath});
    ASSERT_TRUE(sim.waitForStarted());
    platform::HidController controller(
        std::make_unique<platform::HidVirtualBusBackend>(socketPath, 50ms));
    controller.start();
    std::shared_ptr<platform::HidDevice> inverter;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return controller.CheckOutByID(inverter, 0x0665, 0x5161); }, 30s));
    QByteArray received;
    // Input reports arrive in pieces on another path; they are joined here until a carriage return
    // shows up.
    inverter->SetDataEvent([&](platform::HidDevice&, quint8, const quint8* data, quint16 size) {
        received += QByteArray(reinterpret_cast<const char*>(data), size);
    });
    const auto ask = [&](const QString& command) {
        received.clear();
        // The frame, with check bytes, is cut into pieces the size of the device's output report.
        for (const QByteArray& report :
             devlink::SplitFrame(devlink::BuildFrame(command, ctPoll, true),
                                 inverter->Caps().OutputReportByteLength)) {
            int written = 0;
            int error = 0;
            EXPECT_TRUE(inverter->WriteFile(report, written, error));
        }
        EXPECT_TRUE(testsupport::waitUntil([&] { return received.contains('\r'); }, 30s));
        // Only the bytes up to and including the carriage return are returned, so the zero fill of
        // the last report is dropped.
        return received.left(received.indexOf('\r') + 1);
    };
    // QMOD comes from the file, QPI is the file's replacement, and QID is left from the built-in
    // table.
    for (const char* command : {"QMOD", "QPI", "QID"})
        EXPECT_EQ(ask(QLatin1String(command)), invsim::framedReply(expected.at(command)))
            << command;
    // QPIWS is in neither the file nor the table, so the answer is the NAK reply.
    EXPECT_EQ(ask(QStringLiteral("QPIWS")), invsim::framedReply("(NAKss"));
    controller.CheckIn(inverter);
    sim.terminate();
    EXPECT_TRUE(sim.waitForFinished(30000));
}

} // namespace
