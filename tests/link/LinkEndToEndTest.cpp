// The main window against the simulated inverter, through the virtual HID bus.
#include "BusServer.h"
#include "app/formMain.h"
#include "platform/Application.h"
#include "platform/HidController.h"
#include "platform/HidVirtualBusBackend.h"
#include "platform/Timer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testsupport::waitUntil;

using testsupport::hex;
// Four uppercase hex digits with leading zeros, for example 0x665 gives "0665".
QString hex4(int value) {
    return QStringLiteral("%1").arg(value, 4, 16, QChar(u'0')).toUpper();
}

// The main window with the parser's entry watched and no online probe.
class LinkMain : public TfrmMain {
public:
    // Each command and raw reply handed to the parser is recorded here instead of being parsed.
    std::vector<std::pair<QString, QString>> handed;
    void ProcessReturnString(QString CommandStr, QString ReturnStr) override {
        handed.emplace_back(CommandStr, ReturnStr);
    }
    bool CheckOnline() override { return false; }
};

// The fixture starts a bus server on a temporary socket and points the program's documents folder
// and HID socket at temporary places through the environment. Each test then builds its own main
// window.
class LinkEndToEnd : public ::testing::Test {
protected:
    QTemporaryDir docs;
    QTemporaryDir sockets;
    // Built from sockets' path, so sockets must be declared before it.
    QString socketPath = sockets.path() + QStringLiteral("/bus");
    invsim::BusServer sim;
    // The environment overrides are optional so they can be set in SetUp, after the bus server is
    // listening; their own destruction ends the overrides after the test.
    std::optional<testsupport::ScopedEnv> docsEnv;
    std::optional<testsupport::ScopedEnv> socketEnv;
    std::unique_ptr<LinkMain> main;

    void SetUp() override {
        platform::resetTerminatedForTests();
        // The time-out is 40 waits of 5 ms.
        TThrdCommand::SetWaitForTests({40, 5ms}); // a 200 ms time-out keeps the tests short
        ASSERT_TRUE(sim.listen(socketPath));
        docsEnv.emplace("SOLMIRA_DOCUMENTS", docs.path().toUtf8());
        socketEnv.emplace("SOLMIRA_HID_SOCKET", socketPath.toUtf8());
    }
    void TearDown() override {
        // The window is destroyed and the global frmMain cleared first, before the wait is set
        // back to 200 waits of 10 ms and the terminated flag is reset for the next test.
        main.reset();
        frmMain = nullptr;
        TThrdCommand::SetWaitForTests({200, 10ms});
        platform::resetTerminatedForTests();
    }

    // Starts the program with the inverter plugged in and waits until it holds it.
    void startWithInverter() {
        // A default SimDevice is the inverter with id "A", the id the tests below look up.
        sim.plug(invsim::SimDevice{});
        startProgram();
        ASSERT_TRUE(waitUntil([&] { return main->InverterConnected; }));
    }
    void startProgram() {
        main = std::make_unique<LinkMain>();
        frmMain = main.get();
        // FormCreate opens the log and the HID controller, which picks up the bus socket from the
        // environment set in SetUp.
        main->FormCreate();
        // The start-up chain would switch polling on; these tests send by hand.
        main->tmrStartup->setEnabled(false);
    }
    // A non-inverter device with id "K", its own IDs and an empty serial, used to cause device
    // changes and to test the listing.
    static invsim::SimDevice keyboard() {
        invsim::SimDevice d;
        d.id = QStringLiteral("K");
        d.vid = 0x046D;
        d.pid = 0xC31C;
        d.vendor = QStringLiteral("Logi");
        d.product = QStringLiteral("Keyboard");
        d.serial.clear();
        d.inverter = false;
        return d;
    }
    // The log's texts without their time stamps.
    QStringList entries() const {
        QStringList texts;
        for (const QString& line : main->LogFile->lines())
            texts << (line.size() >= 26 && line.mid(23, 3) == QLatin1String(" - ") ? line.mid(26)
                                                                                   : line);
        return texts;
    }
    // Waits for the next "OnDeviceChange - Exit" after `from` entries.
    bool waitForChange(qsizetype from) {
        return waitUntil(
            [&] { return entries().mid(from).contains(QStringLiteral("OnDeviceChange - Exit")); });
    }
    bool sending() const {
        // SendingRequest is read while holding a ReadHold on MRCommand, the lock the exchange
        // changes the flag under.
        platform::ReadHold hold(*main->MRCommand);
        return main->SendingRequest;
    }
    QString lastMemoLine() const { return main->Memo1->document()->lastBlock().text(); }
    // Hex with blanks and uppercase letters, to compare with the byte lists written in the tests.
    QStringList framesOf(const QString& id) {
        QStringList out;
        for (const QByteArray& f : sim.frames(id))
            out << QString::fromLatin1(f.toHex(' ').toUpper());
        return out;
    }
};

