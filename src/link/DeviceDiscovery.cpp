/*
 * Follows the inverter's USB presence and builds the log lines for device traffic. DeviceChange
 * works through the HeldInverter references, so its changes land directly in the main window's
 * fields. With full logging it first lists the HID devices through listDevices, which checks each
 * free device out and back in. DeviceLines, IdleDataLine and ReadErrorLine only build text, and
 * the log helpers decide whether that text is written and whether it is written as one group.
 */
#include "DeviceDiscovery.h"

#include "link/TrafficDump.h"
#include "platform/Error.h"

#include <vector>

namespace devlink {

namespace {

// Four upper-case hex digits, zero-padded: 0x665 gives "0665".
QString hex4(int value) {
    return QStringLiteral("%1").arg(value, 4, 16, QChar(u'0')).toUpper();
}

// The log lock is held until hold goes out of scope, so the lines of one group stay together.
void writeGroup(LinkHost& host, const QStringList& lines) {
    const auto hold = host.HoldLog();
    for (const QString& line : lines)
        host.WriteLog(line);
}

void trace(LinkHost& host, const QString& line) {
    if (host.FullLogging())
        host.WriteLog(line);
}

void traceGroup(LinkHost& host, const QStringList& lines) {
    if (host.FullLogging())
        writeGroup(host, lines);
}

// Each device taken by CheckOut stays checked out in listing, so the next call hands out another;
// the loop ends when CheckOut returns false.
void listDevices(platform::HidController& HidCtl, LinkHost& host,
                 const std::shared_ptr<platform::HidDevice>& current) {
    host.WriteLog(QStringLiteral("OnDeviceChange - Listing connected HID devices"));
    int offset = 0;
    if (current) {
        offset = 1;
        writeGroup(host, DeviceLines(QStringLiteral("CurrentDevice - "), *current));
    }
    // The held device is checked out already and is not handed out again, so when it
    // was listed first the others are numbered from 2.
    std::vector<std::shared_ptr<platform::HidDevice>> listing;
    try {
        int counter = 0;
        std::shared_ptr<platform::HidDevice> device;
        while (HidCtl.CheckOut(device)) {
            listing.push_back(device);
            writeGroup(host, DeviceLines(QStringLiteral("Device ") +
                                             QString::number(offset + counter + 1) +
                                             QStringLiteral(" - "),
                                         *device));
            ++counter;
        }
    } catch (const std::exception& e) {
        host.WriteLog(QStringLiteral("Device enum gave an error: ") + platform::messageOf(e));
    }
    // Outside the try, so devices checked out before an enumeration error are checked back in as
    // well.
    for (auto& device : listing)
        HidCtl.CheckIn(device);
}

} // namespace

void DeviceChange(platform::HidController& HidCtl, LinkHost& host, HeldInverter held) {
    trace(host, QStringLiteral("OnDeviceChange - Device Changed"));
    if (host.FullLogging())
        listDevices(HidCtl, host, held.CurrentDevice);

    if (held.CurrentDevice) {
        trace(host, QStringLiteral("OnDeviceChange - CurrentDevice is assigned"));
        // Only a held device that is no longer plugged in is released; one that is still plugged
        // in keeps its state.
        if (!held.CurrentDevice->IsPluggedIn()) {
            trace(host, QStringLiteral("OnDeviceChange - CurrentDevice is unplugged"));
            if (held.CurrentDevice->IsCheckedOut()) {
                trace(host, QStringLiteral("OnDeviceChange - checking in CurrentDevice"));
                HidCtl.CheckIn(held.CurrentDevice);
            }
            held.CurrentDevice.reset();
            held.InverterConnected = false;
            host.ClearFields();
            traceGroup(host, {QStringLiteral("OnDeviceChange - CurrentDevice = nil"),
                              QStringLiteral("OnDeviceChange - InverterConnected = False")});
        }
    } else {
        trace(host, QStringLiteral("OnDeviceChange - CurrentDevice is not assigned"));
        std::shared_ptr<platform::HidDevice> device;
        if (HidCtl.CheckOutByID(device, kInverterVendorID, kInverterProductID)) {
            // ReqID restarts at 0 for each newly taken inverter.
            held.ReqID = 0;
            held.InverterConnected = true;
            traceGroup(host,
                       {QStringLiteral("OnDeviceChange - Voltronic inverter found and checked out"),
                        QStringLiteral("OnDeviceChange - InverterConnected = True"),
                        QStringLiteral("OnDeviceChange - assigning CurrentDevice")});
            // The idle handler is bound before CurrentDevice is set, so the device carries a data
            // handler from the moment it is held.
            device->SetDataEvent(host.IdleDataHandler());
            held.CurrentDevice = device;
        } else {
            trace(host, QStringLiteral("OnDeviceChange - Unable to check out Voltronic product - "
                                       "maybe not plugged in"));
        }
    }
    // Written whether or not full logging is on, unlike the trace lines.
    host.WriteLog(QStringLiteral("OnDeviceChange - Exit"));
}

// Vendor and product IDs share one line, so twelve fields fit in eleven lines.
QStringList DeviceLines(const QString& prefix, const platform::HidDevice& device) {
    const platform::HidPnPInfo& pnp = device.PnPInfo();
    return {
        prefix + QStringLiteral("Vendor name: ") + device.VendorName(),
        prefix + QStringLiteral("Product name: ") + device.ProductName(),
        prefix + QStringLiteral("Vendor ID: ") + hex4(device.Attributes().VendorID) +
            QStringLiteral(" Product ID: ") + hex4(device.Attributes().ProductID),
        prefix + QStringLiteral("Serial: ") + device.SerialNumber(),
        prefix + QStringLiteral("DevicePath: ") + pnp.DevicePath,
        prefix + QStringLiteral("ClassDescr: ") + pnp.ClassDescr,
        prefix + QStringLiteral("ClassGUID: ") + pnp.ClassGUID,
        prefix + QStringLiteral("DeviceDescr: ") + pnp.DeviceDescr,
        prefix + QStringLiteral("FriendlyName: ") + pnp.FriendlyName,
        prefix + QStringLiteral("Mfg: ") + pnp.Mfg,
        prefix + QStringLiteral("Service: ") + pnp.Service,
    };
}

QString IdleDataLine(quint8 ReportID, const quint8* Data, quint16 Size) {
    const ReportText text = ReadDump(ReportID, Data, Size);
    // The dump already ends in a blank, so " (" leaves two blanks before the bracketed characters.
    return QStringLiteral("OnDeviceData - ") + text.dump + QStringLiteral(" (") + text.characters +
           u')';
}

QString ReadErrorLine(quint32 Error) {
    // SystemError appends the code in hex after the message.
    return QStringLiteral("OnDeviceError - Read Error: ") + SystemError(Error);
}

} // namespace devlink
