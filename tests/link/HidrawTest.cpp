// The path every user with a real inverter takes: the main window's HID controller over
// the hidraw backend (hidapi, the udev monitor, the report descriptor from sysfs), against
// devices that a umockdev testbed puts into sysfs, udev and /dev. Runs under
// umockdev-wrapper.
#include "InverterModel.h"
#include "app/formMain.h"
#include "link/ThrdCommand.h"
#include "platform/Application.h"
#include "platform/HidController.h"
#include "platform/Panel.h"
#include "platform/Timer.h"
#include "support/HidrawTestbed.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testsupport::HidrawNode;
using testsupport::HidrawSpec;
using testsupport::HidrawTestbed;
using testsupport::waitUntil;

using testsupport::hex;

HidrawSpec inverter() {
    return {.node = 0,
            .vendorId = 0x0665,
            .productId = 0x5161,
            .manufacturer = QStringLiteral("Solmira Test Equipment"),
            .product = QStringLiteral("Simulated Inverter"),
            .serial = QStringLiteral("SIM0001"),
            .reportDescriptor = HidrawTestbed::inverterDescriptor()};
}

// Without a serial number, as many are.
HidrawSpec keyboard() {
    return {.node = 1,
            .vendorId = 0x046D,
            .productId = 0xC31C,
            .manufacturer = QStringLiteral("Logi"),
            .product = QStringLiteral("Keyboard"),
            .serial = QString(),
            .reportDescriptor = HidrawTestbed::keyboardDescriptor()};
}

// The inverter's side: each frame written gets the simulator's answer, read back in
// 8-byte reports (the inverter numbers no reports, so hidraw gives no ID byte).
void answerLikeTheInverter(HidrawNode& node) {
    auto frames = std::make_shared<invsim::FrameAssembler>();
    node.setAnswer([frames](const QByteArray& report) {
        std::vector<QByteArray> reports;
        for (const QByteArray& frame : frames->feed(report)) {
            const invsim::FrameCheck check = invsim::checkFrame(frame);
            const QByteArray answer = invsim::answerFor(invsim::sampleReplies(), check.command);
            for (const QByteArray& input : invsim::inputReports(answer, 9))
                reports.push_back(input.mid(1));
        }
        return reports;
    });
}

class HidrawMain : public TfrmMain {
public:
    bool CheckOnline() override { return false; }
};

// One documents folder for all the tests here, emptied before each. It and the HID
// backend's choice are in the environment before the first testbed: from then on umockdev's
// threads read the environment at any moment, and a test may not add a name to it.
QTemporaryDir& documents() {
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/hidraw_tests-XXXXXX"));
    return folder;
}

const testsupport::ProgramEnvironment hidrawEnvironment([] {
    qputenv("SOLMIRA_DOCUMENTS", documents().path().toUtf8());
    // No virtual bus: the system's hidraw devices, which are the testbed's.
    qputenv("SOLMIRA_HID_SOCKET", QByteArray());
});

class Hidraw : public ::testing::Test {
protected:
    HidrawTestbed testbed; // outlives the program
    std::optional<testsupport::ScopedFormatSettings> regional;
    std::unique_ptr<HidrawMain> main;

    void SetUp() override {
        QString why;
        // Without the preload the program would see this machine's devices.
        ASSERT_TRUE(HidrawTestbed::active(why)) << why.toStdString();
        // What the program wrote there in one test is not the next one's.
        const QString docs = documents().path();
        ASSERT_TRUE(QDir(docs).removeRecursively() && QDir().mkpath(docs)) << docs.toStdString();
        platform::resetTerminatedForTests();
        // The program's own wait for a reply: every exchange here is answered, and the
        // testbed's worker thread, which hands each report over, may be slow under load.
        regional.emplace(platform::FormatSettings{u'.', u'/', u':'});
    }
    void TearDown() override {
        main.reset();
        frmMain = nullptr;
        platform::resetTerminatedForTests();
        EXPECT_EQ(testsupport::takeEnvironmentNameChanges(), QStringList());
    }

