#pragma once

#include "HidBackend.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

class QJsonObject;
class QLocalSocket;

namespace platform {

struct VirtualBusLink;

// Devices from the virtual HID bus: newline-delimited JSON over a Unix stream socket,
// with a simulator listening at the other end. Each connection is a bus; its devices
// exist while they are announced and the connection is open. While the socket cannot be
// reached the backend tries again every `retry`.
//
// sim -> program: add, remove, input, read-error; program -> sim: open, close, output.
// Lines it cannot use are ignored and logged; a line longer than kMaxLine closes the
// connection (its devices are unplugged) and a new one is tried. A device is refused at
// its arrival when it declares a report longer than hidraw can deliver
// (kMaxReportLength), and an input report longer than its device declares is ignored.
//
// The window must keep answering however much a peer announces. Lines are handled at most
// kLinesPerTurn at a time, and the event loop runs after every change of the device set
// passed on to the controller (whose handlers list every device present), except between
// a loss and the return that follows it at once. The changes of one announcement reach
// the controller as one change, however many turns it takes to read: an announcement is
// a run of add and remove lines that ends at a report line or where the bus falls silent.
// Only changes of one kind go together, so that a device unplugged and plugged in again
// in one burst still gives its holder a notice of the loss and then one of the return.
//
// Lives on the GUI thread; output reports may be written from any thread (they are queued
// and go out from the GUI thread in the order written).
class HidVirtualBusBackend : public QObject, public HidBackend {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxLine = 64 * 1024;
    // Ignored lines logged per connection; a misbehaving peer must not flood the log.
    static constexpr int kMaxIgnoredLogged = 20;
    static constexpr int kLinesPerTurn = 64;
    // hidraw's largest report (the kernel's HID buffer), report-ID byte included.
    static constexpr int kMaxReportLength = 4096;

    explicit HidVirtualBusBackend(QString socketPath,
                                  std::chrono::milliseconds retry = std::chrono::seconds(1));
    ~HidVirtualBusBackend() override;

    void start(HidBackendListener& listener) override;

private:
    void connectNow();
    void onStateChanged();
    void readAvailable();
    void processLines();
    bool moreArrived() const;
    bool turnOver() const;
    void dropOverlongLine();
    void scheduleResume(std::chrono::milliseconds delay);
    bool backedUp() const;
    void handleLine(const QByteArray& line);
    void handleAdd(const QJsonObject& message);
    void handleReport(const QJsonObject& message, const QString& op, int inputLength);
    void ignore(const QString& why);
    void flushChanges();
    void lostConnection();
    void flushOutbox();
    friend struct VirtualBusLink;

    const QString path_;
    HidBackendListener* listener_ = nullptr;
    QLocalSocket* socket_ = nullptr; // child of this
    QTimer retry_;
    std::shared_ptr<VirtualBusLink> link_; // of the open connection
    // Announced on the open connection, with the input report length each declared.
    std::map<QString, int> devices_;
    // Changes read but not yet passed on (the controller does not know these yet).
    std::vector<QString> pendingRemoved_;
    std::vector<HidArrival> pendingAdded_;
    QByteArray buffer_;
    bool connected_ = false;
    bool processing_ = false;
    bool resumeScheduled_ = false;
    // Changes passed on in this turn, and whether the first was a loss.
    int changesThisTurn_ = 0;
    bool lossFirst_ = false;
    int ignoredLogged_ = 0;
};

} // namespace platform
