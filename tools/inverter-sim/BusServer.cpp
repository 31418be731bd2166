/*
 * Simulates a HID bus for the program over a local socket, with one compact JSON object per line
 * in each direction. Each client that connects is sent an "add" line for every plugged device, in
 * plug order. After that it may open and close devices and send output reports. Output reports are
 * gathered into frames separately for each connection and device, checked, recorded, and, for
 * inverter devices, answered with input reports. The answers can be delivered at once, after a
 * delay, or held until the test releases them. Calls from the test side (plug, unplug, raw input,
 * read errors) go to every connection. State is shared across connections_ (per-socket buffer,
 * open ids and assemblers), devices_ with its order_, and held_.
 */
#include "BusServer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <algorithm>

namespace invsim {

namespace {

// Limit on the unterminated bytes a connection may leave pending. readFrom aborts a connection
// that exceeds it.
constexpr qsizetype kMaxLine = 64 * 1024;

QByteArray jsonLine(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

BusServer::BusServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    connect(server_, &QLocalServer::newConnection, this, [this] { accept(); });
}

BusServer::~BusServer() {
    dropConnections();
}

bool BusServer::listen(const QString& path) {
    // Removes a socket file left behind at the same path, which would otherwise make listen fail.
    QLocalServer::removeServer(path);
    return server_->listen(path);
}

QString BusServer::errorString() const {
    return server_->errorString();
}

// Counts a device as open when any one connection has opened it.
bool BusServer::isOpen(const QString& id) const {
    return std::any_of(connections_.begin(), connections_.end(),
                       [&](const auto& entry) { return entry.second.open.count(id) != 0; });
}

// Identity fields sit at the top level and the Plug-and-Play descriptors are nested under "pnp".
// The same line serves a single new connection and a broadcast.
QByteArray BusServer::addMessage(const SimDevice& d) {
    const QJsonObject pnp{{QStringLiteral("path"), d.path},
                          {QStringLiteral("classDescr"), d.classDescr},
                          {QStringLiteral("classGuid"), d.classGuid},
                          {QStringLiteral("deviceDescr"), d.deviceDescr},
                          {QStringLiteral("friendlyName"), d.friendlyName},
                          {QStringLiteral("mfg"), d.mfg},
                          {QStringLiteral("service"), d.service}};
    return jsonLine({{QStringLiteral("op"), QStringLiteral("add")},
                     {QStringLiteral("id"), d.id},
                     {QStringLiteral("vid"), d.vid},
                     {QStringLiteral("pid"), d.pid},
                     {QStringLiteral("vendor"), d.vendor},
                     {QStringLiteral("product"), d.product},
                     {QStringLiteral("serial"), d.serial},
                     {QStringLiteral("out"), d.out},
                     {QStringLiteral("in"), d.in},
                     {QStringLiteral("pnp"), pnp}});
}

void BusServer::accept() {
    // Drains every pending connection, because one newConnection signal may stand for several.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connections_[socket].socket = socket;
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // The socket is the sender of this signal, so it is deleted later rather than at once.
        // Answers held for it are discarded with its entry.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            connections_.erase(socket);
            std::erase_if(held_, [&](const Answer& a) { return a.socket == socket; });
            socket->deleteLater();
            emit connectionsChanged();
        });
        // A new client learns of the devices that are already plugged before it can send anything
        // about them.
        for (const QString& id : order_)
            send(socket, addMessage(devices_.at(id)));
        emit connectionsChanged();
    }
}

void BusServer::readFrom(QLocalSocket* socket) {
    // readyRead may still arrive for a socket that dropConnections has already removed.
    const auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    Connection& connection = it->second;
    connection.buffer += socket->readAll();
    qsizetype end;
    // Handles every complete line. Bytes after the last newline wait in the buffer for the next
    // read.
    while ((end = connection.buffer.indexOf('\n')) >= 0) {
        const QByteArray line = connection.buffer.left(end);
        connection.buffer.remove(0, end + 1);
        handle(connection, line);
        // A slot connected to frameReceived may drop connections, leaving connection referring to
        // an erased entry, so the loop stops there.
        if (!connections_.count(socket))
            return;
    }
    // Only the part left after all complete lines counts against the limit.
    if (connection.buffer.size() > kMaxLine)
        socket->abort();
}

void BusServer::handle(Connection& connection, const QByteArray& line) {
    // Malformed JSON gives an empty object. Its empty id matches no device unless one was plugged
    // with an empty id.
    const QJsonObject m = QJsonDocument::fromJson(line).object();
    const QString op = m.value(QStringLiteral("op")).toString();
    const QString id = m.value(QStringLiteral("id")).toString();
    if (!devices_.count(id))
        return;
    if (op == QLatin1String("open")) {
        connection.open.insert(id);
    } else if (op == QLatin1String("close")) {
        connection.open.erase(id);
    } else if (op == QLatin1String("output")) {
        // Only a program that has the device open reaches it. Reports it wrote to an
        // earlier device under this id (unplugged since) arrive before it opens the new
        // one, and must not start the new device's first frame.
        if (!connection.open.count(id))
            return;
        const QByteArray report =
            QByteArray::fromHex(m.value(QStringLiteral("report")).toString().toLatin1());
        bool overflowed = false;
        // Keeping one assembler per connection and device stops partial frames from different
        // clients or devices from mixing. The overflow is reported after any frames that
        // completed.
        for (const QByteArray& frame : connection.assemblers[id].feed(report, &overflowed))
            answer(connection, id, frame);
        if (overflowed)
            emit frameReceived(id, QByteArray(), QStringLiteral("dropped: no carriage return"));
    }
}

