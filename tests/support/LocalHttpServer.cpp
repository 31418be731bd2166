/*
 * Serves HTTP requests over loopback for tests. Each accepted socket is parented to the server,
 * and on every readyRead, serve() gathers bytes until the request head ends, records the path and
 * the head, calls onRequest, then answers from the responses table and disconnects. A socket
 * marked "served" ignores any later data.
 */
#include "LocalHttpServer.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace testsupport {

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

// Port 0 lets the system pick a free port, and base() reads it back.
LocalHttpServer::LocalHttpServer() : server_(new QTcpServer(this)) {
    server_->listen(QHostAddress::LocalHost, 0);
    connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

LocalHttpServer::~LocalHttpServer() = default;

QString LocalHttpServer::base() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(server_->serverPort());
}

// Binds a free port and closes it again, so nothing listens on the returned address.
QUrl LocalHttpServer::refusingUrl(const QString& path) {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
}

void LocalHttpServer::serve(QTcpSocket* socket) {
    // Bytes build up across readyRead calls until "\r\n\r\n" arrives; a request body is never
    // waited for.
    QByteArray& pending = pending_[socket];
    pending += socket->readAll();
    const qsizetype end = pending.indexOf("\r\n\r\n");
    if (end < 0 || socket->property("served").toBool())
        return;
    socket->setProperty("served", true);
    const QByteArray head = pending.left(end);
    // "GET /a HTTP/1.1" splits into three parts and gives the path "/a"; a line with fewer than
    // two parts gives an empty path.
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QString path = requestLine.size() >= 2 ? QString::fromLatin1(requestLine[1]) : QString();
    paths << path;
    headers << head;

    // onRequest may destroy the socket, and the guard then stops serving it.
    QPointer<QTcpSocket> alive(socket);
    if (onRequest)
        onRequest(path);
    if (!alive)
        return;
    const Response response = responses_.value(path, Response{404, "no such page", "text/plain"});
    // Leaves the connection open without sending anything.
    if (response.neverAnswer)
        return;
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                       reasonPhrase(response.status) + "\r\n";
    reply += "Content-Type: " + response.contentType + "\r\n";
    reply += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    reply += "Connection: close\r\n\r\n";
    reply += response.body;
    socket->write(reply);
    socket->disconnectFromHost();
}

} // namespace testsupport
