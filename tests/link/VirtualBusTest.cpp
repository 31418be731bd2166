// The HID controller over the virtual HID bus, with the simulator's bus server at the
// other end of the socket.
#include "BusServer.h"
#include "platform/HidController.h"
#include "platform/HidVirtualBusBackend.h"
#include "support/TestSupport.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testsupport::waitUntil;

using testsupport::hex;

// The controller reaches the simulator's bus server through a socket in a temporary directory. The
// `events` and `log` lists record what the controller's callbacks report, in order.
class VirtualBusTest : public ::testing::Test {
protected:
    // Must stay declared before `socketPath`, whose initializer reads `dir.path()`.
    QTemporaryDir dir;
    QString socketPath = dir.path() + QStringLiteral("/bus");
    invsim::BusServer server;
    // Declared after `server`, so it is destroyed first and its connection closes while the server
    // still exists.
    std::unique_ptr<platform::HidController> controller;
    QStringList events; // "removal A", "arrival A", "change"
    QStringList log;

    // The callbacks are installed before `start()`, so the very first change is recorded.
    void startController() {
        controller = std::make_unique<platform::HidController>(
            std::make_unique<platform::HidVirtualBusBackend>(socketPath, 50ms));
        controller->setOnDeviceChange([this] { events << QStringLiteral("change"); });
        controller->setOnArrival(
            [this](platform::HidDevice& d) { events << QStringLiteral("arrival ") + d.key(); });
        controller->setOnRemoval(
            [this](platform::HidDevice& d) { events << QStringLiteral("removal ") + d.key(); });
        controller->setOnLog([this](const QString& line) { log << line; });
        controller->start();
    }
    // Devices A and B on the bus, and the controller started and seeing both.
    void startWithTwoDevices() {
        ASSERT_TRUE(server.listen(socketPath));
        plug("A");
        plug("B");
        startController();
        // Waits for B, the later of the two announcements.
        ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("B")); }));
    }
    // A device as the bus announces it: its id and its report lengths.
    void plug(const char* id, int out = 9, int in = 9) {
        invsim::SimDevice device;
        device.id = QLatin1String(id);
        device.out = out;
        device.in = in;
        server.plug(device);
    }
    bool has(const QString& id) const {
        for (const auto& d : controller->devices())
            if (d->key() == id)
                return true;
        return false;
    }
    // Devices passed over stay checked out until the search ends, so each `CheckOut` call yields a
    // different device. The test then checks them back in. The caller tests the result, because no
    // device may match.
    std::shared_ptr<platform::HidDevice> checkOut(const QString& id) {
        std::shared_ptr<platform::HidDevice> device;
        std::vector<std::shared_ptr<platform::HidDevice>> others;
        while (controller->CheckOut(device) && device->key() != id)
            others.push_back(device);
        for (auto& other : others)
            controller->CheckIn(other);
        return device;
    }
};

// The controller starts before anything listens, so its first change reports an empty device set.
// The bus appears only after 120 ms.
TEST_F(VirtualBusTest, KeepsTryingUntilTheBusIsThereAndTakesItsDevicesWithTheirProperties) {
    startController();
    ASSERT_TRUE(waitUntil([&] { return events == QStringList{QStringLiteral("change")}; }));
    testsupport::pumpFor(120ms); // a few retries find nothing
    ASSERT_TRUE(server.listen(socketPath));
    invsim::SimDevice inverter;
    // The serial is cleared so that an empty `SerialNumber()` can be checked.
    inverter.serial.clear();
    inverter.friendlyName = QStringLiteral("Inverter");
    server.plug(inverter);
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("A")); }));
    // An arrival is reported before the change that contains it.
    EXPECT_EQ(events, (QStringList{QStringLiteral("change"), QStringLiteral("arrival A"),
                                   QStringLiteral("change")}));
    const platform::HidDevice& d = *controller->devices().front();
    EXPECT_EQ(d.VendorName(), inverter.vendor);
    EXPECT_EQ(d.ProductName(), inverter.product);
    EXPECT_TRUE(d.SerialNumber().isEmpty());
    // These are the default `SimDevice`'s ids, the same pair `CheckOutByID` looks up in the next
    // test.
    EXPECT_EQ(d.Attributes().VendorID, 0x0665);
    EXPECT_EQ(d.Attributes().ProductID, 0x5161);
    EXPECT_EQ(d.Caps().OutputReportByteLength, 9);
    EXPECT_EQ(d.Caps().InputReportByteLength, 9);
    EXPECT_EQ(d.PnPInfo().DevicePath, inverter.path);
    EXPECT_EQ(d.PnPInfo().ClassGUID, inverter.classGuid);
    EXPECT_EQ(d.PnPInfo().FriendlyName, QStringLiteral("Inverter"));
    EXPECT_EQ(d.PnPInfo().Service, inverter.service);
    EXPECT_TRUE(d.IsPluggedIn());
    EXPECT_FALSE(d.IsCheckedOut());
}

