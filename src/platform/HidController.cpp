#include "HidController.h"

#include "ExceptionGuard.h"
#include "HidVirtualBusBackend.h"
#include "HidrawBackend.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <utility>

namespace platform {

namespace {

// Without taking a reference: a listing compares every device with every one handed out.
bool sameDevice(const std::weak_ptr<HidDevice>& weak, const std::shared_ptr<HidDevice>& device) {
    return !weak.owner_before(device) && !device.owner_before(weak);
}

} // namespace

std::unique_ptr<HidBackend> makeHidBackend() {
    const QString socket = qEnvironmentVariable("SOLMIRA_HID_SOCKET");
    if (!socket.isEmpty())
        return std::make_unique<HidVirtualBusBackend>(socket);
    return std::make_unique<HidrawBackend>();
}

class HidController::Listener : public HidBackendListener {
public:
    explicit Listener(HidController& owner) : owner_(owner) {}
    void devicesChanged(const std::vector<QString>& removed,
                        std::vector<HidArrival> added) override {
        owner_.devicesChanged(removed, std::move(added));
    }
    void backendLog(const QString& line) override { owner_.log(line); }

private:
    HidController& owner_;
};

HidController::HidController(QObject* parent) : HidController(makeHidBackend(), parent) {}

HidController::HidController(std::unique_ptr<HidBackend> backend, QObject* parent)
    : QObject(parent), listener_(std::make_unique<Listener>(*this)), backend_(std::move(backend)) {}

void HidController::start() {
    // The devices present now are taken in quietly; the first notice, and anything the
    // backend had to say while starting, come from the message queue, when the owner is
    // ready for them.
    starting_ = true;
    if (backend_)
        backend_->start(*listener_);
    starting_ = false;
    QMetaObject::invokeMethod(
        this,
        [this] {
            for (const QString& line : std::exchange(startLog_, {}))
                log(line);
            fireDeviceChange();
        },
        Qt::QueuedConnection);
}

HidController::~HidController() {
    onDeviceChange_ = nullptr;
    onDeviceData_ = nullptr;
    onDeviceDataError_ = nullptr;
    onArrival_ = nullptr;
    onRemoval_ = nullptr;
    onLog_ = nullptr;
    // Holders may keep a device beyond this controller; it must not call back into it.
    for (const auto& device : devices_)
        device->detach();
    for (const auto& weak : issued_)
        if (const auto device = weak.lock())
            device->detach();
    devices_.clear();
    backend_.reset();
}

bool HidController::CheckOutByID(std::shared_ptr<HidDevice>& device, int VendorID, int ProductID) {
    return checkOutFirst(device, [&](const HidDevice& d) {
        return d.Attributes().VendorID == VendorID && d.Attributes().ProductID == ProductID;
    });
}

bool HidController::CheckOut(std::shared_ptr<HidDevice>& device) {
    return checkOutFirst(device, [](const HidDevice&) { return true; });
}

bool HidController::checkOutFirst(std::shared_ptr<HidDevice>& device,
                                  const std::function<bool(const HidDevice&)>& wanted) {
    device.reset();
    // A listing checks out every device in turn: the search stays cheap per device, with
    // no copy of the list. Opening can run a backend's handlers, which may change the
    // list; the search starts over after each attempt, and a refused device is passed
    // over from then on.
    for (;;) {
        const auto it = std::find_if(devices_.begin(), devices_.end(), [&](const auto& d) {
            return !d->IsCheckedOut() && d->IsPluggedIn() && wanted(*d) &&
                   std::none_of(refused_.begin(), refused_.end(),
                                [&](const auto& weak) { return sameDevice(weak, d); });
        });
        if (it == devices_.end())
            return false;
        const std::shared_ptr<HidDevice> candidate = *it;
        QString error;
        if (!candidate->checkOut(error)) {
            refused_.push_back(candidate);
            log(QStringLiteral("HidCtl - Unable to open ") + candidate->PnPInfo().DevicePath +
                QStringLiteral(": ") + error);
            continue;
        }
        candidate->SetDataEvent(onDeviceData_);
        issued_.push_back(candidate);
        device = candidate;
        return true;
    }
}

void HidController::CheckIn(std::shared_ptr<HidDevice>& device) {
    if (!device)
        return;
    device->checkIn();
    std::erase_if(issued_,
                  [&](const auto& weak) { return weak.expired() || sameDevice(weak, device); });
    if (!device->IsPluggedIn())
        device->detach();
    device.reset();
}

void HidController::devicesChanged(const std::vector<QString>& removed,
                                   std::vector<HidArrival> added) {
    std::vector<std::shared_ptr<HidDevice>> gone;
    if (!removed.empty()) {
        // One pass over the list, however many devices went at once.
        const QSet<QString> keys(removed.begin(), removed.end());
        QHash<QString, std::shared_ptr<HidDevice>> found;
        for (const auto& d : devices_)
            if (keys.contains(d->key()))
                found.insert(d->key(), d);
        std::erase_if(devices_, [&](const auto& d) { return found.contains(d->key()); });
        for (const QString& key : removed)
            if (const auto d = found.take(key))
                gone.push_back(d);
    }
    for (const auto& device : gone) {
        device->markUnplugged();
        // A device nobody holds is closed now; a held one stays open (its writes fail)
        // until its holder checks it in.
        if (!device->IsCheckedOut())
            device->detach();
    }
    std::vector<std::shared_ptr<HidDevice>> arrived;
    for (auto& arrival : added) {
        auto device =
            std::make_shared<HidDevice>(std::move(arrival.info), std::move(arrival.channel));
        device->setReadErrorHandler([this](HidDevice& d, quint32 code) {
            if (onDeviceDataError_)
                onDeviceDataError_(d, code);
        });
        devices_.push_back(device);
        arrived.push_back(std::move(device));
    }
    refused_.clear();
    if (starting_)
        return;
    for (const auto& device : gone)
        if (onRemoval_)
            guarded([&] { onRemoval_(*device); });
    for (const auto& device : arrived)
        if (onArrival_)
            guarded([&] { onArrival_(*device); });
    fireDeviceChange();
}

void HidController::fireDeviceChange() {
    if (onDeviceChange_)
        guarded(onDeviceChange_);
}

void HidController::log(const QString& line) {
    if (starting_)
        startLog_ << line;
    else if (onLog_)
        guarded([&] { onLog_(line); });
}

} // namespace platform