TEST_F(LinkEndToEnd, AWholeExchangeSendsTheExactFrameAndHandsOverCommandAndRawReply) {
    startWithInverter();
    // Sent without check bytes, so the frame is "^P006QPIGS\r": five command bytes plus CR make
    // the length 6.
    main->SendCommand(QStringLiteral("QPIGS"), ctPoll, false, false);
    ASSERT_TRUE(waitUntil([&] { return !main->handed.empty(); }));
    EXPECT_EQ(sim.frames(QStringLiteral("A")), std::vector<QByteArray>{QByteArray("^P006QPIGS\r")});
    const QByteArray answer = invsim::answerFor(invsim::sampleReplies(), "QPIGS");
    ASSERT_EQ(answer.size(), 137); // 18 reports of 8 bytes: 7 bytes of fill after the CR
    EXPECT_EQ(main->handed[0].first, QStringLiteral("QPIGS"));
    // The parser gets the reply exactly as read, including the zero fill of the last report.
    EXPECT_EQ(main->handed[0].second, QString::fromLatin1(answer + QByteArray(7, '\0')));
    ASSERT_TRUE(waitUntil([&] { return !sending(); }));
    const QStringList log = entries();
    // The write size is one 9-byte output report, a zero byte and 8 frame bytes, so the 11-byte
    // frame goes out in two reports.
    EXPECT_TRUE(log.contains(QStringLiteral("ToWrite = 9")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("CommThread - WR 00  47 53 0D 00 00 00 00 00  (^P006QPIGS)")));
    EXPECT_TRUE(log.contains(QStringLiteral("CommThread - Returning values")));
    // The memo holds only replies that arrive while no exchange is waiting, so it stays empty
    // after an exchange that worked.
    EXPECT_TRUE(main->Memo1->toPlainText().isEmpty()); // emptied before the parser ran
}

TEST_F(LinkEndToEnd, TheCrcGoesOutHighByteFirstAndUseSecChangesNothing) {
    startWithInverter();
    // The same command goes out once with useSec false and once with it true; both frames must be
    // the same bytes.
    for (const bool useSec : {false, true}) {
        main->SendCommand(QStringLiteral("PI"), ctPoll, useSec, true);
        ASSERT_TRUE(waitUntil(
            [&] { return !sending() && main->handed.size() == std::size_t(useSec) + 1; }));
    }
    EXPECT_EQ(framesOf(QStringLiteral("A")),
              QStringList(2, QStringLiteral("5E 50 30 30 35 50 49 D7 52 0D")));
    EXPECT_EQ(main->handed.back().first, QStringLiteral("PI"));
    // The table knows QPI but not PI, so PI gets the NAK reply.
    EXPECT_TRUE(main->handed.back().second.startsWith(QStringLiteral("(NAKss")));
}

TEST_F(LinkEndToEnd, ACommandIsDroppedWhileOneIsInFlightOrNoInverterIsHeld) {
    // 200 waits of 5 ms give one second, which lasts longer than the second SendCommand and the 50
    // ms pump below.
    TThrdCommand::SetWaitForTests({200, 5ms}); // still in flight when the second one comes
    sim.setHoldAnswers(true);
    startWithInverter();
    main->SendCommand(QStringLiteral("QMOD"), ctPoll, false, false);
    ASSERT_TRUE(waitUntil([&] { return sim.frames(QStringLiteral("A")).size() == 1; }));
    const TThrdCommand* first = main->ThrdCommand.get();
    main->SendCommand(QStringLiteral("QPI"), ctPoll, false, false);
    // A refused command leaves the running command thread in place and sends no frame.
    EXPECT_EQ(main->ThrdCommand.get(), first);
    testsupport::pumpFor(50ms);
    EXPECT_EQ(sim.frames(QStringLiteral("A")).size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return !sending(); })); // the held answer never comes: time-out

    sim.unplug(QStringLiteral("A"));
    ASSERT_TRUE(waitUntil([&] { return !main->InverterConnected; }));
    // With no inverter held, the command is refused before any thread starts, so the old thread
    // object stays.
    main->SendCommand(QStringLiteral("QPI"), ctPoll, false, false);
    EXPECT_FALSE(sending());
    EXPECT_EQ(main->ThrdCommand.get(), first);
}

