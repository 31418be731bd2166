/*
 * Wraps one HID channel. Reports and read errors from the channel are queued under a mutex and
 * handed to the data or error handler on the application object's thread, one posted call per
 * item. checkOut opens the channel and starts accepting items. checkIn stops accepting, drops the
 * queue, wakes any waiter and closes the channel; detach also drops the handlers. waitForRoom
 * bounds the queue at kMaxBacklog, and each item carries the count of writes begun when it was
 * queued.
 */
#include "HidDevice.h"

#include "ExceptionGuard.h"

#include <QCoreApplication>
#include <cerrno>

namespace platform {

HidDevice::HidDevice(HidDeviceInfo info, std::unique_ptr<HidChannel> channel)
    : info_(std::move(info)), channel_(std::move(channel)) {}

HidDevice::~HidDevice() {
    detach();
}

void HidDevice::SetDataEvent(HidDataEvent handler) {
    std::lock_guard lock(mutex_);
    onData_ = std::move(handler);
}

bool HidDevice::WriteFile(const QByteArray& Report, int& Written, int& Error) {
    Written = 0;
    Error = 0;
    // Counted before any check, so failed writes also move the stamp that queued reports carry.
    ++writesBegun_;
    if (!channel_) {
        Error = ENODEV;
        return false;
    }
    return channel_->write(Report, Written, Error);
}

bool HidDevice::checkOut(QString& error) {
    if (checkedOut_)
        return true;
    if (!pluggedIn_ || !channel_) {
        error = QStringLiteral("the device is gone");
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        // Set before open, so enqueue does not drop reports the channel produces as soon as it
        // opens.
        accepting_ = true;
    }
    if (!channel_->open(*this, error)) {
        std::lock_guard lock(mutex_);
        accepting_ = false;
        return false;
    }
    checkedOut_ = true;
    return true;
}

void HidDevice::checkIn() {
    {
        std::lock_guard lock(mutex_);
        accepting_ = false;
        pending_.clear();
    }
    // A reader waiting for room must see that the device is closing before close()
    // joins it.
    room_.notify_all();
    if (channel_)
        channel_->close();
    checkedOut_ = false;
}

void HidDevice::detach() {
    checkIn();
    std::lock_guard lock(mutex_);
    onData_ = nullptr;
    onReadError_ = nullptr;
}

void HidDevice::inputReport(QByteArray report) {
    // The queue marks read errors by an empty report, so an empty input report is dropped rather
    // than read as an error.
    if (report.isEmpty())
        return;
    enqueue(Pending{std::move(report), 0, writesBegun_.load()});
}

void HidDevice::readError(quint32 code) {
    enqueue(Pending{QByteArray(), code, writesBegun_.load()});
}

bool HidDevice::waitForRoom() {
    std::unique_lock lock(mutex_);
    // Waits while the queue is full; false once the device stops accepting, which also ends the
    // wait.
    room_.wait(lock, [this] { return !accepting_ || int(pending_.size()) < kMaxBacklog; });
    return accepting_;
}

int HidDevice::backlog() const {
    std::lock_guard lock(mutex_);
    return int(pending_.size());
}

void HidDevice::enqueue(Pending item) {
    std::lock_guard lock(mutex_);
    if (!accepting_)
        return;
    pending_.push_back(std::move(item));
    scheduleLocked();
}

void HidDevice::scheduleLocked() {
    if (scheduled_)
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak = weak_from_this()] {
            if (const auto self = weak.lock())
                self->deliverNext();
        },
        Qt::QueuedConnection);
}

// One report per posted call, each handled to its end before the next: a handler that
// lets pending messages run (the reply parser does) must not see the next report of the
// same device nested inside it.
void HidDevice::deliverNext() {
    Pending item;
    HidDataEvent handler;
    {
        std::lock_guard lock(mutex_);
        scheduled_ = false;
        // A call that runs nested inside a handler finds delivering_ set and returns; the outer
        // call posts again when it is done.
        if (delivering_ || pending_.empty())
            return; // the delivery in progress posts the next one when it is done
        item = std::move(pending_.front());
        pending_.pop_front();
        handler = onData_;
        delivering_ = true;
    }
    room_.notify_all();
    if (!item.report.isEmpty()) {
        if (handler) {
            deliveringStamp_ = item.stamp;
            const auto* bytes = reinterpret_cast<const quint8*>(item.report.constData());
            // The first byte goes separately and the rest as data, capped at 0xFFFF bytes: a
            // 65-byte report gives 64.
            const auto size = quint16(qMin<qsizetype>(item.report.size() - 1, 0xFFFF));
            guarded([&] { handler(*this, bytes[0], bytes + 1, size); });
        }
    } else if (onReadError_) {
        guarded([&] { onReadError_(*this, item.error); });
    }
    std::lock_guard lock(mutex_);
    delivering_ = false;
    if (!pending_.empty())
        scheduleLocked();
}

} // namespace platform
