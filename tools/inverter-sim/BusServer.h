#pragma once

#include "InverterModel.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <map>
#include <set>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace invsim {

// A device on the bus as the "add" message announces it.
struct SimDevice {
    QString id = QStringLiteral("A");
    int vid = 0x0665;
    int pid = 0x5161;
    QString vendor = QStringLiteral("Solmira Test Equipment");
    QString product = QStringLiteral("Simulated Inverter");
    QString serial = QStringLiteral("SIM0001");
    int out = 9;
    int in = 9;
    QString path = QStringLiteral("sim/A");
    QString classDescr = QStringLiteral("HIDClass");
    QString classGuid = QStringLiteral("{745a17a0-74d3-11d0-b6fe-00a0c90f57da}");
    QString deviceDescr = QStringLiteral("USB Input Device");
    QString friendlyName;
    QString mfg = QStringLiteral("(Standard system devices)");
    QString service = QStringLiteral("HidUsb");
    bool inverter = true; // answers the frames it receives
};

// The listening end of the virtual HID bus with the simulated inverters on it. Every
// connection sees every device plugged in; each connection is a bus of its own.
class BusServer : public QObject {
    Q_OBJECT
public:
    explicit BusServer(QObject* parent = nullptr);
    ~BusServer() override;

    // Listens at `path` (a stale socket file there is removed first).
    bool listen(const QString& path);
    QString errorString() const;
    int connectionCount() const { return int(connections_.size()); }

    void setReplies(ReplyTable replies) { replies_ = std::move(replies); }
    void setLatency(int ms) { latencyMs_ = ms; }
    // Commands never answered.
    void setSilent(std::set<QByteArray> commands) { silent_ = std::move(commands); }
    // While held, answers wait until releaseHeld() (or are dropped by clearHeld()).
    void setHoldAnswers(bool hold) { hold_ = hold; }
    void releaseHeld();
    void clearHeld() { held_.clear(); }
    int heldCount() const { return int(held_.size()); }

    void plug(const SimDevice& device);
    void unplug(const QString& id);
    bool isPlugged(const QString& id) const { return devices_.count(id) != 0; }
    // The program has the device checked out (on any connection).
    bool isOpen(const QString& id) const;
    void sendInput(const QString& id, const QByteArray& report);
    void sendReadError(const QString& id, quint32 code);
    // Any bytes, as they stand, to every connection (a line end is not added).
    void sendRaw(const QByteArray& bytes);
    void dropConnections();

    // Every frame received so far, by device, in order.
    const std::vector<QByteArray>& frames(const QString& id) { return frames_[id]; }

signals:
    void frameReceived(const QString& id, const QByteArray& frame, const QString& verdict);
    void connectionsChanged();

private:
    struct Connection {
        QLocalSocket* socket = nullptr;
        QByteArray buffer;
        std::map<QString, FrameAssembler> assemblers;
        std::set<QString> open;
    };
    struct Answer {
        QLocalSocket* socket;
        QString id;
        QByteArray bytes;
    };

    void accept();
    void readFrom(QLocalSocket* socket);
    void handle(Connection& connection, const QByteArray& line);
    void answer(Connection& connection, const QString& id, const QByteArray& frame);
    void deliver(const Answer& answer);
    void send(QLocalSocket* socket, const QByteArray& line);
    void broadcast(const QByteArray& line);
    static QByteArray addMessage(const SimDevice& device);

    QLocalServer* server_ = nullptr;
    std::map<QLocalSocket*, Connection> connections_;
    std::map<QString, SimDevice> devices_;
    std::vector<QString> order_; // plug order, as announced to a new connection
    std::map<QString, std::vector<QByteArray>> frames_;
    ReplyTable replies_ = sampleReplies();
    std::set<QByteArray> silent_;
    int latencyMs_ = 0;
    bool hold_ = false;
    std::vector<Answer> held_;
};

} // namespace invsim