TEST_F(LinkEndToEnd, ATimeOutEndsTheExchangeWithNothingParsed) {
    // The simulator reads QMOD but never answers it.
    sim.setSilent({"QMOD"});
    startWithInverter();
    main->SendCommand(QStringLiteral("QMOD"), ctPoll, false, false);
    EXPECT_TRUE(sending());
    ASSERT_TRUE(waitUntil([&] { return !sending(); }));
    EXPECT_TRUE(main->handed.empty());
    EXPECT_TRUE(entries().contains(QStringLiteral("CommThread timeout occured - closing tread")));
    // The next command goes out at once.
    main->SendCommand(QStringLiteral("QPI"), ctPoll, false, false);
    // The time-out left nothing behind that blocks the next command.
    ASSERT_TRUE(waitUntil([&] { return main->handed.size() == 1; }));
    EXPECT_EQ(main->handed[0].first, QStringLiteral("QPI"));
}

// A reply held until the exchange has timed out arrives while nothing is waiting; it is shown in
// the memo and never handed to the parser as the next command's reply.
TEST_F(LinkEndToEnd, ALateReplyGoesToTheIdleHandlerNeverToTheNextExchange) {
    sim.setHoldAnswers(true);
    startWithInverter();
    main->SendCommand(QStringLiteral("QPI"), ctPoll, false, false);
    ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !sending(); }));
    sim.setHoldAnswers(false);
    sim.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !main->Memo1->toPlainText().isEmpty(); }));
    EXPECT_EQ(
        lastMemoLine(),
        QStringLiteral("OnDeviceData - RD 00  28 50 49 31 36 9C AF 0D  ((PI16\u009C\u00AF\u240D)"));
    EXPECT_TRUE(main->handed.empty());

    main->SendCommand(QStringLiteral("QID"), ctPoll, false, false);
    ASSERT_TRUE(waitUntil([&] { return !main->handed.empty() && !sending(); }));
    ASSERT_EQ(main->handed.size(), 1u);
    EXPECT_EQ(main->handed[0].first, QStringLiteral("QID"));
    // QID gets its own reply, not the stale QPI one.
    EXPECT_TRUE(main->handed[0].second.startsWith(QStringLiteral("(96131410100029")));
}

TEST_F(LinkEndToEnd, AnUnplugDuringAnExchangeReleasesTheInverterAndTheExchangeStillEnds) {
    sim.setHoldAnswers(true);
    startWithInverter();
    main->SendCommand(QStringLiteral("QPIGS"), ctPoll, false, false);
    ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; }));
    sim.unplug(QStringLiteral("A"));
    ASSERT_TRUE(waitUntil([&] { return !main->InverterConnected; }));
    EXPECT_EQ(main->CurrentDevice, nullptr);
    ASSERT_TRUE(main->ThrdCommand);
    // The command thread still owns the device object, so it can be asked about the device after
    // the controller has let it go.
    EXPECT_FALSE(main->ThrdCommand->Device->IsPluggedIn()); // still a valid object
    const QStringList log = entries();
    EXPECT_TRUE(log.contains(QStringLiteral("OnDeviceChange - CurrentDevice is unplugged")));
    EXPECT_TRUE(log.contains(QStringLiteral("OnDeviceChange - checking in CurrentDevice")));
    // The exchange ends by time-out, since the unplugged device never answers.
    ASSERT_TRUE(waitUntil([&] { return !sending(); }));
    EXPECT_TRUE(main->handed.empty());
}

