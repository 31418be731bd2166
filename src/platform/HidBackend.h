#pragma once

#include "HidDevice.h"

#include <QString>
#include <memory>
#include <vector>

namespace platform {

// A device a backend has found, with the channel that opens it.
struct HidArrival {
    HidDeviceInfo info;
    std::unique_ptr<HidChannel> channel;
};

// What a backend tells the controller, on the GUI thread.
class HidBackendListener {
public:
    virtual ~HidBackendListener() = default;
    // One change of the set of devices: those gone (by key), then those added.
    virtual void devicesChanged(const std::vector<QString>& removed,
                                std::vector<HidArrival> added) = 0;
    // Trouble worth a line in the activity log (a line the bus could not use, a lost
    // connection).
    virtual void backendLog(const QString& line) = 0;
};

// Where HID devices come from: the system's hidraw devices or the virtual HID bus.
class HidBackend {
public:
    virtual ~HidBackend() = default;
    // Announces the devices present now (synchronously, as one change) and starts
    // watching for changes. GUI thread.
    virtual void start(HidBackendListener& listener) = 0;
};

// The backend the program uses: the virtual HID bus when $SOLMIRA_HID_SOCKET names a
// socket, the system's hidraw devices otherwise.
std::unique_ptr<HidBackend> makeHidBackend();

} // namespace platform
