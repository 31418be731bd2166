#pragma once

#include "HidBackend.h"

#include <QString>
#include <memory>
#include <set>

class QSocketNotifier;
struct udev;
struct udev_monitor;

namespace platform {

// The system's HID devices: hidapi (hidraw) finds, opens, reads and writes them; a udev
// monitor tells when hidraw nodes come and go. Devices are keyed by their node path.
class HidrawBackend : public HidBackend {
public:
    HidrawBackend();
    ~HidrawBackend() override;

    void start(HidBackendListener& listener) override;

private:
    void onUdevEvents();
    std::vector<HidArrival> enumerate(const QString& onlyPath = QString());

    HidBackendListener* listener_ = nullptr;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::set<QString> known_;
};

} // namespace platform
