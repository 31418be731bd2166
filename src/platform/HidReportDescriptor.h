#pragma once

#include "HidDevice.h"

#include <QByteArray>
#include <QString>

namespace platform {

struct HidReportLayout {
    // The longest input and output report, in bytes with the report-ID byte included (a
    // device without report IDs still gets the 0 byte in front, as the Windows HID stack
    // and hidraw writes expect); 0 for a kind of report the device does not have.
    HidCaps caps;
    // The device numbers its reports. hidraw leaves the ID byte out of what it reads from
    // a device that does not.
    bool numbered = false;
};

// Reads a HID report descriptor. A truncated or nonsensical descriptor gives what could
// be read before the fault.
HidReportLayout hidReportLayout(const QByteArray& descriptor);

// The sysfs file that holds the report descriptor of a hidraw node ("/dev/hidraw3" ->
// "<sysRoot>/class/hidraw/hidraw3/device/report_descriptor"); empty when the path is not
// a hidraw node.
QString hidReportDescriptorPath(const QString& devnode,
                                const QString& sysRoot = QStringLiteral("/sys"));

// The report layout of a hidraw node read from sysfs; zeros when it cannot be read.
HidReportLayout hidrawReportLayout(const QString& devnode,
                                   const QString& sysRoot = QStringLiteral("/sys"));

// The kernel driver bound to the HID device behind a hidraw node ("hid-generic"); empty
// when unknown.
QString hidrawDriverName(const QString& devnode, const QString& sysRoot = QStringLiteral("/sys"));

} // namespace platform