TEST_F(LinkEndToEnd, OfTwoInvertersTheFirstIsTakenAndTheOtherOnlyAtTheNextNoticeAfterALoss) {
    startWithInverter();
    invsim::SimDevice second;
    second.id = QStringLiteral("B");
    second.serial = QStringLiteral("SIM0002");
    qsizetype mark = entries().size();
    // A second inverter plugged in while A is held causes a notice but does not replace A.
    sim.plug(second);
    ASSERT_TRUE(waitForChange(mark));
    EXPECT_EQ(main->CurrentDevice->key(), QStringLiteral("A"));

    // A value other than 0, so the reset to 0 when an inverter is taken can be seen.
    main->ReqID = 17;
    mark = entries().size();
    sim.unplug(QStringLiteral("A"));
    ASSERT_TRUE(waitForChange(mark));
    EXPECT_FALSE(main->InverterConnected);
    EXPECT_EQ(main->CurrentDevice, nullptr);
    // On the notice of A's loss no inverter is taken, even though B is still plugged in.
    EXPECT_FALSE(entries().mid(mark).contains(
        QStringLiteral("OnDeviceChange - Voltronic inverter found and checked out")));

    mark = entries().size();
    // Any device change brings the next notice, and that notice takes B.
    sim.plug(keyboard()); // any change brings the next notice
    ASSERT_TRUE(waitForChange(mark));
    ASSERT_TRUE(main->InverterConnected);
    EXPECT_EQ(main->CurrentDevice->key(), QStringLiteral("B"));
    EXPECT_EQ(main->ReqID, 0);
}

// The held inverter is listed as CurrentDevice and the other devices are numbered from 2; each
// device prints the same twelve lines.
TEST_F(LinkEndToEnd, TheListingNumbersFromTwoBehindTheHeldDevice) {
    startWithInverter();
    const qsizetype mark = entries().size();
    sim.plug(keyboard());
    ASSERT_TRUE(waitForChange(mark));
    QStringList expected{QStringLiteral("OnDeviceChange - Device Changed"),
                         QStringLiteral("OnDeviceChange - Listing connected HID devices")};
    // A default-built SimDevice has the same fields as the inverter plugged by startWithInverter.
    const invsim::SimDevice a;
    const invsim::SimDevice k = keyboard();
    for (const auto& [prefix, d] : {std::pair{QStringLiteral("CurrentDevice - "), a},
                                    std::pair{QStringLiteral("Device 2 - "), k}}) {
        expected << prefix + QStringLiteral("Vendor name: ") + d.vendor
                 << prefix + QStringLiteral("Product name: ") + d.product
                 << prefix + QStringLiteral("Vendor ID: ") + hex4(d.vid) +
                        QStringLiteral(" Product ID: ") + hex4(d.pid)
                 << prefix + QStringLiteral("Serial: ") + d.serial
                 << prefix + QStringLiteral("DevicePath: ") + d.path
                 << prefix + QStringLiteral("ClassDescr: ") + d.classDescr
                 << prefix + QStringLiteral("ClassGUID: ") + d.classGuid
                 << prefix + QStringLiteral("DeviceDescr: ") + d.deviceDescr
                 << prefix + QStringLiteral("FriendlyName: ") + d.friendlyName
                 << prefix + QStringLiteral("Mfg: ") + d.mfg
                 << prefix + QStringLiteral("Service: ") + d.service;
    }
    expected << QStringLiteral("OnDeviceChange - CurrentDevice is assigned")
             << QStringLiteral("OnDeviceChange - Exit");
    EXPECT_EQ(entries().mid(mark), expected);
    // The keyboard's serial is empty, so its line ends right after the label.
    EXPECT_TRUE(expected.contains(QStringLiteral("Device 2 - Serial: "))); // empty serial
    EXPECT_TRUE(
        expected.contains(QStringLiteral("CurrentDevice - Vendor ID: 0665 Product ID: 5161")));
    // The inverter is still held; the listed device was handed back.
    EXPECT_TRUE(waitUntil([&] { return sim.isOpen(QStringLiteral("A")); }));
    // The pump gives a late close time to reach the simulator before the keyboard is checked.
    testsupport::pumpFor(20ms);
    EXPECT_FALSE(sim.isOpen(QStringLiteral("K")));
}

// With no inverter held, numbering starts at 1; once FullLogging is off, a change that takes an
// inverter logs only its Exit line.
TEST_F(LinkEndToEnd, WithoutAHeldDeviceTheListingStartsAtOneAndWithoutTracingOnlyExitIsLogged) {
    sim.plug(keyboard());
    startProgram();
    ASSERT_TRUE(waitUntil(
        [&] { return entries().contains(QStringLiteral("Device 1 - Product name: Keyboard")); }));
    EXPECT_TRUE(entries().contains(QStringLiteral(
        "OnDeviceChange - Unable to check out Voltronic product - maybe not plugged in")));
    EXPECT_FALSE(main->InverterConnected);

    main->FullLogging = false;
    const qsizetype mark = entries().size();
    sim.plug(invsim::SimDevice{});
    ASSERT_TRUE(waitForChange(mark));
    EXPECT_EQ(entries().mid(mark), QStringList{QStringLiteral("OnDeviceChange - Exit")});
    EXPECT_TRUE(main->InverterConnected);
}

