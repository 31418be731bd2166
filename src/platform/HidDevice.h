#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

class HidDevice;

// A device's data handler: the report ID (the report's first byte) and the rest of the
// report. Always called on the GUI thread.
using HidDataEvent =
    std::function<void(HidDevice& HidDev, quint8 ReportID, const quint8* Data, quint16 Size)>;
using HidDataErrorEvent = std::function<void(HidDevice& HidDev, quint32 Error)>;

struct HidAttributes {
    quint16 VendorID = 0;
    quint16 ProductID = 0;
};

// The plug-and-play description of a device. Texts this platform has no source for stay
// empty.
struct HidPnPInfo {
    QString DevicePath;
    QString ClassDescr;
    QString ClassGUID;
    QString DeviceDescr;
    QString FriendlyName;
    QString Mfg;
    QString Service;
};

// Report lengths with the report-ID byte included; 0 when the device has no such report.
struct HidCaps {
    int InputReportByteLength = 0;
    int OutputReportByteLength = 0;
};

// What a backend knows about a device before it is opened.
struct HidDeviceInfo {
    QString key; // unique among the backend's devices while it is plugged in
    QString VendorName;
    QString ProductName;
    QString SerialNumber;
    HidAttributes Attributes;
    HidPnPInfo PnPInfo;
    HidCaps Caps;
};

// Where a channel delivers what it reads. Callable from any thread.
class HidInputSink {
public:
    virtual ~HidInputSink() = default;
    // Never blocks.
    virtual void inputReport(QByteArray report) = 0;
    virtual void readError(quint32 code) = 0;
    // Blocks a reader thread while the GUI thread is behind with this device's reports;
    // false once the device is being closed (the reader should stop).
    virtual bool waitForRoom() = 0;
    // Reports waiting for the GUI thread.
    virtual int backlog() const = 0;
};

// A backend's connection to one device: opened at check-out, closed at check-in.
class HidChannel {
public:
    virtual ~HidChannel() = default;
    // GUI thread. Opens the device and starts reading into `sink`. On failure, `error`
    // says why.
    virtual bool open(HidInputSink& sink, QString& error) = 0;
    // GUI thread. Stops reading (joins a reader thread) and closes; idempotent. No call
    // into the sink follows once it returns.
    virtual void close() = 0;
    // Any thread. Writes one output report synchronously; on failure `error` is the
    // system error code.
    virtual bool write(const QByteArray& report, int& written, int& error) = 0;
};

// One HID device of the controller. Handed out by check-out and shared by whoever holds
// it: a device released by the controller (checked in after it was unplugged) stays a
// valid object for a holder that still uses it; its writes then fail.
//
// Threads: the properties are fixed at creation. SetDataEvent and WriteFile may be called
// from any thread; handlers and everything else run on the GUI thread, where the object
// is also created and destroyed. Always held by std::shared_ptr (reports are delivered
// through a weak reference, so one posted for a device that has gone is dropped).
class HidDevice : public std::enable_shared_from_this<HidDevice>, private HidInputSink {
public:
    HidDevice(HidDeviceInfo info, std::unique_ptr<HidChannel> channel);
    ~HidDevice() override;
    HidDevice(const HidDevice&) = delete;
    HidDevice& operator=(const HidDevice&) = delete;

    const QString& VendorName() const { return info_.VendorName; }
    const QString& ProductName() const { return info_.ProductName; }
    const QString& SerialNumber() const { return info_.SerialNumber; }
    const HidAttributes& Attributes() const { return info_.Attributes; }
    const HidPnPInfo& PnPInfo() const { return info_.PnPInfo; }
    const HidCaps& Caps() const { return info_.Caps; }
    const QString& key() const { return info_.key; }

    bool IsPluggedIn() const { return pluggedIn_; }
    bool IsCheckedOut() const { return checkedOut_; }

    // The handler that receives this device's input reports from now on.
    void SetDataEvent(HidDataEvent handler);

    // Writes one output report (report ID first) synchronously. On failure `Error` holds
    // the system error code; a device that is not checked out fails with ENODEV.
    bool WriteFile(const QByteArray& Report, int& Written, int& Error);

    // How many output reports had begun to be written when the input report now being
    // handled was read. Lets a handler tell a report that cannot be an answer to what it
    // wrote (it was read before the question went out) from one that can. Valid inside a
    // data handler only.
    quint64 ReportWriteCount() const { return deliveringStamp_; }
    // How many output reports have begun to be written so far.
    quint64 WritesBegun() const { return writesBegun_.load(); }

    // ---- For the controller (GUI thread) ----
    void setReadErrorHandler(HidDataErrorEvent handler) { onReadError_ = std::move(handler); }
    bool checkOut(QString& error);
    void checkIn();
    void markUnplugged() { pluggedIn_ = false; }
    // Cuts the device off from its controller for good: closed, no more events.
    void detach();

    // At most this many reports wait for the GUI thread; a reader waits beyond it.
    static constexpr int kMaxBacklog = 256;

private:
    struct Pending {
        QByteArray report; // empty: a read error
        quint32 error = 0;
        quint64 stamp = 0;
    };

    void inputReport(QByteArray report) override;
    void readError(quint32 code) override;
    bool waitForRoom() override;
    int backlog() const override;

    void enqueue(Pending item);
    void scheduleLocked();
    void deliverNext();

    const HidDeviceInfo info_;
    std::unique_ptr<HidChannel> channel_;
    bool pluggedIn_ = true;
    bool checkedOut_ = false;
    bool delivering_ = false;
    quint64 deliveringStamp_ = 0;
    HidDataErrorEvent onReadError_;
    std::atomic<quint64> writesBegun_{0};

    mutable std::mutex mutex_; // guards everything below
    std::condition_variable room_;
    HidDataEvent onData_;
    std::deque<Pending> pending_;
    bool accepting_ = false; // checked out: reports are queued for the GUI thread
    bool scheduled_ = false; // a delivery is posted
};

} // namespace platform
