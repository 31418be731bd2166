#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

// A small HTTP/1.1 server on 127.0.0.1 (a free port) for tests of the program's web
// access. It runs on the test's own event loop, so it answers only while events run
// (the program's waits run them). Each request is answered from a table by its path
// and the connection closed; an unknown path gets 404.
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/plain";
        bool neverAnswer = false; // keeps the connection open without a byte
    };
    static Response silent() { return Response{200, {}, {}, true}; }

    LocalHttpServer();
    ~LocalHttpServer() override;

    // "http://127.0.0.1:<port>", without a trailing "/".
    QString base() const;
    QUrl url(const QString& path) const { return QUrl(base() + path); }

    void respond(const QString& path, Response response) {
        responses_.insert(path, std::move(response));
    }

    // Runs when a request has arrived, before it is answered.
    std::function<void(const QString& path)> onRequest;

    QStringList paths;         // of every request, in order
    QList<QByteArray> headers; // each request's head, request line included

    // A loopback address on which nothing listens: a connection there is refused.
    static QUrl refusingUrl(const QString& path);

private:
    void serve(QTcpSocket* socket);

    QTcpServer* server_;
    QHash<QString, Response> responses_;
    QHash<QTcpSocket*, QByteArray> pending_; // what each connection has sent so far
};

} // namespace testsupport