// Bytes sent while no exchange is waiting go to the idle handler, which writes one memo line and
// one log line.
TEST_F(LinkEndToEnd, AnIdleReportAddsOneMemoLineAndTheSameLogLine) {
    startWithInverter();
    sim.sendInput(QStringLiteral("A"), hex("0028410D00"));
    ASSERT_TRUE(waitUntil([&] { return !main->Memo1->toPlainText().isEmpty(); }));
    EXPECT_EQ(main->Memo1->document()->blockCount(), 1);
    // Carriage return and NUL show as their control pictures: the memo keeps one line.
    EXPECT_EQ(lastMemoLine(),
              QStringLiteral("OnDeviceData - RD 00  28 41 0D 00  ((A\u240D\u2400)"));
    // The log turns the carriage return into a blank like every line break.
    EXPECT_TRUE(entries().contains(
        QString::fromLatin1(QByteArray("OnDeviceData - RD 00  28 41 0D 00  ((A \0)", 41))));
}

TEST_F(LinkEndToEnd, AReadErrorIsTracedWithTheSystemsMessage) {
    startWithInverter();
    // 5 is the error number; the log line carries the system's message for it followed by the
    // number.
    sim.sendReadError(QStringLiteral("A"), 5);
    ASSERT_TRUE(waitUntil([&] {
        return entries().contains(
            QStringLiteral("OnDeviceError - Read Error: Input/output error (5)"));
    }));
    // A read error alone does not drop the inverter.
    EXPECT_TRUE(main->InverterConnected);
}

TEST_F(LinkEndToEnd, AnInverterWithSixtyFourByteReportsIsUsable) {
    invsim::SimDevice inverter;
    // Reports of 65 bytes carry a zero byte and 64 data bytes, so the whole frame goes in one
    // report.
    inverter.out = 65;
    inverter.in = 65;
    sim.plug(inverter);
    startProgram();
    ASSERT_TRUE(waitUntil([&] { return main->InverterConnected; }));
    main->SendCommand(QStringLiteral("QPIGS"), ctPoll, false, true);
    ASSERT_TRUE(waitUntil([&] { return !main->handed.empty(); }));
    // With check bytes the length is 8: five command bytes, two check bytes and CR.
    const QByteArray frame = QByteArray("^P008QPIGS") + invsim::checkBytes("QPIGS") + '\r';
    EXPECT_EQ(sim.frames(QStringLiteral("A")), std::vector<QByteArray>{frame});
    const QByteArray answer = invsim::answerFor(invsim::sampleReplies(), "QPIGS");
    // Three reports of 64 bytes: the last one filled up after the carriage return.
    EXPECT_EQ(main->handed[0].second,
              QString::fromLatin1(answer + QByteArray(3 * 64 - answer.size(), '\0')));
    const QStringList log = entries();
    EXPECT_TRUE(log.contains(QStringLiteral("ToWrite = 65")));
    EXPECT_TRUE(log.filter(QStringLiteral("CommThread created an Error")).isEmpty());
}

TEST_F(LinkEndToEnd, ADeviceThatStreamsWithoutEndKeepsOnlyTheNewestFifteenThousandMemoLines) {
    startWithInverter();
    main->FullLogging = false;
    // Each call feeds the idle handler one report holding a five-digit number, for example 42 as
    // "00042".
    const auto stream = [&](int from, int count) {
        for (int n = from; n < from + count; ++n) {
            const QByteArray digits = QByteArray::number(n).rightJustified(5, '0');
            main->DeviceData(*main->CurrentDevice, 0,
                             reinterpret_cast<const quint8*>(digits.constData()),
                             quint16(digits.size()));
        }
    };
    const auto lineOf = [](int n) {
        QString dump;
        QString characters;
        for (const char c : QByteArray::number(n).rightJustified(5, '0')) {
            // Digits are ASCII 0x30 to 0x39, so each one prints as two uppercase hex digits and a
            // blank; the blank after the last one and " (" give the two blanks of the memo format.
            dump += QStringLiteral("%1 ").arg(int(c), 2, 16).toUpper();
            characters += QLatin1Char(c);
        }
        return QStringLiteral("OnDeviceData - RD 00  ") + dump + QStringLiteral(" (") + characters +
               u')';
    };
    stream(0, 15010);
    const QTextDocument* memo = main->Memo1->document();
    EXPECT_EQ(memo->blockCount(), 15000);
    EXPECT_EQ(memo->firstBlock().text(), lineOf(10));
    EXPECT_EQ(memo->lastBlock().text(), lineOf(15009));

    // Emptied before a reply is parsed, it fills and is cut the same way again.
    main->Memo1->clear();
    // 15001 lines from 20000 end at 35000; one over the cap drops 20000.
    stream(20000, 15001);
    EXPECT_EQ(memo->blockCount(), 15000);
    EXPECT_EQ(memo->firstBlock().text(), lineOf(20001));
    EXPECT_EQ(memo->lastBlock().text(), lineOf(35000));
}