TEST_F(VirtualBusTest, CheckOutOpensWritesGoOutAndInputComesBackInOrderOneAtATime) {
    ASSERT_TRUE(server.listen(socketPath));
    server.plug(invsim::SimDevice{});
    startController();
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("A")); }));
    std::shared_ptr<platform::HidDevice> device;
    ASSERT_TRUE(controller->CheckOutByID(device, 0x0665, 0x5161));
    ASSERT_TRUE(waitUntil([&] { return server.isOpen(QStringLiteral("A")); }));

    std::vector<QByteArray> reports;
    int depth = 0;
    int deepest = 0;
    // The handler runs the event loop inside itself. `deepest` staying at 1 shows that no report
    // was delivered while an earlier one was still being handled.
    device->SetDataEvent([&](platform::HidDevice&, quint8 id, const quint8* data, quint16 size) {
        deepest = std::max(deepest, ++depth);
        reports.push_back(QByteArray(1, char(id)) +
                          QByteArray(reinterpret_cast<const char*>(data), size));
        testsupport::pumpFor(5ms); // a handler that lets messages run sees no report nested
        --depth;
    });
    int written = 0;
    int error = 0;
    ASSERT_TRUE(device->WriteFile(hex("005E5030303351540D"), written, error));
    EXPECT_EQ(written, 9);
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 3; }));
    // The server sees only the frame, without the report ID or the padding.
    EXPECT_EQ(server.frames(QStringLiteral("A")), std::vector<QByteArray>{QByteArray("^P003QT\r")});
    EXPECT_EQ(reports[0], hex("0028323031363033 30"));
    EXPECT_EQ(deepest, 1);

    controller->CheckIn(device);
    ASSERT_TRUE(waitUntil([&] { return !server.isOpen(QStringLiteral("A")); }));
}

TEST_F(VirtualBusTest, ReadErrorsReachTheErrorHandlerAndReportsOfFreeDevicesAreDropped) {
    ASSERT_TRUE(server.listen(socketPath));
    server.plug(invsim::SimDevice{});
    startController();
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("A")); }));
    std::vector<quint32> errors;
    int reports = 0;
    controller->setOnDeviceDataError(
        [&](platform::HidDevice&, quint32 code) { errors.push_back(code); });
    controller->setOnDeviceData(
        [&](platform::HidDevice&, quint8, const quint8*, quint16) { ++reports; });
    // A is not checked out yet, so this report must be dropped, not handed on.
    server.sendInput(QStringLiteral("A"), hex("00414243"));
    testsupport::pumpFor(50ms);
    EXPECT_EQ(reports, 0);
    auto device = checkOut(QStringLiteral("A"));
    ASSERT_TRUE(device);
    ASSERT_TRUE(waitUntil([&] { return server.isOpen(QStringLiteral("A")); }));
    // A read error is followed by a normal report. The report still arrives, and waiting for it
    // also shows that the error was handled first.
    server.sendReadError(QStringLiteral("A"), 5);
    server.sendInput(QStringLiteral("A"), hex("00414243"));
    ASSERT_TRUE(waitUntil([&] { return reports == 1; }));
    EXPECT_EQ(errors, std::vector<quint32>{5});
}

