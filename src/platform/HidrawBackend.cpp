/*
 * Presents the system's hidraw devices to a listener. At start the current devices are enumerated
 * through hidapi and announced together in one change. After that, a udev monitor read through a
 * socket notifier drops each removed node and re-enumerates the one path that was added. Each
 * device gets a HidrawChannel whose own thread reads input reports into the sink, while writes
 * from other threads share the hidapi handle under one mutex. known_ holds the node paths
 * announced and not since removed, so that no device is announced twice.
 */
#include "HidrawBackend.h"

#include "HidReportDescriptor.h"

#include <QSocketNotifier>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <hidapi/hidapi.h>
#include <libudev.h>
#include <mutex>
#include <thread>

namespace platform {

namespace {

using namespace std::chrono_literals;

QString fromWide(const wchar_t* text) {
    return text ? QString::fromWCharArray(text) : QString();
}

// hidraw reports one of these once the device has gone; reading on would only repeat it.
bool meansDeviceGone(int code) {
    // These are the only errno codes that end the read thread; any other failure is reported and
    // the read is tried again after a pause.
    return code == ENODEV || code == EIO || code == ENXIO || code == EBADF || code == EPIPE;
}

// One hidraw device. hidapi keeps per-handle error state that a read and a write running
// at the same time would both change, so every call on the handle holds `io_`. The read
// thread holds it only for a short timed read and steps aside while a writer waits.
class HidrawChannel : public HidChannel {
public:
    // numbered says whether the device's reports carry a report-ID byte, which decides how read()
    // lays out its buffer.
    HidrawChannel(QString path, bool numbered) : path_(std::move(path)), numbered_(numbered) {}
    ~HidrawChannel() override { close(); }

    bool open(HidInputSink& sink, QString& error) override {
        // Reopening first stops any reader thread and releases the old handle, so that there is
        // never more than one reader per channel.
        close();
        std::lock_guard lock(io_);
        handle_ = hid_open_path(path_.toLocal8Bit().constData());
        if (!handle_) {
            // With a null device, hid_error gives hidapi's global error, which is where a failed
            // hid_open_path leaves its reason.
            error = fromWide(hid_error(nullptr));
            if (error.isEmpty())
                error = QStringLiteral("cannot be opened");
            return false;
        }
        {
            std::lock_guard stopLock(stopMutex_);
            stop_ = false;
        }
        // The thread keeps a reference to sink, so the sink must stay alive until close() has
        // joined the thread.
        reader_ = std::thread([this, &sink] { read(sink); });
        return true;
    }