// Each change of the device set lists every device present, so the bus reader lets
// events run after each one: a click that comes in while a burst of plugs and unplugs is
// being handled waits for one change, not for the whole burst.
TEST_F(LinkEndToEnd, AClickDuringABurstOfPlugsAndUnplugsIsHandledBeforeItsSecondChange) {
    startWithInverter();
    // This test depends on FullLogging being on, so that each change lists all devices.
    ASSERT_TRUE(main->FullLogging); // every change lists the devices, as it does by default
    QPushButton button;
    button.resize(80, 24);
    button.show();
    int changes = 0;
    std::optional<int> changesAtClick;
    // Records how many changes had been handled when the click arrived.
    QObject::connect(&button, &QPushButton::clicked, &button, [&] { changesAtClick = changes; });
    const auto post = [&](QEvent::Type type) {
        QCoreApplication::postEvent(&button, new QMouseEvent(type, QPointF(10, 10), QPointF(10, 10),
                                                             Qt::LeftButton, Qt::LeftButton, {}));
    };
    main->HidCtl->setOnDeviceChange([&] {
        // The press and release are posted during the first change, so a click that waits for the
        // whole burst would record 40, not 1.
        if (changes++ == 0) { // the user clicks as the burst begins to take effect
            post(QEvent::MouseButtonPress);
            post(QEvent::MouseButtonRelease);
        }
        main->HidCtlDeviceChange();
    });

    // Each device plugged in and out again: every line is a change of its own.
    constexpr int kPairs = 20;
    // Twenty plugs and twenty unplugs are forty changes.
    for (int i = 0; i < kPairs; ++i) {
        invsim::SimDevice device = keyboard();
        device.id = QStringLiteral("K%1").arg(i);
        sim.plug(device);
        sim.unplug(device.id);
    }
    ASSERT_TRUE(waitUntil([&] { return changes == 2 * kPairs && changesAtClick; }));
    EXPECT_EQ(*changesAtClick, 1);
    // Only the inverter remains after the burst, and it is still the held device.
    EXPECT_EQ(main->HidCtl->devices().size(), 1u);
    EXPECT_EQ(main->CurrentDevice->key(), QStringLiteral("A"));
}

TEST_F(LinkEndToEnd, ClosingTheMainWindowDuringAnExchangeWaitsForItAndEndsCleanly) {
    // 200 waits of 5 ms make one second, so the exchange is still running when the window is
    // destroyed.
    TThrdCommand::SetWaitForTests({200, 5ms}); // still in flight when the window goes
    sim.setHoldAnswers(true);
    startWithInverter();
    const QString logPath = main->LogFile->filePath();
    main->SendCommand(QStringLiteral("QPIGS"), ctPoll, false, false);
    ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; }));
    ASSERT_TRUE(sending());
    // Destroying the window waits for the exchange to time out before the shutdown line is
    // written, so the time-out is the next-to-last log line.
    main.reset();
    frmMain = nullptr;
    const QStringList lines = testsupport::readLines(logPath);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.back().endsWith(QStringLiteral(" - Solmira is shutting down.")));
    EXPECT_TRUE(lines[lines.size() - 2].endsWith(
        QStringLiteral(" - CommThread timeout occured - closing tread")));
    // The held answer is sent after the window is gone, and the pump lets it be delivered with no
    // receiver.
    sim.releaseHeld(); // nobody is listening any more
    testsupport::pumpFor(20ms);
}

} // namespace