TEST_F(VirtualBusTest, AClosedConnectionUnplugsItsDevicesAndTheBusComesBack) {
    ASSERT_NO_FATAL_FAILURE(startWithTwoDevices());
    auto held = checkOut(QStringLiteral("A"));
    ASSERT_TRUE(held);
    events.clear();

    // Every device on the connection goes: one removal each, in announcement order, then a single
    // change.
    server.dropConnections();
    ASSERT_TRUE(waitUntil([&] { return controller->devices().empty(); }));
    EXPECT_EQ(events, (QStringList{QStringLiteral("removal A"), QStringLiteral("removal B"),
                                   QStringLiteral("change")}));
    // The held device stays a valid object until it is checked in; its writes fail.
    EXPECT_FALSE(held->IsPluggedIn());
    EXPECT_TRUE(held->IsCheckedOut());
    int written = 0;
    int error = 0;
    EXPECT_FALSE(held->WriteFile(hex("000D"), written, error));
    EXPECT_EQ(error, ENODEV);
    controller->CheckIn(held);
    // `CheckIn` also empties the caller's pointer.
    EXPECT_FALSE(held);

    // The controller reconnects on its own, and the server announces both devices again.
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("A")) && has(QStringLiteral("B")); }));
    EXPECT_TRUE(
        log.contains(QStringLiteral("HidCtl - Virtual HID bus disconnected: ") + socketPath));
}

// Changes that come in together are passed on as few changes of the device set as their
// order allows: a removal after arrivals, or an arrival after removals, starts a new one.
TEST_F(VirtualBusTest, ChangesThatComeTogetherAreOneChangeOfOneKindAtATime) {
    struct Case {
        const char* lines;
        QStringList events;
    };
    // Builds a raw bus line with the same framing `plug` produces, so one `sendRaw` puts several
    // changes in a single burst.
    const auto add = [](const char* id) {
        return QByteArray("{\"op\":\"add\",\"id\":\"") + id + "\",\"vid\":1,\"pid\":2}\n";
    };
    const auto remove = [](const char* id) {
        return QByteArray("{\"op\":\"remove\",\"id\":\"") + id + "\"}\n";
    };
    ASSERT_TRUE(server.listen(socketPath));
    server.plug(invsim::SimDevice{});
    startController();
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("A")); }));
    const std::vector<std::pair<QByteArray, QStringList>> cases = {
        {add("B") + add("C") + remove("A"),
         {"arrival B", "arrival C", "change", "removal A", "change"}},
        {remove("B") + remove("C") + add("A"),
         {"removal B", "removal C", "change", "arrival A", "change"}},
        // Unplugged and plugged in again: the loss and the return are two changes.
        {remove("A") + add("A"), {"removal A", "change", "arrival A", "change"}},
        {add("D") + remove("D"), {"arrival D", "change", "removal D", "change"}},
        // A report ends an announcement: the devices before it are a change of their own.
        {add("E") + "{\"op\":\"input\",\"id\":\"E\",\"report\":\"00\"}\n" + add("F"),
         {"arrival E", "change", "arrival F", "change"}},
    };
    for (const auto& [lines, expected] : cases) {
        events.clear();
        server.sendRaw(lines);
        // Waits for at least the expected count, then runs the loop a little longer so that any
        // extra event would show up in the comparison.
        ASSERT_TRUE(waitUntil([&] { return events.size() >= expected.size(); }));
        testsupport::pumpFor(20ms);
        EXPECT_EQ(events, expected) << lines.toStdString();
    }
}

