// The report lengths the hidraw backend takes from a device's report descriptor in sysfs.
#include "platform/HidReportDescriptor.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using platform::hidReportLayout;

using testsupport::hex;

// A vendor-defined device without report IDs: 8 bytes in, 8 bytes out (the inverter's
// kind of descriptor).
const QByteArray kInverter = hex("06 00 FF 09 01 A1 01" // usage page FF00, usage 1, collection
                                 "15 00 26 FF 00 75 08" // logical 0..255, report size 8
                                 "95 08 09 01 81 02"    // count 8, input
                                 "95 08 09 01 91 02"    // count 8, output
                                 "C0");

// The boot keyboard: 8 bytes in; 5 LED bits and 3 padding bits out.
const QByteArray kKeyboard = hex("05 01 09 06 A1 01 05 07 19 E0 29 E7 15 00 25 01 75 01 95 08 81 02"
                                 "95 01 75 08 81 01 95 05 75 01 05 08 19 01 29 05 91 02"
                                 "95 01 75 03 91 01 95 06 75 08 15 00 25 65 05 07 19 00 29 65 81 00"
                                 "C0");

// Numbered reports: ID 1 has 8 input bytes, ID 2 has 32, ID 3 has 63 output bytes.
const QByteArray kNumbered = hex("06 00 FF 09 01 A1 01 75 08"
                                 "85 01 95 08 09 01 81 02"
                                 "85 02 95 20 09 01 81 02"
                                 "85 03 95 3F 09 01 91 02"
                                 "C0");

struct LayoutCase {
    const char* name;
    QByteArray descriptor;
    int in;
    int out;
    bool numbered;
};

class ReportLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ReportLayout, GivesTheLongestReportsWithTheIdByte) {
    const LayoutCase& c = GetParam();
    const auto layout = hidReportLayout(c.descriptor);
    EXPECT_EQ(layout.caps.InputReportByteLength, c.in);
    EXPECT_EQ(layout.caps.OutputReportByteLength, c.out);
    EXPECT_EQ(layout.numbered, c.numbered);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, ReportLayout,
    ::testing::Values(
        LayoutCase{"Inverter", kInverter, 9, 9, false},
        LayoutCase{"BootKeyboard", kKeyboard, 9, 2, false},
        LayoutCase{"NumberedReports", kNumbered, 33, 64, true},
        LayoutCase{"Empty", QByteArray(), 0, 0, false},
        LayoutCase{"InputOnly", hex("75 08 95 04 81 02"), 5, 0, false},
        // Push keeps the 8-bit size across a 1-bit detour; pop brings it back.
        LayoutCase{"PushAndPop", hex("75 08 95 02 A4 75 01 95 03 81 02 B4 91 02"), 2, 3, false},
        // A long item (prefix FE, size, tag, data) is skipped whole.
        LayoutCase{"LongItemSkipped", hex("FE 03 10 75 08 95 75 08 95 04 91 02"), 0, 5, false},
        // Cut in the middle of an item: what came before still counts.
        LayoutCase{"Truncated", hex("75 08 95 08 81 02 95 10 91"), 9, 0, false},
        LayoutCase{"TruncatedLongItem", hex("75 08 95 08 81 02 FE 40"), 9, 0, false},
        // Absurd sizes are bounded, not overflowed.
        LayoutCase{"HugeCounts", hex("77 FF FF FF FF 97 FF FF FF FF 81 02 81 02 81 02"), 2097153, 0,
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportDescriptorPath, MapsAHidrawNodeIntoSysfs) {
    EXPECT_EQ(
        platform::hidReportDescriptorPath(QStringLiteral("/dev/hidraw3"), QStringLiteral("/x")),
        QStringLiteral("/x/class/hidraw/hidraw3/device/report_descriptor"));
    EXPECT_EQ(platform::hidReportDescriptorPath(QStringLiteral("/dev/hidraw12")),
              QStringLiteral("/sys/class/hidraw/hidraw12/device/report_descriptor"));
    for (const char* other : {"/dev/hidraw", "/dev/sda", "/dev/hidraw1/../../etc", "hidraw1x", "",
                              "/dev/hidraw-1", "/dev/hidraw1 "})
        EXPECT_TRUE(platform::hidReportDescriptorPath(QLatin1String(other)).isEmpty()) << other;
}

class SysfsFixture : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString deviceDir(const char* node) const {
        return root.path() + QStringLiteral("/class/hidraw/") + QLatin1String(node) +
               QStringLiteral("/device");
    }
    void addDevice(const char* node, const QByteArray& descriptor, const char* driver = nullptr) {
        const QString dir = deviceDir(node);
        ASSERT_TRUE(QDir().mkpath(dir));
        testsupport::writeFile(dir + QStringLiteral("/report_descriptor"), descriptor);
        if (driver) {
            const QString target =
                root.path() + QStringLiteral("/bus/hid/drivers/") + QLatin1String(driver);
            ASSERT_TRUE(QDir().mkpath(target));
            ASSERT_TRUE(QFile::link(target, dir + QStringLiteral("/driver")));
        }
    }
};

TEST_F(SysfsFixture, ReadsTheDescriptorAndTheDriverOfANode) {
    addDevice("hidraw0", kInverter, "hid-generic");
    const auto layout = platform::hidrawReportLayout(QStringLiteral("/dev/hidraw0"), root.path());
    EXPECT_EQ(layout.caps.InputReportByteLength, 9);
    EXPECT_EQ(layout.caps.OutputReportByteLength, 9);
    EXPECT_EQ(platform::hidrawDriverName(QStringLiteral("/dev/hidraw0"), root.path()),
              QStringLiteral("hid-generic"));
}

TEST_F(SysfsFixture, AMissingOrForeignNodeGivesNothing) {
    addDevice("hidraw0", kInverter);
    for (const char* node : {"/dev/hidraw1", "/dev/sda", "/dev/hidraw0/.."}) {
        const auto layout = platform::hidrawReportLayout(QLatin1String(node), root.path());
        EXPECT_EQ(layout.caps.InputReportByteLength, 0) << node;
        EXPECT_EQ(layout.caps.OutputReportByteLength, 0) << node;
    }
    EXPECT_TRUE(platform::hidrawDriverName(QStringLiteral("/dev/hidraw0"), root.path()).isEmpty());
}

} // namespace
