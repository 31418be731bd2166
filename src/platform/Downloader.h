#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace platform {

// Fetches one http or https address into memory with a GET, on the GUI thread's event
// loop: start() returns at once and the transfer moves on while events run. Never from
// or into a cache, and without any user interface: a server that asks for credentials
// or presents a certificate that does not verify fails the download.
class Downloader : public QObject {
    Q_OBJECT
public:
    enum class State {
        Idle,
        Busy,
        Finished, // complete, with an HTTP success status
        Failed,   // a network or HTTP error; errorString() says which
        TimedOut, // the time-out passed first; what arrived so far is kept
    };

    // What a peer may make us hold in memory; a larger answer fails the download.
    static constexpr qint64 kDefaultMaxSize = 8 * 1024 * 1024;

    explicit Downloader(QObject* parent = nullptr);
    // A download still running is aborted.
    ~Downloader() override;

    // Counted from start(); <= 0 means none.
    void setTimeout(int msecs) { timeoutMs_ = msecs; }
    void setMaxSize(qint64 bytes) { maxSize_ = bytes; }

    // Throws Error for an address that is not an absolute http or https one, and when
    // a download is already running.
    void start(const QUrl& url);

    // Sleeps `stepMs`, then runs pending events, while busy and fewer than `limitMs`
    // have been slept; only the sleeps are counted. Ends at once when the program is
    // asked to end (terminate()) or `quit` says so. Returns whether the download is no
    // longer busy.
    bool waitSleeping(int limitMs, int stepMs, const std::function<bool()>& quit = {});

    State state() const { return state_; }
    bool busy() const { return state_ == State::Busy; }
    const QByteArray& data() const { return data_; }
    int httpStatus() const { return httpStatus_; }
    // The Content-Type header's value, as sent.
    QByteArray contentType() const { return contentType_; }
    QString errorString() const { return error_; }

private:
    void onReadyRead();
    void onFinished();
    // Leaves Busy for good: later signals of the reply change nothing.
    void end(State state, const QString& message = {});

    std::unique_ptr<QNetworkAccessManager> manager_;
    QNetworkReply* reply_ = nullptr; // owned; deleted by the destructor or the next start()
    QTimer* timeout_ = nullptr;
    int timeoutMs_ = 0;
    qint64 maxSize_ = kDefaultMaxSize;
    State state_ = State::Idle;
    QByteArray data_;
    int httpStatus_ = 0;
    QByteArray contentType_;
    QString error_;
};

// True for an absolute http or https address with a host.
bool isWebAddress(const QUrl& url);

} // namespace platform
