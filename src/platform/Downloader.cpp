/*
 * Runs one GET at a time on the event loop and gathers the answer in memory. start() checks the
 * address, clears what the last download left and sends the request. Each readyRead appends under
 * the size cap, finished records status and header and picks the outcome, and the single-shot
 * timer ends it as timed out. Every way out of Busy passes through end(), so the first outcome
 * stands and later signals change nothing. waitSleeping() lets a caller block while events move
 * the transfer on.
 */
#include "Downloader.h"

#include "Application.h"
#include "Error.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace platform {

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

Downloader::Downloader(QObject* parent)
    : QObject(parent), manager_(std::make_unique<QNetworkAccessManager>()),
      timeout_(new QTimer(this)) {
    timeout_->setSingleShot(true);
    connect(timeout_, &QTimer::timeout, this, [this] { end(State::TimedOut); });
}

Downloader::~Downloader() {
    // The reply's signals are cut before aborting, so the finished() that abort emits cannot reach
    // a handler of an object being destroyed.
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        delete reply_;
    }
}

void Downloader::start(const QUrl& url) {
    if (busy())
        throw Error(QStringLiteral("A download is already running."));
    if (!url.isValid())
        throw Error(url.errorString());
    if (!isWebAddress(url))
        throw Error(QStringLiteral("Not an http or https address: ") + url.toDisplayString());

    // The previous reply is cut loose before deletion, so none of its signals reach the new
    // download's handlers.
    if (reply_) {
        reply_->disconnect(this);
        delete reply_;
        reply_ = nullptr;
    }
    data_.clear();
    contentType_.clear();
    error_.clear();
    httpStatus_ = 0;

    QNetworkRequest request(url);
    // Always the server's current answer: the version list must never come from a
    // stale copy, and nothing of ours is left behind on disk.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    // Redirects are followed, but never from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);

    state_ = State::Busy;
    reply_ = manager_->get(request);
    connect(reply_, &QNetworkReply::readyRead, this, &Downloader::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &Downloader::onFinished);
    if (timeoutMs_ > 0)
        timeout_->start(timeoutMs_);
}

void Downloader::onReadyRead() {
    if (!busy())
        return;
    // Checked before reading, so a batch that would pass the cap is never taken in: with the
    // default 8 MiB cap, 8 MiB held plus one waiting byte fails.
    if (data_.size() + reply_->bytesAvailable() > maxSize_) {
        end(State::Failed, QStringLiteral("The answer from %1 is larger than %2 bytes.")
                               .arg(reply_->url().toDisplayString())
                               .arg(maxSize_));
        return;
    }
    data_ += reply_->readAll();
}

void Downloader::onFinished() {
    if (!busy())
        return;
    // Bytes that came with the finished signal are read first; that read may pass the cap and end
    // the download, hence the second check.
    onReadyRead();
    if (!busy())
        return;
    httpStatus_ = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    contentType_ = reply_->rawHeader("Content-Type");
    if (reply_->error() != QNetworkReply::NoError) {
        end(State::Failed, reply_->errorString());
        return;
    }
    // A reply without a status reads 0 here and fails like any status outside 200..299.
    if (httpStatus_ < 200 || httpStatus_ > 299) {
        const QString reason =
            reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        end(State::Failed, QStringLiteral("The server at %1 answered %2 %3")
                               .arg(reply_->url().toDisplayString())
                               .arg(httpStatus_)
                               .arg(reason)
                               .trimmed());
        return;
    }
    end(State::Finished);
}

void Downloader::end(State state, const QString& message) {
    // A later call is ignored, so a time-out after a failure keeps the failure's message.
    if (!busy())
        return;
    state_ = state;
    error_ = message;
    timeout_->stop();
    // Aborting emits the reply's finished() at once; the state is already final, so
    // the handler ignores it.
    if (reply_ && state != State::Finished)
        reply_->abort();
}

bool Downloader::waitSleeping(int limitMs, int stepMs, const std::function<bool()>& quit) {
    // A step below 1 ms becomes 1, so every pass brings the wait closer to its limit; a limit of 0
    // or less sleeps not at all.
    stepMs = std::max(stepMs, 1);
    int slept = 0;
    while (busy() && slept < limitMs) {
        if (terminated() || (quit && quit()))
            break;
        QThread::msleep(static_cast<unsigned long>(stepMs));
        slept += stepMs;
        processMessages();
    }
    return !busy();
}

} // namespace platform