    void startProgram() {
        main = std::make_unique<HidrawMain>();
        frmMain = main.get();
        main->FormCreate();
        main->tmrStartup->setEnabled(false); // commands are sent by hand
    }
    // The log's texts without their time stamps.
    QStringList entries() const {
        QStringList texts;
        for (const QString& line : main->LogFile->lines())
            texts << line.mid(26);
        return texts;
    }
    bool sending() const {
        platform::ReadHold hold(*main->MRCommand);
        return main->SendingRequest;
    }
    // Sends the general-status inquiry and waits until its reply is on the dashboard.
    bool pollGeneralStatus() {
        main->pnlGridV->clear();
        main->SendCommand(QStringLiteral("QPIGS"), ctPoll, false, false);
        return waitUntil([&] { return !main->pnlGridV->text().isEmpty() && !sending(); });
    }
};

// umockdev sets UMOCKDEV_DIR when it makes a testbed, after it has started the testbed's
// worker thread, and takes it out again when the testbed goes; that thread, GLib's own and
// the program's read the environment at any moment. Testbeds that come one after another,
// as the tests' do, must leave the names in the environment as they are (a name that comes
// or goes moves the array under their getenv()), and the program must see the newest.
TEST(HidrawTestbeds, OneAfterAnotherChangeNoNameInTheEnvironmentAndTheNewestIsSeen) {
    QString why;
    ASSERT_TRUE(HidrawTestbed::active(why)) << why.toStdString();
    for (const HidrawSpec& spec : {inverter(), keyboard()}) {
        HidrawTestbed testbed;
        testbed.plug(spec);
        EXPECT_EQ(QDir(QStringLiteral("/sys/class/hidraw"))
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("hidraw%1").arg(spec.node)});
    }
    EXPECT_EQ(testsupport::takeEnvironmentNameChanges(), QStringList());
}

TEST_F(Hidraw, TheInverterIsCheckedOutAndAForeignDeviceListedAndLeftAlone) {
    HidrawNode inv = testbed.plug(inverter());
    HidrawNode kbd = testbed.plug(keyboard());
    startProgram();
    ASSERT_TRUE(waitUntil([&] { return main->InverterConnected; }));
    const platform::HidDevice& held = *main->CurrentDevice;
    EXPECT_EQ(held.PnPInfo().DevicePath, QStringLiteral("/dev/hidraw0"));
    // From the report descriptor in sysfs: 8 bytes and the report-ID byte each way.
    EXPECT_EQ(held.Caps().OutputReportByteLength, 9);
    EXPECT_EQ(held.Caps().InputReportByteLength, 9);

    const QStringList log = entries();
    for (const char* line :
         {"Device 1 - Vendor name: Solmira Test Equipment",
          "Device 1 - Product name: Simulated Inverter",
          "Device 1 - Vendor ID: 0665 Product ID: 5161", "Device 1 - Serial: SIM0001",
          "Device 1 - DevicePath: /dev/hidraw0", "Device 1 - Service: hid-generic",
          "Device 2 - Vendor name: Logi", "Device 2 - Vendor ID: 046D Product ID: C31C",
          "Device 2 - Serial: ", "Device 2 - DevicePath: /dev/hidraw1",
          "OnDeviceChange - Voltronic inverter found and checked out"})
        EXPECT_TRUE(log.contains(QLatin1String(line))) << line;
    // The keyboard was opened for the listing only, never written, and checked in again.
    EXPECT_EQ(kbd.opens(), 1);
    EXPECT_TRUE(kbd.written().empty());
    const auto& devices = main->HidCtl->devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[1]->PnPInfo().DevicePath, QStringLiteral("/dev/hidraw1"));
    EXPECT_FALSE(devices[1]->IsCheckedOut());
    EXPECT_TRUE(devices[0]->IsCheckedOut());
    EXPECT_EQ(inv.opens(), 2); // for the listing, then for good
    EXPECT_TRUE(log.filter(QStringLiteral("HidCtl - ")).isEmpty()) << log.join(u'\n').toStdString();
}

