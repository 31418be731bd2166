#include "HidVirtualBusBackend.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <cctype>
#include <cerrno>
#include <map>
#include <mutex>
#include <sys/ioctl.h>
#include <utility>
#include <vector>

namespace platform {

// What the channels of one connection share with the backend. Channels may outlive both
// the connection and the backend, and write from the command thread; everything here is
// guarded by `mutex`.
struct VirtualBusLink {
    // A device plugged in on this connection: the channel that reaches it, and the sink that
    // channel reads into while the device is checked out.
    struct Slot {
        const HidChannel* channel = nullptr;
        HidInputSink* sink = nullptr;
    };

    std::mutex mutex;
    bool alive = true;
    QObject* flushTarget = nullptr; // the backend while it exists
    std::vector<QByteArray> outbox;
    bool flushScheduled = false;
    // By device id. A device that is unplugged is forgotten at once: its old channel may
    // live on with a holder, and must neither reach nor close a device plugged in again
    // under the same id.
    std::map<QString, Slot> plugged;

    Slot* slotOf(const QString& id, const HidChannel* channel) {
        const auto it = plugged.find(id);
        return it != plugged.end() && it->second.channel == channel ? &it->second : nullptr;
    }

    void post(const QJsonObject& message) {
        outbox.push_back(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
        if (flushScheduled || !flushTarget)
            return;
        flushScheduled = true;
        auto* target = static_cast<HidVirtualBusBackend*>(flushTarget);
        QMetaObject::invokeMethod(
            target, [target] { target->flushOutbox(); }, Qt::QueuedConnection);
    }
};

namespace {

QJsonObject message(const char* op, const QString& id) {
    return QJsonObject{{QStringLiteral("op"), QLatin1String(op)}, {QStringLiteral("id"), id}};
}

class VirtualBusChannel : public HidChannel {
public:
    VirtualBusChannel(std::shared_ptr<VirtualBusLink> link, QString id)
        : link_(std::move(link)), id_(std::move(id)) {}
    ~VirtualBusChannel() override {
        close();
        std::lock_guard lock(link_->mutex);
        if (link_->slotOf(id_, this))
            link_->plugged.erase(id_);
    }

    bool open(HidInputSink& sink, QString& error) override {
        std::lock_guard lock(link_->mutex);
        VirtualBusLink::Slot* slot = link_->slotOf(id_, this);
        if (!link_->alive || !slot) {
            error = link_->alive ? QStringLiteral("the device is gone")
                                 : QStringLiteral("the virtual HID bus is not connected");
            return false;
        }
        slot->sink = &sink;
        link_->post(message("open", id_));
        return true;
    }

    void close() override {
        std::lock_guard lock(link_->mutex);
        VirtualBusLink::Slot* slot = link_->slotOf(id_, this);
        if (!slot || !slot->sink)
            return;
        slot->sink = nullptr;
        if (link_->alive)
            link_->post(message("close", id_));
    }

