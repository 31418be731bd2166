// The serial port on a pseudo-terminal pair: the port under test opens the terminal's
// device, the test plays the far end on its master side.
#include "platform/SerialPort.h"

#include "platform/Error.h"
#include "support/PseudoTerminal.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

namespace {

using testsupport::waitUntil;

class SerialPortTest : public ::testing::Test {
protected:
    testsupport::PseudoTerminal pty;
    // This is declared after pty, so the path is read from a pseudo-terminal that is already
    // built.
    QString device = pty.path();
    platform::SerialPort port;
    QStringList events;

    // A failed pseudo-terminal pair aborts the test with the errno text. The callbacks log each
    // event so that tests can check their count and order.
    void SetUp() override {
        ASSERT_TRUE(pty.ok()) << std::strerror(errno);
        port.setPort(device);
        port.setOnAfterOpen([this] { events << QStringLiteral("open"); });
        port.setOnAfterClose([this] { events << QStringLiteral("close"); });
    }
    QByteArray receivedAtFarEnd() { return pty.receivedAtFarEnd(); }
    void sendFromFarEnd(const QByteArray& bytes) { ASSERT_TRUE(pty.sendFromFarEnd(bytes)); }
};

// The expected line is 2400 baud, 8 data bits, no parity, one stop bit, no hardware or software
// flow control and raw output. A second Open raises no second event.
TEST_F(SerialPortTest, OpensWithTheFixedLineSettingsAndRaisesItsEvents) {
    EXPECT_FALSE(port.Connected());
    port.Open();
    EXPECT_TRUE(port.Connected());
    EXPECT_EQ(events, QStringList{"open"});
    port.Open(); // already open: nothing happens
    EXPECT_EQ(events, QStringList{"open"});

    termios line{};
    ASSERT_EQ(::tcgetattr(pty.slaveFd(), &line), 0);
    EXPECT_EQ(::cfgetospeed(&line), speed_t(B2400));
    EXPECT_EQ(::cfgetispeed(&line), speed_t(B2400));
    EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u); // bytes go out as written: no CR added to an LF

    port.Close();
    EXPECT_FALSE(port.Connected());
    port.Close(); // already closed: nothing happens
    EXPECT_EQ(events, (QStringList{"open", "close"}));
}

// Only the low byte of each QChar is sent: U+0141 goes out as 0x41, U+0100 as a NUL byte, and an
// empty string sends nothing.
TEST_F(SerialPortTest, WritesExactlyTheLowByteOfEachCharacter) {
    port.Open();
    port.WriteStr(QStringLiteral("qpi\r\n"));
    EXPECT_EQ(receivedAtFarEnd(), QByteArray("\x71\x70\x69\x0D\x0A"));
    port.WriteStr(QStringLiteral("QID"));
    EXPECT_EQ(receivedAtFarEnd(), QByteArray("QID"));
    port.WriteStr(QString());
    EXPECT_EQ(receivedAtFarEnd(), QByteArray());
    port.WriteStr(QString(QChar(0x0141)) + QChar(0x00FF) + QChar(0x0100));
    EXPECT_EQ(receivedAtFarEnd(), QByteArray("\x41\xFF\x00", 3));
}

// The rx callback receives the number of bytes waiting and reads exactly that many. Each byte
// becomes the character of the same code, so 0x9A arrives as U+009A.
TEST_F(SerialPortTest, ReportsArrivingBytesAndReadsThemAway) {
    QStringList read;
    port.setOnRxChar([&](int count) {
        QString text;
        EXPECT_EQ(port.ReadStr(text, count), count);
        read << text;
    });
    port.Open();
    sendFromFarEnd(QByteArray("(NAK\x9A\r", 6));
    ASSERT_TRUE(waitUntil([&] { return read.join(QString()).size() >= 6; }));
    EXPECT_EQ(read.join(QString()), QString::fromLatin1("(NAK\x9A\r", 6)); // one character per byte
    sendFromFarEnd("x");
    ASSERT_TRUE(waitUntil([&] { return read.join(QString()).size() >= 7; }));
    // The second callback carries only the new byte, so the first read drained everything.
    EXPECT_EQ(read.last(), QStringLiteral("x")); // nothing from before was left behind
}

// ReadStr returns how many characters it took, at most the count asked, and leaves the rest for
// the next call.
TEST_F(SerialPortTest, ReadingTakesAtMostTheCountAsked) {
    port.Open();
    sendFromFarEnd("abcdef");
    int waiting = 0;
    port.setOnRxChar([&](int count) { waiting = count; });
    ASSERT_TRUE(waitUntil([&] { return waiting >= 6; }));
    QString text;
    EXPECT_EQ(port.ReadStr(text, 4), 4);
    EXPECT_EQ(text, QStringLiteral("abcd"));
    EXPECT_EQ(port.ReadStr(text, 10), 2);
    EXPECT_EQ(text, QStringLiteral("ef"));
}

// A failed Open throws an Error holding the path and the system's text, raises no event and leaves
// the port closed. Writing to or reading from that port then throws too.
TEST_F(SerialPortTest, FailuresRaiseTheSystemsMessage) {
    port.setPort(QStringLiteral("/dev/solmira-no-such-port"));
    try {
        port.Open();
        FAIL() << "opened a port that does not exist";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("/dev/solmira-no-such-port")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("No such file or directory"))) << e.what();
    }
    EXPECT_FALSE(port.Connected());
    EXPECT_TRUE(events.isEmpty());

    EXPECT_THROW(port.WriteStr(QStringLiteral("QPI")), platform::Error);
    QString text;
    EXPECT_THROW(port.ReadStr(text, 1), platform::Error);
}

// When the far end closes, the port closes itself, raises its close event and reports one
// exception whose message starts with the device path.
TEST_F(SerialPortTest, APortThatGoesAwayIsClosedAndReported) {
    testsupport::ExceptionRecorder reports;
    port.Open();
    pty.closeFarEnd(); // the far end hangs up, as an unplugged adapter would
    ASSERT_TRUE(waitUntil([&] { return !port.Connected(); }));
    // Pumping a little longer shows that no second close or report follows.
    testsupport::pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(events, (QStringList{"open", "close"}));
    ASSERT_EQ(reports.messages.size(), 1);
    EXPECT_TRUE(reports.messages[0].startsWith(device + QStringLiteral(": ")));
}

// "COMn", in any case, picks the nth device with names compared in natural order, so ttyS2 comes
// before ttyS10. A number past the list yields an empty name, while COM0, COM1x and other names
// pass through unchanged.
TEST(SerialPortName, ComNamesCountTheDevicesInNaturalOrder) {
    const QStringList devices{"/dev/ttyUSB0", "/dev/ttyS10", "/dev/ttyS2", "/dev/ttyACM0"};
    struct Case {
        const char* port;
        const char* opens;
    };
    for (const Case& c :
         {Case{"COM1", "/dev/ttyACM0"}, Case{"com2", "/dev/ttyS2"}, Case{"COM3", "/dev/ttyS10"},
          Case{"COM4", "/dev/ttyUSB0"}, Case{"COM5", ""}, Case{"/dev/ttyS10", "/dev/ttyS10"},
          Case{"ttyUSB0", "ttyUSB0"}, Case{"COM0", "COM0"}, Case{"COM1x", "COM1x"}}) {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(platform::resolveSerialPortName(QString::fromLatin1(c.port), devices),
                  QString::fromLatin1(c.opens));
    }
    EXPECT_EQ(platform::resolveSerialPortName(QStringLiteral("COM1"), {}), QString());
}

} // namespace