// However many turns of the event loop reading it takes, one announcement is one change:
// every change makes the hub list every device present.
TEST_F(VirtualBusTest, ThreeThousandDevicesAnnouncedAtOnceAreOneChange) {
    ASSERT_TRUE(server.listen(socketPath));
    startController();
    ASSERT_TRUE(waitUntil([&] { return events == QStringList{QStringLiteral("change")}; }));
    // The `static_assert` keeps the announcement more than ten times `kLinesPerTurn` lines long.
    // Reporting a change per turn of reading would therefore show up as several changes.
    constexpr std::size_t kDevices = 3000;
    static_assert(kDevices > 10 * platform::HidVirtualBusBackend::kLinesPerTurn);
    QByteArray announcement;
    for (std::size_t i = 0; i < kDevices; ++i)
        announcement += "{\"op\":\"add\",\"id\":\"D" + QByteArray::number(i) +
                        "\",\"vid\":1,\"pid\":2,\"vendor\":\"Vendor\",\"product\":\"Product\","
                        "\"serial\":\"S\",\"out\":9,\"in\":9,\"pnp\":{\"path\":\"sim/D\"}}\n";
    events.clear();
    server.sendRaw(announcement);
    ASSERT_TRUE(waitUntil([&] { return controller->devices().size() == kDevices; }, 60s));
    EXPECT_EQ(events.count(QStringLiteral("change")), 1);
    // 3000 arrivals and the one change.
    EXPECT_EQ(events.size(), qsizetype(kDevices) + 1);
    EXPECT_EQ(events.back(), QStringLiteral("change"));
    EXPECT_EQ(controller->devices().back()->key(), QStringLiteral("D%1").arg(kDevices - 1));
}

TEST_F(VirtualBusTest, LinesItCannotUseAreIgnoredAndLoggedAndTheBusGoesOn) {
    ASSERT_TRUE(server.listen(socketPath));
    startController();
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 1; }));
    server.sendRaw("garbage\n"
                   "[1,2]\n"
                   "{\"op\":\"add\"}\n"
                   "{\"op\":\"add\",\"id\":\"X\",\"vid\":\"0665\",\"pid\":1}\n"
                   "{\"op\":\"add\",\"id\":\"X\",\"vid\":70000,\"pid\":1}\n"
                   "{\"op\":\"input\",\"id\":\"nobody\",\"report\":\"00\"}\n"
                   "{\"op\":\"explode\",\"id\":\"nobody\"}\n"
                   "\n"
                   "\x01\xff\xfe\n");
    server.plug(invsim::SimDevice{});
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("A")); }));
    // The last line of this batch is valid and removes A. Waiting for A to go therefore means
    // every earlier line, all of them bad, has been read.
    server.sendRaw("{\"op\":\"input\",\"id\":\"A\",\"report\":\"0G\"}\n"
                   "{\"op\":\"input\",\"id\":\"A\",\"report\":\"000\"}\n"
                   "{\"op\":\"input\",\"id\":\"A\",\"report\":\"\"}\n"
                   "{\"op\":\"read-error\",\"id\":\"A\",\"code\":-1}\n"
                   "{\"op\":\"add\",\"id\":\"A\",\"vid\":1,\"pid\":1}\n"
                   "{\"op\":\"remove\",\"id\":\"A\"}\n");
    ASSERT_TRUE(waitUntil([&] { return !has(QStringLiteral("A")); }));
    EXPECT_EQ(controller->devices().size(), 0u);
    const QStringList ignored = log.filter(QStringLiteral("ignored a line"));
    // The total counts the bad lines of both batches. The log is joined into the failure message
    // so a wrong count can be checked line by line.
    EXPECT_EQ(ignored.size(), 13) << log.join(u'\n').toStdString();
    EXPECT_TRUE(ignored.contains(
        QStringLiteral("HidCtl - Virtual HID bus: ignored a line (not a JSON object)")));
    EXPECT_TRUE(ignored.contains(
        QStringLiteral("HidCtl - Virtual HID bus: ignored a line (unknown op \"explode\")")));
    EXPECT_TRUE(ignored.contains(QStringLiteral(
        "HidCtl - Virtual HID bus: ignored a line (device A is already plugged in)")));
}

