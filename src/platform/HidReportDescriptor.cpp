/*
 * Parses a HID report descriptor into its longest input and output report lengths, and finds a
 * hidraw node's descriptor and bound driver under sysfs. hidReportLayout walks the items once. It
 * tracks the global report size, count and ID, with push and pop, and adds each Input or Output
 * item's bits to its report ID's total. The totals then become byte lengths. Both sysfs helpers
 * start from hidReportDescriptorPath, so a devnode that is not a hidraw node gives empty results.
 */
#include "HidReportDescriptor.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <map>
#include <vector>

namespace platform {

namespace {

// Item tags of the HID report descriptor (HID 1.11, 6.2.2).
enum : int { kTypeMain = 0, kTypeGlobal = 1 };
enum : int { kMainInput = 8, kMainOutput = 9 };
enum : int {
    kGlobalReportSize = 7,
    kGlobalReportId = 8,
    kGlobalReportCount = 9,
    kGlobalPush = 10,
    kGlobalPop = 11
};
constexpr quint8 kLongItem = 0xFE;

// A report longer than this is no device's; it only keeps the arithmetic bounded.
constexpr quint64 kMaxReportBits = quint64(1) << 24;
// Pushes beyond this depth are dropped, which bounds the stack a hostile descriptor can build.
constexpr std::size_t kMaxPushDepth = 32;

struct Globals {
    quint64 reportSize = 0;
    quint64 reportCount = 0;
    int reportId = 0;
};

struct Bits {
    quint64 input = 0;
    quint64 output = 0;
};

// Rounds up to whole bytes and adds the report-ID byte: 12 bits gives 2 + 1 = 3. Zero bits stays
// 0, so a kind of report the device lacks reads as absent.
int bytesWithId(quint64 bits) {
    return bits == 0 ? 0 : int((bits + 7) / 8) + 1;
}

} // namespace

HidReportLayout hidReportLayout(const QByteArray& descriptor) {
    const auto* d = reinterpret_cast<const quint8*>(descriptor.constData());
    const qsizetype n = descriptor.size();
    Globals globals;
    std::vector<Globals> stack;
    std::map<int, Bits> reports;
    bool numbered = false;

    qsizetype i = 0;
    while (i < n) {
        const quint8 prefix = d[i++];
        if (prefix == kLongItem) {
            // A long item needs its data-size and tag bytes; without them the parse stops.
            if (i + 2 > n)
                break;
            const qsizetype size = d[i];
            i += 2 + size; // no long item is defined; skip it whole
            continue;
        }
        const int sizeCode = prefix & 0x03;
        // Size code 3 means four data bytes, not three.
        const qsizetype size = sizeCode == 3 ? 4 : sizeCode;
        // A short item whose data runs past the end stops the parse, keeping what was already
        // summed.
        if (i + size > n)
            break;
        quint32 value = 0;
        for (qsizetype k = 0; k < size; ++k)
            value |= quint32(d[i + k]) << (8 * k);
        i += size;
        const int type = (prefix >> 2) & 0x03;
        const int tag = prefix >> 4;

        if (type == kTypeGlobal) {
            switch (tag) {
            case kGlobalReportSize:
                globals.reportSize = value;
                break;
            case kGlobalReportCount:
                globals.reportCount = value;
                break;
            case kGlobalReportId:
                globals.reportId = int(value & 0xFF);
                numbered = true;
                break;
            case kGlobalPush:
                if (stack.size() < kMaxPushDepth)
                    stack.push_back(globals);
                break;
            case kGlobalPop:
                if (!stack.empty()) {
                    globals = stack.back();
                    stack.pop_back();
                }
                break;
            default:
                break;
            }
        } else if (type == kTypeMain && (tag == kMainInput || tag == kMainOutput)) {
            // Each factor is capped first, so the product stays below 2^48 and cannot overflow 64
            // bits.
            const quint64 bits = qMin(globals.reportSize, kMaxReportBits) *
                                 qMin(globals.reportCount, kMaxReportBits);
            // The first item for a report ID creates its entry with zero totals.
            quint64& total = tag == kMainInput ? reports[globals.reportId].input
                                               : reports[globals.reportId].output;
            total = qMin(total + bits, kMaxReportBits);
        }
    }

    HidReportLayout layout;
    layout.numbered = numbered;
    // Report IDs are summed separately, and the caps take the largest. With ID 1 at 64 input bits
    // (9 bytes) and ID 2 at 8 bits (2 bytes), the input length is 9.
    for (const auto& [id, bits] : reports) {
        HidCaps& caps = layout.caps;
        caps.InputReportByteLength = qMax(caps.InputReportByteLength, bytesWithId(bits.input));
        caps.OutputReportByteLength = qMax(caps.OutputReportByteLength, bytesWithId(bits.output));
    }
    return layout;
}

QString hidReportDescriptorPath(const QString& devnode, const QString& sysRoot) {
    // The pattern admits only a bare hidrawN name, so nothing else can reach the sysfs path built
    // below.
    static const QRegularExpression node(QStringLiteral("^hidraw[0-9]{1,6}$"));
    const QString name = QFileInfo(devnode).fileName();
    if (!node.match(name).hasMatch())
        return {};
    return sysRoot + QStringLiteral("/class/hidraw/") + name +
           QStringLiteral("/device/report_descriptor");
}

HidReportLayout hidrawReportLayout(const QString& devnode, const QString& sysRoot) {
    const QString path = hidReportDescriptorPath(devnode, sysRoot);
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The kernel caps a descriptor at 4096 bytes (HID_MAX_DESCRIPTOR_SIZE).
    return hidReportLayout(file.read(4096));
}

QString hidrawDriverName(const QString& devnode, const QString& sysRoot) {
    const QString descriptor = hidReportDescriptorPath(devnode, sysRoot);
    if (descriptor.isEmpty())
        return {};
    // The driver link sits in the same device directory as report_descriptor.
    const QString driverLink = QFileInfo(descriptor).path() + QStringLiteral("/driver");
    const QString target = QFileInfo(driverLink).symLinkTarget();
    return target.isEmpty() ? QString() : QFileInfo(target).fileName();
}

} // namespace platform