    bool write(const QByteArray& report, int& written, int& error) override {
        std::lock_guard lock(link_->mutex);
        const VirtualBusLink::Slot* slot = link_->slotOf(id_, this);
        if (!link_->alive || !slot || !slot->sink) {
            error = ENODEV;
            return false;
        }
        QJsonObject out = message("output", id_);
        out.insert(QStringLiteral("report"), QString::fromLatin1(report.toHex().toUpper()));
        link_->post(out);
        written = int(report.size());
        return true;
    }

private:
    const std::shared_ptr<VirtualBusLink> link_;
    const QString id_;
};

// Hex text of one report, report ID first; empty when it is not that.
QByteArray reportBytes(const QJsonValue& value) {
    if (!value.isString())
        return {};
    const QByteArray hex = value.toString().toLatin1();
    if (hex.isEmpty() || hex.size() % 2 != 0)
        return {};
    for (const char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return {};
    return QByteArray::fromHex(hex);
}

bool inRange(const QJsonValue& value, qint64 low, qint64 high) {
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    return d >= double(low) && d <= double(high) && d == double(qint64(d));
}

} // namespace

HidVirtualBusBackend::HidVirtualBusBackend(QString socketPath, std::chrono::milliseconds retry)
    : path_(std::move(socketPath)), socket_(new QLocalSocket(this)) {
    retry_.setSingleShot(true);
    retry_.setInterval(int(retry.count()));
    connect(&retry_, &QTimer::timeout, this, [this] { connectNow(); });
    // Unread input stays in the kernel's socket buffer instead of growing ours: the peer
    // then waits when the program falls behind.
    socket_->setReadBufferSize(kMaxLine * 4);
    connect(socket_, &QLocalSocket::stateChanged, this, [this] { onStateChanged(); });
    connect(socket_, &QLocalSocket::readyRead, this, [this] { readAvailable(); });
}

HidVirtualBusBackend::~HidVirtualBusBackend() {
    listener_ = nullptr;
    socket_->blockSignals(true);
    if (link_) {
        std::lock_guard lock(link_->mutex);
        link_->alive = false;
        link_->flushTarget = nullptr;
    }
}

void HidVirtualBusBackend::start(HidBackendListener& listener) {
    listener_ = &listener;
    connectNow();
}

void HidVirtualBusBackend::connectNow() {
    if (socket_->state() != QLocalSocket::UnconnectedState)
        return;
    socket_->connectToServer(path_);
}

void HidVirtualBusBackend::onStateChanged() {
    const auto state = socket_->state();
    if (state == QLocalSocket::ConnectedState && !connected_) {
        connected_ = true;
        ignoredLogged_ = 0;
        buffer_.clear();
        link_ = std::make_shared<VirtualBusLink>();
        link_->flushTarget = this;
        if (listener_)
            listener_->backendLog(QStringLiteral("HidCtl - Virtual HID bus connected: ") + path_);
        readAvailable();
    } else if (state == QLocalSocket::UnconnectedState) {
        if (connected_)
            lostConnection();
        if (!retry_.isActive())
            retry_.start();
    }
}

void HidVirtualBusBackend::lostConnection() {
    connected_ = false;
    buffer_.clear();
    {
        std::lock_guard lock(link_->mutex);
        link_->alive = false;
        link_->plugged.clear();
        link_->outbox.clear();
    }
    link_.reset();
    // The controller knows the devices announced before, and those whose removal it has
    // not been told of yet; arrivals it has not heard of simply never happened.
    std::map<QString, int> known = std::exchange(devices_, {});
    for (const HidArrival& arrival : pendingAdded_)
        known.erase(arrival.info.key);
    pendingAdded_.clear();
    std::vector<QString> removed = std::exchange(pendingRemoved_, {});
    for (const auto& [id, inputLength] : known)
        removed.push_back(id);
    if (!listener_)
        return;
    listener_->backendLog(QStringLiteral("HidCtl - Virtual HID bus disconnected: ") + path_);
    if (!removed.empty())
        listener_->devicesChanged(removed, {});
}

void HidVirtualBusBackend::readAvailable() {
    // A turn is already due: this one waits for it, so that the event loop runs between
    // turns however the reads and the resumes fall.
    if (resumeScheduled_)
        return;
    // While what is buffered has not been handled, the rest stays in the socket (and the
    // peer waits).
    while (connected_ && buffer_.size() <= kMaxLine && socket_->bytesAvailable() > 0) {
        buffer_ += socket_->read(kMaxLine);
        const qsizetype lastBreak = buffer_.lastIndexOf('\n');
        if (buffer_.size() - (lastBreak + 1) > kMaxLine) {
            dropOverlongLine();
            return;
        }
    }
    processLines();
}

// A peer that sends a line this long is not speaking the bus protocol: it is cut off.
void HidVirtualBusBackend::dropOverlongLine() {
    if (listener_)
        listener_->backendLog(QStringLiteral(
            "HidCtl - Virtual HID bus: a line longer than 65536 bytes - connection closed"));
    socket_->abort();
}

// One turn's share of the buffered lines; the rest follows once pending events have run.
// Each change passed on lists every device present, so a turn ends after at most
// kLinesPerTurn lines or at its change of the device set. The one exception is a loss
// followed at once by arrivals (a device unplugged and plugged in again): its return is
// passed on in the same turn, so that nothing that runs between turns (a poll tick
// sending on the returned device) sees the device gone and then back inside one of its
// own steps.
void HidVirtualBusBackend::processLines() {
    // A handler further up may let pending messages run and bring us back here; the
    // outer call goes on with whatever arrived meanwhile.
    if (processing_)
        return;
    processing_ = true;
    using namespace std::chrono_literals;
    std::chrono::milliseconds resumeAfter = 0ms;
    int handled = 0;
    changesThisTurn_ = 0;
    while (connected_ && !turnOver()) {
        const qsizetype end = buffer_.indexOf('\n');
        if (end < 0 || handled == kLinesPerTurn)
            break;
        if (backedUp()) {
            // The GUI thread is behind with a device's reports: the rest waits (and the
            // socket with it) until it has caught up.
            resumeAfter = 5ms;
            break;
        }
        const QByteArray line = buffer_.left(end);
        buffer_.remove(0, end + 1);
        ++handled;
        if (line.size() > kMaxLine) {
            dropOverlongLine();
            break;
        }
        handleLine(line);
    }
    // An announcement ends where the bus falls silent: everything the peer has sent is
    // handled.
    if (connected_ && !turnOver() && !moreArrived())
        flushChanges();
    processing_ = false;
    if (connected_ && (moreArrived() || !pendingRemoved_.empty() || !pendingAdded_.empty()))
        scheduleResume(resumeAfter);
}

bool HidVirtualBusBackend::turnOver() const {
    return changesThisTurn_ > 1 ||
           (changesThisTurn_ == 1 && !(lossFirst_ && !pendingAdded_.empty()));
}

// Lines buffered here or in the socket, or bytes the kernel holds for it.
bool HidVirtualBusBackend::moreArrived() const {
    if (buffer_.contains('\n') || socket_->bytesAvailable() > 0)
        return true;
    int waiting = 0;
    return ::ioctl(int(socket_->socketDescriptor()), FIONREAD, &waiting) == 0 && waiting > 0;
}

void HidVirtualBusBackend::scheduleResume(std::chrono::milliseconds delay) {
    if (resumeScheduled_)
        return;
    resumeScheduled_ = true;
    QTimer::singleShot(delay, this, [this] {
        resumeScheduled_ = false;
        readAvailable();
    });
}

bool HidVirtualBusBackend::backedUp() const {
    std::lock_guard lock(link_->mutex);
    for (const auto& [id, slot] : link_->plugged)
        if (slot.sink && slot.sink->backlog() >= HidDevice::kMaxBacklog)
            return true;
    return false;
}

void HidVirtualBusBackend::handleLine(const QByteArray& line) {
    if (!connected_ || line.trimmed().isEmpty())
        return;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (!doc.isObject())
        return ignore(QStringLiteral("not a JSON object"));
    const QJsonObject m = doc.object();
    const QString op = m.value(QStringLiteral("op")).toString();
    if (op != QLatin1String("add") && op != QLatin1String("remove") &&
        op != QLatin1String("input") && op != QLatin1String("read-error"))
        return ignore(QStringLiteral("unknown op \"") + op.left(40) + u'"');
    const QJsonValue idValue = m.value(QStringLiteral("id"));
    const QString id = idValue.toString();
    if (!idValue.isString() || id.isEmpty())
        return ignore(QStringLiteral("no device id"));
    if (op == QLatin1String("add"))
        return handleAdd(m);
    if (op != QLatin1String("remove")) {
        // A report ends an announcement: what the device set became before it is passed
        // on first.
        flushChanges();
        if (!connected_)
            return;
    }
    const auto device = devices_.find(id);
    if (device == devices_.end())
        return ignore(QStringLiteral("unknown device ") + id);
    if (op == QLatin1String("remove")) {
        // A removal does not join arrivals waiting to be passed on: the controller raises
        // removals before arrivals, and this one came after them.
        if (!pendingAdded_.empty()) {
            flushChanges();
            if (!connected_)
                return;
        }
        devices_.erase(device);
        {
            std::lock_guard lock(link_->mutex);
            link_->plugged.erase(id);
        }
        pendingRemoved_.push_back(id);
        return;
    }
    handleReport(m, op, device->second);
}

void HidVirtualBusBackend::handleAdd(const QJsonObject& m) {
    const QString id = m.value(QStringLiteral("id")).toString();
    if (devices_.count(id))
        return ignore(QStringLiteral("device ") + id + QStringLiteral(" is already plugged in"));
    const auto number = [&](const char* key, qint64 high) {
        const QJsonValue v = m.value(QLatin1String(key));
        return inRange(v, 0, high) ? int(v.toInteger()) : -1;
    };
    const int vid = number("vid", 0xFFFF), pid = number("pid", 0xFFFF);
    const int out = m.contains(QLatin1String("out")) ? number("out", 0xFFFF) : 0;
    const int in = m.contains(QLatin1String("in")) ? number("in", 0xFFFF) : 0;
    if (vid < 0 || pid < 0 || out < 0 || in < 0)
        return ignore(QStringLiteral("bad add message for ") + id);
    if (out > kMaxReportLength || in > kMaxReportLength)
        return ignore(QStringLiteral("report length above %1 for ").arg(kMaxReportLength) + id);
    const auto text = [](const QJsonObject& o, const char* key) {
        return o.value(QLatin1String(key)).toString();
    };
    const QJsonObject pnp = m.value(QStringLiteral("pnp")).toObject();
    HidArrival arrival;
    HidDeviceInfo& d = arrival.info;
    d.key = id;
    d.VendorName = text(m, "vendor");
    d.ProductName = text(m, "product");
    d.SerialNumber = text(m, "serial");
    d.Attributes = {quint16(vid), quint16(pid)};
    d.PnPInfo = {text(pnp, "path"),        text(pnp, "classDescr"),   text(pnp, "classGuid"),
                 text(pnp, "deviceDescr"), text(pnp, "friendlyName"), text(pnp, "mfg"),
                 text(pnp, "service")};
    d.Caps = {in, out};
    // An arrival after removals is a change of its own: a holder whose device was
    // unplugged is told of the loss before it can take the device that came back.
    if (!pendingRemoved_.empty())
        flushChanges();
    arrival.channel = std::make_unique<VirtualBusChannel>(link_, id);
    {
        std::lock_guard lock(link_->mutex);
        link_->plugged[id] = {arrival.channel.get(), nullptr};
    }
    devices_.emplace(id, in);
    pendingAdded_.push_back(std::move(arrival));
}

void HidVirtualBusBackend::handleReport(const QJsonObject& m, const QString& op, int inputLength) {
    const QString id = m.value(QStringLiteral("id")).toString();
    QByteArray report;
    quint32 code = 0;
    if (op == QLatin1String("input")) {
        report = reportBytes(m.value(QStringLiteral("report")));
        if (report.isEmpty())
            return ignore(QStringLiteral("bad input message"));
        // No device sends more than its report descriptor declares; a peer that does
        // would have every such line kept whole in the memo and the log.
        if (report.size() > inputLength)
            return ignore(
                QStringLiteral("input report longer than %1 bytes for ").arg(inputLength) + id);
    } else {
        const QJsonValue v = m.value(QStringLiteral("code"));
        if (!inRange(v, 0, 0xFFFFFFFFLL))
            return ignore(QStringLiteral("bad read-error message"));
        code = quint32(v.toInteger());
    }
    HidInputSink* sink = nullptr;
    {
        std::lock_guard lock(link_->mutex);
        const auto it = link_->plugged.find(id);
        if (it != link_->plugged.end())
            sink = it->second.sink;
    }
    // A device nobody has checked out has no reader: what it sends is lost, as on USB.
    if (!sink)
        return;
    if (report.isEmpty())
        sink->readError(code);
    else
        sink->inputReport(report);
}

void HidVirtualBusBackend::ignore(const QString& why) {
    if (!listener_ || ignoredLogged_ > kMaxIgnoredLogged)
        return;
    ++ignoredLogged_;
    listener_->backendLog(
        ignoredLogged_ > kMaxIgnoredLogged
            ? QStringLiteral("HidCtl - Virtual HID bus: further ignored lines are "
                             "not logged")
            : QStringLiteral("HidCtl - Virtual HID bus: ignored a line (") + why + u')');
}

void HidVirtualBusBackend::flushChanges() {
    if (pendingRemoved_.empty() && pendingAdded_.empty())
        return;
    std::vector<QString> removed = std::exchange(pendingRemoved_, {});
    std::vector<HidArrival> added = std::exchange(pendingAdded_, {});
    if (++changesThisTurn_ == 1)
        lossFirst_ = added.empty();
    if (listener_)
        listener_->devicesChanged(removed, std::move(added));
}

void HidVirtualBusBackend::flushOutbox() {
    std::vector<QByteArray> lines;
    if (link_) {
        std::lock_guard lock(link_->mutex);
        lines.swap(link_->outbox);
        link_->flushScheduled = false;
    }
    for (const QByteArray& line : lines)
        socket_->write(line);
    // The socket would hand the kernel one block of its buffer per turn of the event
    // loop; behind a listing's open and close lines, an output report would wait many.
    if (!lines.empty())
        socket_->flush();
}

} // namespace platform