// hidraw delivers at most 4096 bytes a report, and no device more than its report
// descriptor declares: a peer announcing or sending more is not a HID device.
TEST_F(VirtualBusTest, ReportsLongerThanHidrawOrTheDeviceAllowsAreRefusedAndLogged) {
    struct Announcement {
        const char* id;
        int out;
        int in;
        bool plugged;
    };
    // 4096 is the largest accepted length in either direction. One byte more refuses the whole
    // announcement.
    const std::vector<Announcement> announcements = {
        {"Largest", 4096, 4096, true},
        {"LongOut", 4097, 9, false},
        {"LongIn", 9, 4097, false},
        {"Huge", 9, 32000, false},
    };
    ASSERT_TRUE(server.listen(socketPath));
    server.plug(invsim::SimDevice{});
    startController();
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("A")); }));
    for (const Announcement& a : announcements)
        plug(a.id, a.out, a.in);
    plug("Last"); // every announcement before it has been handled
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("Last")); }));
    for (const Announcement& a : announcements)
        EXPECT_EQ(has(QLatin1String(a.id)), a.plugged) << a.id;
    for (const char* id : {"LongOut", "LongIn", "Huge"})
        EXPECT_TRUE(log.contains(
            QStringLiteral("HidCtl - Virtual HID bus: ignored a line (report length above 4096 "
                           "for %1)")
                .arg(QLatin1String(id))))
            << log.join(u'\n').toStdString();

    // The inverter declares 9-byte input reports (the ID byte and 8 bytes).
    std::vector<QByteArray> reports;
    controller->setOnDeviceData(
        [&](platform::HidDevice&, quint8 id, const quint8* data, quint16 size) {
            reports.push_back(QByteArray(1, char(id)) +
                              QByteArray(reinterpret_cast<const char*>(data), size));
        });
    auto device = checkOut(QStringLiteral("A"));
    ASSERT_TRUE(device);
    ASSERT_TRUE(waitUntil([&] { return server.isOpen(QStringLiteral("A")); }));
    // One byte over A's 9-byte input length. This report and the 32000-byte one below are both
    // refused and logged, which makes the count of two further down.
    server.sendInput(QStringLiteral("A"), hex("00414243444546474849")); // 10 bytes
    server.sendInput(QStringLiteral("A"), QByteArray(32000, 'x'));
    server.sendInput(QStringLiteral("A"), hex("002841434B390D0000")); // 9 bytes
    // Reports are handed on in the order they came, so the first one here is the first
    // that was not ignored.
    ASSERT_TRUE(waitUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, std::vector<QByteArray>{hex("002841434B390D0000")});
    EXPECT_EQ(log.count(QStringLiteral(
                  "HidCtl - Virtual HID bus: ignored a line (input report longer than 9 bytes "
                  "for A)")),
              2);

    // Like every line the bus ignores, only the first ones are logged.
    for (int i = 0; i < 2 * platform::HidVirtualBusBackend::kMaxIgnoredLogged; ++i)
        server.sendInput(QStringLiteral("A"), QByteArray(100, 'x'));
    // A short valid report is accepted. Its arrival marks the point where every bad line before it
    // has been read.
    server.sendInput(QStringLiteral("A"), hex("00414243"));
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 2; }));
    EXPECT_EQ(log.filter(QStringLiteral("ignored a line")).size(),
              platform::HidVirtualBusBackend::kMaxIgnoredLogged);
    EXPECT_EQ(
        log.count(QStringLiteral("HidCtl - Virtual HID bus: further ignored lines are not logged")),
        1);
}

// A device's two report lengths are its own: an input report is held to the input length,
// however long the output reports are.
TEST_F(VirtualBusTest, InputReportsAreHeldToTheInputLengthNotTheOutputLength) {
    struct Lengths {
        const char* id;
        int out;
        int in;
    };
    // Each device has one short length, so holding input to the output length would fail on
    // ShortOut, and holding it to nothing at all would fail on ShortIn.
    const std::vector<Lengths> devices = {{"ShortOut", 3, 9}, {"ShortIn", 9, 3}};
    ASSERT_TRUE(server.listen(socketPath));
    for (const Lengths& l : devices)
        plug(l.id, l.out, l.in);
    startController();
    std::vector<QByteArray> reports;
    controller->setOnDeviceData(
        [&](platform::HidDevice&, quint8 id, const quint8* data, quint16 size) {
            reports.push_back(QByteArray(1, char(id)) +
                              QByteArray(reinterpret_cast<const char*>(data), size));
        });
    ASSERT_TRUE(waitUntil([&] { return controller->devices().size() == devices.size(); }));
    for (const Lengths& l : devices) {
        const QString id = QLatin1String(l.id);
        auto device = checkOut(id);
        ASSERT_TRUE(device) << l.id;
        EXPECT_EQ(device->Caps().OutputReportByteLength, l.out) << l.id;
        EXPECT_EQ(device->Caps().InputReportByteLength, l.in) << l.id;
        ASSERT_TRUE(waitUntil([&] { return server.isOpen(id); })) << l.id;
        reports.clear();
        // Exactly the input length, the ID byte included. For ShortIn, this 3-byte report passes
        // and the 4-byte one sent before it is refused.
        const QByteArray longest = QByteArray(1, '\0') + QByteArray(l.in - 1, 'x');
        server.sendInput(id, longest + 'y');
        server.sendInput(id, longest);
        // In order: the first report handed on is the first that was not ignored.
        ASSERT_TRUE(waitUntil([&] { return !reports.empty(); })) << l.id;
        EXPECT_EQ(reports, std::vector<QByteArray>{longest}) << l.id;
        // Checked in so that the next search does not pass over a device that is still held.
        controller->CheckIn(device);
    }
}