// Every check-in closes the node: a listing opens every free device at every change, so
// a handle left open would leak one descriptor per device per change.
TEST_F(Hidraw, EveryNodeOpenedForAListingOrForTheInverterIsClosedAgain) {
    HidrawNode inv = testbed.plug(inverter());
    HidrawNode kbd = testbed.plug(keyboard());
    startProgram();
    ASSERT_TRUE(waitUntil([&] { return main->InverterConnected; }));
    EXPECT_EQ(kbd.opens(), 1);
    EXPECT_EQ(kbd.openDescriptors(), 0);
    EXPECT_EQ(inv.opens(), 2);
    EXPECT_EQ(inv.openDescriptors(), 1); // the held inverter's

    HidrawSpec another = keyboard();
    another.node = 2;
    HidrawNode kbd2 = testbed.plug(another);
    ASSERT_TRUE(waitUntil([&] { return main->HidCtl->devices().size() == 3; }));
    testbed.unplug(inv);
    ASSERT_TRUE(waitUntil([&] { return !main->InverterConnected; }));
    // Two more changes, each listing both keyboards; the inverter checked in.
    EXPECT_EQ(kbd.opens(), 3);
    EXPECT_EQ(kbd2.opens(), 2);
    for (const HidrawNode* node : {&inv, &kbd, &kbd2})
        EXPECT_EQ(node->openDescriptors(), 0) << node->devnode().toStdString();
}

// hidapi's reader waits 20 ms at a time; a wait that times out is no report.
TEST_F(Hidraw, AnIdleInverterThatSendsNothingShowsNothing) {
    HidrawNode inv = testbed.plug(inverter());
    startProgram();
    ASSERT_TRUE(waitUntil([&] { return main->InverterConnected; }));
    const int from = inv.idleWaits();
    ASSERT_TRUE(waitUntil([&] { return inv.idleWaits() >= from + 5; }));

    // Reports come in order: once this one is shown, whatever came before it has been.
    inv.queueInput(hex("28410D0000000000"));
    ASSERT_TRUE(waitUntil([&] { return !main->Memo1->toPlainText().isEmpty(); }));
    const QStringList shown = entries().filter(QStringLiteral("OnDeviceData - "));
    ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(
        shown[0].startsWith(QStringLiteral("OnDeviceData - RD 00  28 41 0D 00 00 00 00 00")))
        << shown[0].toStdString();
    EXPECT_EQ(main->Memo1->document()->blockCount(), 1);
}

// At an unplug the kernel hangs the node up before udev says anything: hidapi's wait
// reports the hang-up and its read fails without an error number.
TEST_F(Hidraw, AHungUpNodeStopsTheReaderAsADeviceGoneAndTheRemoveEventReleasesIt) {
    HidrawNode inv = testbed.plug(inverter());
    startProgram();
    ASSERT_TRUE(waitUntil([&] { return main->InverterConnected; }));
    const std::shared_ptr<platform::HidDevice> held = main->CurrentDevice;

    testbed.hangUp(inv);
    const auto readErrors = [&] {
        return entries().filter(QStringLiteral("OnDeviceError - Read Error: "));
    };
    ASSERT_TRUE(waitUntil([&] { return !readErrors().isEmpty(); }));
    EXPECT_EQ(readErrors(),
              QStringList{QStringLiteral("OnDeviceError - Read Error: No such device (13)")});
    EXPECT_TRUE(main->Memo1->toPlainText().isEmpty());
    EXPECT_TRUE(main->InverterConnected); // a read error alone changes nothing

    testbed.unplug(inv);
    ASSERT_TRUE(waitUntil([&] { return !main->InverterConnected; }));
    EXPECT_FALSE(held->IsCheckedOut());
    EXPECT_EQ(inv.openDescriptors(), 0);
}