void BusServer::answer(Connection& connection, const QString& id, const QByteArray& frame) {
    // Every frame is recorded under its id, including refused and silenced ones.
    frames_[id].push_back(frame);
    const FrameCheck check = checkFrame(frame);
    const SimDevice& device = devices_.at(id);
    QString verdict = check.ok ? QString() : QStringLiteral("refused: ") + check.problem;
    // A device that is not an inverter has its frames reported but never answered.
    if (!device.inverter) {
        emit frameReceived(id, frame, verdict);
        return;
    }
    // Only a valid frame is silenced. A malformed frame of a silenced command still gets the NAK
    // reply.
    if (check.ok && silent_.count(check.command)) {
        emit frameReceived(id, frame, QStringLiteral("silent"));
        return;
    }
    emit frameReceived(id, frame, verdict);
    const QByteArray reply =
        check.ok ? answerFor(replies_, check.command) : framedReply(QByteArray("(NAKss"));
    // The answer keeps the socket and id, so a later delivery can check that both still exist.
    Answer a{connection.socket, id, reply};
    // Holding takes precedence over latency. Released answers are delivered at once, with no
    // delay.
    if (hold_) {
        held_.push_back(a);
    } else if (latencyMs_ > 0) {
        QTimer::singleShot(latencyMs_, this, [this, a] { deliver(a); });
    } else {
        deliver(a);
    }
}

void BusServer::releaseHeld() {
    // held_ is emptied before anything is delivered, so answers held later start a new list.
    const std::vector<Answer> answers = std::exchange(held_, {});
    for (const Answer& a : answers)
        deliver(a);
}

void BusServer::deliver(const Answer& a) {
    if (!connections_.count(a.socket) || !devices_.count(a.id))
        return; // the program or the device went meanwhile
    // The reply is split by inputReports according to the device's in value. Each piece goes out
    // as its own line in uppercase hex.
    for (const QByteArray& report : inputReports(a.bytes, devices_.at(a.id).in))
        send(a.socket,
             jsonLine({{QStringLiteral("op"), QStringLiteral("input")},
                       {QStringLiteral("id"), a.id},
                       {QStringLiteral("report"), QString::fromLatin1(report.toHex().toUpper())}}));
}

void BusServer::plug(const SimDevice& device) {
    // Plugging an id that is already present sends clients a remove and then an add, and moves the
    // id to the end of order_.
    if (devices_.count(device.id))
        unplug(device.id);
    devices_[device.id] = device;
    order_.push_back(device.id);
    broadcast(addMessage(device));
}

void BusServer::unplug(const QString& id) {
    // An unknown id sends nothing.
    if (!devices_.erase(id))
        return;
    std::erase(order_, id);
    // Open state and partial frames are forgotten, so a device plugged again under this id starts
    // clean. Recorded frames in frames_ are kept.
    for (auto& [socket, connection] : connections_) {
        connection.open.erase(id);
        connection.assemblers.erase(id);
    }
    broadcast(
        jsonLine({{QStringLiteral("op"), QStringLiteral("remove")}, {QStringLiteral("id"), id}}));
}

// Goes to every connection, whether or not it has the device open.
void BusServer::sendInput(const QString& id, const QByteArray& report) {
    broadcast(
        jsonLine({{QStringLiteral("op"), QStringLiteral("input")},
                  {QStringLiteral("id"), id},
                  {QStringLiteral("report"), QString::fromLatin1(report.toHex().toUpper())}}));
}

void BusServer::sendReadError(const QString& id, quint32 code) {
    broadcast(jsonLine({{QStringLiteral("op"), QStringLiteral("read-error")},
                        {QStringLiteral("id"), id},
                        {QStringLiteral("code"), qint64(code)}}));
}

void BusServer::sendRaw(const QByteArray& bytes) {
    broadcast(bytes);
}

void BusServer::dropConnections() {
    held_.clear();
    std::vector<QLocalSocket*> sockets;
    for (const auto& entry : connections_)
        sockets.push_back(entry.first);
    connections_.clear();
    for (QLocalSocket* socket : sockets) {
        // Disconnecting the slots first keeps abort from running the disconnected handler, which
        // would erase from connections_ and emit once per socket.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    emit connectionsChanged();
}

void BusServer::send(QLocalSocket* socket, const QByteArray& line) {
    // Only queues the line in the socket's buffer. It is written out when the event loop runs.
    socket->write(line);
}

void BusServer::broadcast(const QByteArray& line) {
    for (const auto& entry : connections_)
        send(entry.first, line);
}

} // namespace invsim