// A holder may keep a device unplugged under it after another is checked in; when the
// controller goes, that device must be cut off too, or its reader and handlers outlive
// the controller they call into.
TEST_F(VirtualBusTest, EndingTheControllerReleasesADeviceUnpluggedWhileHeld) {
    ASSERT_NO_FATAL_FAILURE(startWithTwoDevices());
    std::shared_ptr<platform::HidDevice> a;
    std::shared_ptr<platform::HidDevice> b;
    ASSERT_TRUE(controller->CheckOut(a));
    ASSERT_TRUE(controller->CheckOut(b));
    ASSERT_EQ(a->key(), QStringLiteral("A"));
    ASSERT_EQ(b->key(), QStringLiteral("B"));

    // A disappears from the device list, but the holder's object stays checked out.
    server.unplug(QStringLiteral("A"));
    ASSERT_TRUE(waitUntil([&] { return !has(QStringLiteral("A")); }));
    EXPECT_TRUE(a->IsCheckedOut()); // held: open until checked in
    controller->CheckIn(b);
    EXPECT_TRUE(a->IsCheckedOut());

    // Only the controller's destruction closes A. Checking in B did not.
    controller.reset();
    EXPECT_FALSE(a->IsCheckedOut());
}

TEST_F(VirtualBusTest, AFloodOfBadLinesIsLoggedOnlySoFar) {
    ASSERT_TRUE(server.listen(socketPath));
    startController();
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 1; }));
    QByteArray flood;
    // 200 bad lines, far past the cap. The plug that follows marks the point where all of them
    // have been read.
    for (int i = 0; i < 200; ++i)
        flood += "nonsense\n";
    server.sendRaw(flood);
    server.plug(invsim::SimDevice{});
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("A")); }));
    EXPECT_EQ(log.filter(QStringLiteral("ignored a line")).size(),
              platform::HidVirtualBusBackend::kMaxIgnoredLogged);
    EXPECT_EQ(
        log.count(QStringLiteral("HidCtl - Virtual HID bus: further ignored lines are not logged")),
        1);
}

TEST_F(VirtualBusTest, ALineOverSixtyFourKibCutsTheConnectionAndANewOneIsMade) {
    ASSERT_TRUE(server.listen(socketPath));
    server.plug(invsim::SimDevice{});
    startController();
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("A")); }));
    events.clear();
    // 70 KiB with no newline passes 65536 bytes before any line ends. The connection is cut, A is
    // removed, and the reconnect announces A again.
    server.sendRaw(QByteArray(70 * 1024, 'x'));
    ASSERT_TRUE(waitUntil([&] { return events.contains(QStringLiteral("removal A")); }));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "HidCtl - Virtual HID bus: a line longer than 65536 bytes - connection closed")));
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("A")); }));

    // A complete line just over the limit is refused the same way; one at it is not.
    events.clear();
    // 65536 spaces and a newline sit at the limit and leave the connection up. One more byte, on
    // the next send, cuts it.
    server.sendRaw(QByteArray(64 * 1024, ' ') + '\n');
    testsupport::pumpFor(100ms);
    EXPECT_FALSE(events.contains(QStringLiteral("removal A")));
    server.sendRaw(QByteArray(64 * 1024 + 1, ' ') + '\n');
    ASSERT_TRUE(waitUntil([&] { return events.contains(QStringLiteral("removal A")); }));
}

} // namespace