TEST_F(Hidraw, OneExchangeWritesTheFrameToTheNodeAndParsesTheReplyReadInEightByteReports) {
    HidrawNode inv = testbed.plug(inverter());
    answerLikeTheInverter(inv);
    startProgram();
    ASSERT_TRUE(waitUntil([&] { return main->InverterConnected; }));
    ASSERT_TRUE(pollGeneralStatus());

    EXPECT_EQ(inv.written(),
              (std::vector<QByteArray>{hex("005E503030365150 49"), hex("0047530D0000000000")}));
    EXPECT_EQ(main->pnlGridV->text(), QStringLiteral(" 235.6 "));
    EXPECT_EQ(main->pnlBattV->text(), QStringLiteral(" 57.6 "));
    EXPECT_EQ(main->pnlLoadReading->text(), QStringLiteral("542.0 W"));
    const QStringList log = entries();
    EXPECT_TRUE(log.contains(QStringLiteral("ToWrite = 9")));
    // 137 reply bytes in 18 reports of 8; the reader puts the missing ID byte 00 in front.
    const QStringList read = log.filter(QStringLiteral("CommThread - RD 00  "));
    EXPECT_EQ(read.size(), 18);
    EXPECT_TRUE(read.first().startsWith(QStringLiteral("CommThread - RD 00  28 32 33 35 2E 36")))
        << read.first().toStdString();
}

TEST_F(Hidraw, ARemoveEventReleasesTheInverterAndBlanksTheDisplaysAndAnAddTakesItBack) {
    HidrawNode inv = testbed.plug(inverter());
    answerLikeTheInverter(inv);
    startProgram();
    ASSERT_TRUE(waitUntil([&] { return main->InverterConnected; }));
    ASSERT_TRUE(pollGeneralStatus());
    main->ReqID = 17;
    const std::shared_ptr<platform::HidDevice> held = main->CurrentDevice;

    testbed.unplug(inv);
    ASSERT_TRUE(waitUntil([&] { return !main->InverterConnected; }));
    EXPECT_EQ(main->CurrentDevice, nullptr);
    EXPECT_TRUE(main->pnlGridV->text().isEmpty());
    EXPECT_TRUE(main->pnlBattV->text().isEmpty());
    EXPECT_TRUE(entries().contains(QStringLiteral("OnDeviceChange - checking in CurrentDevice")));
    EXPECT_FALSE(held->IsCheckedOut()); // its reader stopped and its node closed

    HidrawSpec again = inverter();
    again.node = 2; // the kernel's next free number, as when another device took the old one
    HidrawNode back = testbed.plug(again);
    answerLikeTheInverter(back);
    ASSERT_TRUE(waitUntil([&] { return main->InverterConnected; }));
    EXPECT_EQ(main->CurrentDevice->PnPInfo().DevicePath, QStringLiteral("/dev/hidraw2"));
    EXPECT_EQ(main->ReqID, 0);
    ASSERT_TRUE(pollGeneralStatus());
    EXPECT_EQ(back.written().size(), 2u);
}

// Most hidraw nodes on a desktop are root's: the user may open the inverter's (the udev
// rule) and none of the others. Wherever the inverter stands among them, the nodes that
// refuse the listing must not keep it from being taken.
struct ClosedNodesLayout {
    const char* name;
    std::vector<HidrawSpec> nodes;
    QString held; // the inverter's node, empty when none may be opened
};

HidrawSpec closedKeyboard(int node) {
    HidrawSpec spec = keyboard();
    spec.node = node;
    spec.mayOpen = false;
    return spec;
}

HidrawSpec inverterAt(int node, bool mayOpen = true) {
    HidrawSpec spec = inverter();
    spec.node = node;
    spec.mayOpen = mayOpen;
    return spec;
}

void PrintTo(const ClosedNodesLayout& layout, std::ostream* os) {
    *os << layout.name;
}

class HidrawClosedNodes : public Hidraw, public ::testing::WithParamInterface<ClosedNodesLayout> {};

