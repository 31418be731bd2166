#pragma once

#include "link/LinkHost.h"
#include "platform/HidController.h"
#include "platform/HidDevice.h"

#include <QString>
#include <QStringList>
#include <memory>

// Recognising the inverter among the HID devices and following it while it is plugged in
// and unplugged. GUI thread.
namespace devlink {

// The inverter's USB identity.
constexpr int kInverterVendorID = 0x0665;
constexpr int kInverterProductID = 0x5161;

// The main window's state that says whether an inverter is held.
struct HeldInverter {
    std::shared_ptr<platform::HidDevice>& CurrentDevice;
    bool& InverterConnected;
    int& ReqID;
};

// One notice of a changed device set: lists the HID devices (trace logging only), then
// either releases a held inverter that has gone or, when none is held, checks out the
// first free one. Never both: another inverter is taken at the next notice.
void DeviceChange(platform::HidController& HidCtl, LinkHost& host, HeldInverter held);

// The eleven listing lines of one device, each starting with `prefix`.
QStringList DeviceLines(const QString& prefix, const platform::HidDevice& device);

// "OnDeviceData - RD 00  28 41 0D 00  ((A..)": an input report outside an exchange.
QString IdleDataLine(quint8 ReportID, const quint8* Data, quint16 Size);

// "OnDeviceError - Read Error: <message> (<code in hex>)".
QString ReadErrorLine(quint32 Error);

} // namespace devlink
