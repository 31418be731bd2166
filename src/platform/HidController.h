#pragma once

#include "HidBackend.h"
#include "HidDevice.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// The HID device controller of the main window. Keeps the list of devices in the order
// they appeared, hands them out (check-out) and takes them back (check-in), and tells its
// owner about every change: first a removal event for each device gone, then an arrival
// event for each device added, then one device-change event. start() takes in the
// devices present and posts the first device-change notice, which runs the first time the
// GUI thread lets pending messages run; its owner calls it as soon as the handlers are
// set, when it is created.
//
// GUI thread only. Handlers run behind the exception guard.
class HidController : public QObject {
    Q_OBJECT
public:
    // Uses makeHidBackend().
    explicit HidController(QObject* parent = nullptr);
    explicit HidController(std::unique_ptr<HidBackend> backend, QObject* parent = nullptr);
    ~HidController() override;

    void start();

    void setOnDeviceChange(std::function<void()> handler) { onDeviceChange_ = std::move(handler); }
    // The default data handler of every device checked out from here.
    void setOnDeviceData(HidDataEvent handler) { onDeviceData_ = std::move(handler); }
    void setOnDeviceDataError(HidDataErrorEvent handler) {
        onDeviceDataError_ = std::move(handler);
    }
    void setOnArrival(std::function<void(HidDevice&)> handler) { onArrival_ = std::move(handler); }
    void setOnRemoval(std::function<void(HidDevice&)> handler) { onRemoval_ = std::move(handler); }
    // Lines for the activity log: devices that cannot be opened, trouble on the bus.
    void setOnLog(std::function<void(const QString&)> handler) { onLog_ = std::move(handler); }

    // Hands out the first free device (in list order) with these IDs and starts reading
    // it. False, with `device` empty, when there is none. A device that cannot be opened
    // is logged and passed over until the next change of the device set.
    bool CheckOutByID(std::shared_ptr<HidDevice>& device, int VendorID, int ProductID);
    // Hands out the next free device whatever its IDs; false when none is left.
    bool CheckOut(std::shared_ptr<HidDevice>& device);
    // Stops reading and closes the device. One still plugged in goes back to the pool;
    // one that is gone is released for good. `device` is emptied.
    void CheckIn(std::shared_ptr<HidDevice>& device);

    // The devices plugged in, in list order.
    const std::vector<std::shared_ptr<HidDevice>>& devices() const { return devices_; }

private:
    class Listener;

    bool checkOutFirst(std::shared_ptr<HidDevice>& device,
                       const std::function<bool(const HidDevice&)>& wanted);
    void devicesChanged(const std::vector<QString>& removed, std::vector<HidArrival> added);
    void fireDeviceChange();
    void log(const QString& line);

    std::unique_ptr<Listener> listener_;
    std::unique_ptr<HidBackend> backend_;
    std::vector<std::shared_ptr<HidDevice>> devices_;
    // Devices that could not be opened since the last change of the device set.
    std::vector<std::weak_ptr<HidDevice>> refused_;
    // Every device handed out and not yet released, plugged in or not: cut off from this
    // controller when it goes.
    std::vector<std::weak_ptr<HidDevice>> issued_;
    std::function<void()> onDeviceChange_;
    HidDataEvent onDeviceData_;
    HidDataErrorEvent onDeviceDataError_;
    std::function<void(HidDevice&)> onArrival_;
    std::function<void(HidDevice&)> onRemoval_;
    std::function<void(const QString&)> onLog_;
    bool starting_ = false;
    QStringList startLog_;
};

} // namespace platform