TEST_P(HidrawClosedNodes, EachIsLoggedOnceAndTheInverterTheUserMayOpenIsCheckedOut) {
    const ClosedNodesLayout& layout = GetParam();
    std::vector<HidrawNode> nodes;
    for (const HidrawSpec& spec : layout.nodes)
        nodes.push_back(testbed.plug(spec));
    const testsupport::ScopedNoFileAccessOverride asAUser;
    startProgram();
    ASSERT_TRUE(
        waitUntil([&] { return entries().contains(QStringLiteral("OnDeviceChange - Exit")); }));
    const QStringList log = entries();
    for (const HidrawSpec& spec : layout.nodes) {
        const QStringList refused =
            log.filter(QStringLiteral("HidCtl - Unable to open /dev/hidraw%1: ").arg(spec.node));
        if (spec.mayOpen) {
            EXPECT_TRUE(refused.isEmpty()) << log.join(u'\n').toStdString();
            continue;
        }
        EXPECT_EQ(refused.size(), 1) << log.join(u'\n').toStdString();
        for (const QString& line : refused)
            EXPECT_TRUE(line.contains(QStringLiteral("Permission denied"))) << line.toStdString();
    }
    if (layout.held.isEmpty()) {
        EXPECT_FALSE(main->InverterConnected);
        EXPECT_EQ(main->CurrentDevice, nullptr);
        EXPECT_TRUE(log.contains(QStringLiteral(
            "OnDeviceChange - Unable to check out Voltronic product - maybe not plugged in")));
        return;
    }
    ASSERT_TRUE(main->InverterConnected) << log.join(u'\n').toStdString();
    ASSERT_NE(main->CurrentDevice, nullptr);
    EXPECT_EQ(main->CurrentDevice->PnPInfo().DevicePath, layout.held);
    EXPECT_TRUE(main->CurrentDevice->IsCheckedOut());
    EXPECT_TRUE(
        log.contains(QStringLiteral("OnDeviceChange - Voltronic inverter found and checked out")));
}

// The order of the nodes is the order of the list the controller searches; which of them
// lie before the inverter in memory is the allocator's business, so the inverter stands
// first, last and between.
INSTANTIATE_TEST_SUITE_P(
    Layouts, HidrawClosedNodes,
    ::testing::Values(
        ClosedNodesLayout{"InverterAlone", {inverterAt(0, false)}, QString()},
        ClosedNodesLayout{"InverterFirst",
                          {inverterAt(0), closedKeyboard(1), closedKeyboard(2)},
                          QStringLiteral("/dev/hidraw0")},
        ClosedNodesLayout{"InverterLast",
                          {closedKeyboard(0), closedKeyboard(1), inverterAt(2)},
                          QStringLiteral("/dev/hidraw2")},
        ClosedNodesLayout{"InverterBetween",
                          {closedKeyboard(0), inverterAt(1), closedKeyboard(2)},
                          QStringLiteral("/dev/hidraw1")},
        // A second unit without the udev rule, before or after the one the user may open.
        ClosedNodesLayout{"ClosedInverterFirst",
                          {inverterAt(0, false), inverterAt(1)},
                          QStringLiteral("/dev/hidraw1")},
        ClosedNodesLayout{"ClosedInverterLast",
                          {inverterAt(0), inverterAt(1, false)},
                          QStringLiteral("/dev/hidraw0")}),
    [](const ::testing::TestParamInfo<ClosedNodesLayout>& info) { return info.param.name; });

TEST_F(Hidraw, AReadErrorStopsTheReaderAndTheDeviceIsReleasedAtTheNextChange) {
    HidrawNode inv = testbed.plug(inverter());
    startProgram();
    ASSERT_TRUE(waitUntil([&] { return main->InverterConnected; }));
    const std::shared_ptr<platform::HidDevice> held = main->CurrentDevice;

    inv.failNextRead(EIO); // what a read gives once the device has gone
    ASSERT_TRUE(waitUntil([&] {
        return entries().contains(
            QStringLiteral("OnDeviceError - Read Error: Input/output error (5)"));
    }));
    const int reads = inv.reads();
    inv.queueInput(hex("28410D0000000000")); // a stopped reader never takes it
    testsupport::pumpFor(200ms);
    EXPECT_EQ(inv.reads(), reads);
    EXPECT_TRUE(main->Memo1->toPlainText().isEmpty());
    EXPECT_TRUE(main->InverterConnected); // a read error alone changes nothing

    testbed.unplug(inv);
    ASSERT_TRUE(waitUntil([&] { return !main->InverterConnected; }));
    EXPECT_FALSE(held->IsCheckedOut());
}

} // namespace
