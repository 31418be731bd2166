#include "SerialPort.h"

#include "Error.h"
#include "ExceptionGuard.h"
#include "Strings.h"

#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <algorithm>

namespace platform {

namespace {

// At 2400 baud a byte takes about 4.2 ms on the line; the limit allows for twice that
// and a fixed margin, so only a port that has stopped sending runs into it.
int writeLimitMs(qsizetype bytes) {
    return 2000 + int(std::min<qsizetype>(bytes, 1 << 20)) * 9;
}

// "ttyS10" sorts after "ttyS2": the trailing number counts as a number.
bool naturalLess(const QString& a, const QString& b) {
    static const QRegularExpression trailingNumber(QStringLiteral("^(.*?)(\\d+)$"));
    const auto ma = trailingNumber.match(a);
    const auto mb = trailingNumber.match(b);
    if (ma.hasMatch() && mb.hasMatch() && ma.captured(1) == mb.captured(1)) {
        const QString na = ma.captured(2), nb = mb.captured(2);
        const QString pa = na.rightJustified(nb.size(), u'0');
        const QString pb = nb.rightJustified(na.size(), u'0');
        if (pa != pb)
            return pa < pb;
    }
    return a < b;
}

} // namespace

QString resolveSerialPortName(const QString& port, QStringList devices) {
    static const QRegularExpression com(QStringLiteral("^COM([1-9]\\d{0,3})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto match = com.match(port);
    if (!match.hasMatch())
        return port;
    std::sort(devices.begin(), devices.end(), naturalLess);
    const int index = match.captured(1).toInt() - 1;
    return index < devices.size() ? devices[index] : QString();
}

SerialPort::SerialPort(QObject* parent)
    : QObject(parent), serial_(std::make_unique<QSerialPort>()) {
    connect(serial_.get(), &QSerialPort::readyRead, this, [this] { onReadyRead(); });
    connect(serial_.get(), &QSerialPort::errorOccurred, this, [this] { onError(); });
}

SerialPort::~SerialPort() {
    // No after-close event from a port that is going away with its owner.
    serial_->disconnect(this);
    serial_->close();
}

void SerialPort::raise(const QString& what) {
    const QString message = serial_->errorString();
    serial_->clearError();
    throw Error(what + QStringLiteral(": ") + message);
}

void SerialPort::Open() {
    if (Connected())
        return;
    QStringList devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        devices << info.systemLocation();
    const QString location = resolveSerialPortName(port_, devices);
    if (location.isEmpty())
        throw Error(QStringLiteral("Cannot open %1: there is no such serial port on this computer.")
                        .arg(port_));

    serial_->setPortName(location);
    serial_->setBaudRate(kBaudRate);
    serial_->setDataBits(QSerialPort::Data8);
    serial_->setParity(QSerialPort::NoParity);
    serial_->setStopBits(QSerialPort::OneStop);
    serial_->setFlowControl(QSerialPort::NoFlowControl);
    {
        const QScopedValueRollback quiet(raising_, true);
        if (!serial_->open(QIODevice::ReadWrite))
            raise(QStringLiteral("Cannot open %1").arg(port_));
        // Opening raises both lines on a real port; pseudo-terminals and some adapters
        // have neither, which is no error for us.
        serial_->setDataTerminalReady(false);
        serial_->setRequestToSend(false);
        serial_->clearError();
    }
    if (onAfterOpen_)
        onAfterOpen_();
}

void SerialPort::Close() {
    if (!Connected())
        return;
    serial_->close();
    serial_->clearError();
    if (onAfterClose_)
        onAfterClose_();
}

bool SerialPort::Connected() const {
    return serial_->isOpen();
}

void SerialPort::WriteStr(const QString& text) {
    if (!Connected())
        throw Error(QStringLiteral("Cannot write to %1: the port is not open.").arg(port_));
    // The low byte of each character, not a Latin-1 conversion, which would turn
    // every character above 0xFF into "?".
    QByteArray bytes(text.size(), '\0');
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = char(text[i].unicode() & 0xFF);
    if (bytes.isEmpty())
        return;
    const QScopedValueRollback quiet(raising_, true);
    if (serial_->write(bytes) != bytes.size())
        raise(QStringLiteral("Cannot write to %1").arg(port_));
    while (serial_->bytesToWrite() > 0) {
        if (!serial_->waitForBytesWritten(writeLimitMs(serial_->bytesToWrite())))
            raise(QStringLiteral("Cannot write to %1").arg(port_));
    }
}

int SerialPort::ReadStr(QString& text, int count) {
    if (!Connected())
        throw Error(QStringLiteral("Cannot read from %1: the port is not open.").arg(port_));
    const QByteArray bytes = serial_->read(std::max(count, 0));
    text = bytesToText(bytes);
    return int(bytes.size());
}

void SerialPort::onReadyRead() {
    const auto waiting = serial_->bytesAvailable();
    if (onRxChar_ && waiting > 0)
        guarded([&] { onRxChar_(int(std::min<qint64>(waiting, INT_MAX))); });
}

void SerialPort::onError() {
    const QSerialPort::SerialPortError error = serial_->error();
    if (error == QSerialPort::NoError || raising_)
        return;
    const QString message = QStringLiteral("%1: %2").arg(port_, serial_->errorString());
    serial_->clearError();
    // Only reading fails on its own, and a port that cannot be read (an unplugged
    // adapter, a far end that hung up) keeps signalling that it can: left open, it
    // would report the same failure without end. It is closed before the report, whose
    // box runs events.
    guarded([this] { Close(); });
    reportException(message);
}

} // namespace platform