    // The order matters: stop is raised and any error back-off wait is woken, then the thread is
    // joined, and only then is the handle closed under io_. This way the reader never uses a
    // handle that has been freed.
    void close() override {
        {
            std::lock_guard lock(stopMutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        if (reader_.joinable())
            reader_.join();
        std::lock_guard lock(io_);
        if (handle_) {
            hid_close(handle_);
            handle_ = nullptr;
        }
    }

    bool write(const QByteArray& report, int& written, int& error) override {
        // The count is raised before waiting for io_, so that the reader sees it and holds off its
        // next timed read until this write has had its turn.
        ++writersWaiting_;
        std::lock_guard lock(io_);
        --writersWaiting_;
        if (!handle_) {
            error = ENODEV;
            return false;
        }
        // errno is cleared so that a failure hidapi gives without setting errno can be told apart,
        // and is then reported as EIO.
        errno = 0;
        const int n = hid_write(handle_, reinterpret_cast<const unsigned char*>(report.constData()),
                                size_t(report.size()));
        if (n < 0) {
            error = errno ? errno : EIO;
            return false;
        }
        written = n;
        return true;
    }

private:
    void read(HidInputSink& sink) {
        // A report of the longest kind plus the ID byte hidraw leaves out.
        unsigned char buffer[4097];
        // Reports always reach the sink with their ID byte first. For an unnumbered device,
        // hidraw's data goes one byte in and buffer[0] stays 0. For example, a 3-byte read is
        // passed on as 4 bytes starting with 0.
        unsigned char* const data = numbered_ ? buffer : buffer + 1;
        const size_t room = numbered_ ? sizeof buffer : sizeof buffer - 1;
        buffer[0] = 0;
        while (!stopping()) {
            // When the sink says there is no more room to wait for, the thread ends without
            // reading.
            if (!sink.waitForRoom())
                return;
            // A waiting writer is let in before the next read; otherwise the reader could take io_
            // back at once, again and again.
            while (writersWaiting_ > 0 && !stopping())
                std::this_thread::sleep_for(1ms);
            int n = 0;
            int code = 0;
            {
                std::lock_guard lock(io_);
                if (!handle_)
                    return;
                errno = 0;
                // The 20 ms limit means io_ is never held for long, and stop is checked at least
                // that often.
                n = hid_read_timeout(handle_, data, room, 20);
                if (n < 0)
                    code = errno ? errno : ENODEV;
            }
            if (n > 0) {
                sink.inputReport(
                    QByteArray(reinterpret_cast<const char*>(buffer), numbered_ ? n : n + 1));
            } else if (n < 0) {
                // Every read error reaches the sink, including the last one before the thread ends
                // because the device has gone.
                sink.readError(quint32(code));
                if (meansDeviceGone(code))
                    return;
                // Other errors are retried after 100 ms, or sooner when close() signals stop.
                std::unique_lock lock(stopMutex_);
                stopped_.wait_for(lock, 100ms, [this] { return stop_; });
            }
        }
    }

    bool stopping() {
        std::lock_guard lock(stopMutex_);
        return stop_;
    }

    const QString path_;
    const bool numbered_;
    std::mutex io_;
    hid_device* handle_ = nullptr; // guarded by io_
    std::atomic<int> writersWaiting_{0};
    std::mutex stopMutex_;
    std::condition_variable stopped_;
    bool stop_ = false; // guarded by stopMutex_
    std::thread reader_;
};

// The number after the last "hidraw" in the path, so "/dev/hidraw12" gives 12; a path without it
// gives -1.
int nodeNumber(const QString& path) {
    const qsizetype at = path.lastIndexOf(QStringLiteral("hidraw"));
    return at < 0 ? -1 : path.mid(at + 6).toInt();
}

} // namespace

HidrawBackend::HidrawBackend() {
    hid_init();
}

HidrawBackend::~HidrawBackend() {
    // The notifier watches the monitor's descriptor, so it goes before the monitor is released.
    notifier_.reset();
    if (monitor_)
        udev_monitor_unref(monitor_);
    if (udev_)
        udev_unref(udev_);
}

void HidrawBackend::start(HidBackendListener& listener) {
    listener_ = &listener;
    udev_ = udev_new();
    if (udev_)
        monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ &&
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) >= 0 &&
        udev_monitor_enable_receiving(monitor_) >= 0) {
        notifier_ =
            std::make_unique<QSocketNotifier>(udev_monitor_get_fd(monitor_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                         [this] { onUdevEvents(); });
    } else {
        listener.backendLog(QStringLiteral(
            "HidCtl - No udev monitor: HID devices plugged in later will not be noticed"));
    }
    // Enumeration runs after the monitor is listening, so a device plugged in meanwhile is not
    // missed. If it is also reported by udev, that add turns into a removal followed by a fresh
    // arrival.
    auto devices = enumerate();
    if (!devices.empty())
        listener.devicesChanged({}, std::move(devices));
}

void HidrawBackend::onUdevEvents() {
    // Every queued event is drained in one activation. Each event gives its own change, even when
    // it has nothing to report.
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
        const char* action = udev_device_get_action(device);
        const char* node = udev_device_get_devnode(device);
        const QString path = node ? QString::fromLocal8Bit(node) : QString();
        const QString what = action ? QString::fromLatin1(action) : QString();
        udev_device_unref(device);
        if (path.isEmpty())
            continue;
        std::vector<QString> removed;
        std::vector<HidArrival> added;
        // An add for a path already known is handled as a removal followed by a new arrival, so
        // the holder of the old channel hears of the loss.
        if ((what == QLatin1String("remove") || what == QLatin1String("add")) && known_.erase(path))
            removed.push_back(path);
        if (what == QLatin1String("add"))
            added = enumerate(path);
        // Any other action (a permission change among them) is still a change of the
        // device set worth a notice: a device refused before may open now.
        listener_->devicesChanged(removed, std::move(added));
    }
}

// An empty onlyPath enumerates every device; otherwise only that node is looked for. Paths already
// in known_ are skipped either way.
std::vector<HidArrival> HidrawBackend::enumerate(const QString& onlyPath) {
    std::vector<HidArrival> found;
    hid_device_info* list = hid_enumerate(0, 0);
    for (const hid_device_info* info = list; info; info = info->next) {
        const QString path = QString::fromLocal8Bit(info->path);
        // hidapi lists a device once per top-level usage; the program sees it once.
        if ((!onlyPath.isEmpty() && path != onlyPath) || known_.count(path))
            continue;
        // The report layout decides both the capabilities given to the controller and whether the
        // channel expects report-ID bytes.
        const HidReportLayout layout = hidrawReportLayout(path);
        HidArrival arrival;
        HidDeviceInfo& d = arrival.info;
        d.key = path;
        d.VendorName = fromWide(info->manufacturer_string);
        d.ProductName = fromWide(info->product_string);
        d.SerialNumber = fromWide(info->serial_number);
        d.Attributes = {info->vendor_id, info->product_id};
        d.PnPInfo.DevicePath = path;
        d.PnPInfo.DeviceDescr = d.ProductName;
        d.PnPInfo.Mfg = d.VendorName;
        d.PnPInfo.Service = hidrawDriverName(path);
        d.Caps = layout.caps;
        arrival.channel = std::make_unique<HidrawChannel>(path, layout.numbered);
        // A path is recorded as it is found, which also skips hidapi's later entries for the same
        // node within this loop.
        known_.insert(path);
        found.push_back(std::move(arrival));
    }
    hid_free_enumeration(list);
    // Sorting by node number puts hidraw2 before hidraw10, which a plain string order would not.
    std::sort(found.begin(), found.end(), [](const HidArrival& a, const HidArrival& b) {
        return nodeNumber(a.info.key) < nodeNumber(b.info.key);
    });
    return found;
}

} // namespace platform
