#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QSerialPort;

namespace platform {

// A serial port with the program's fixed line settings: 2400 baud, 8 data bits, no
// parity, 1 stop bit, no flow control of any kind, DTR and RTS held inactive where the
// device lets us. It lives on the GUI thread and reports there. Failures raise Error
// with the system's message.
class SerialPort : public QObject {
    Q_OBJECT
public:
    static constexpr int kBaudRate = 2400;
    static constexpr int kDataBits = 8;
    static constexpr int kStopBits = 1;

    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    // "COMn" names the n-th serial device of this computer ("COM1" the first); any
    // other name is the device's name or path as it stands ("/dev/ttyUSB0").
    QString Port() const { return port_; }
    void setPort(const QString& port) { port_ = port; }

    // Opens the port and raises the after-open event; does nothing when it is open.
    void Open();
    // Closes the port and raises the after-close event; does nothing when it is closed.
    void Close();
    bool Connected() const;

    // Writes the low byte of each character and returns once they have all gone out.
    void WriteStr(const QString& text);
    // Reads at most `count` bytes that have arrived, one character per byte; returns
    // how many were read.
    int ReadStr(QString& text, int count);

    void setOnAfterOpen(std::function<void()> handler) { onAfterOpen_ = std::move(handler); }
    void setOnAfterClose(std::function<void()> handler) { onAfterClose_ = std::move(handler); }
    // Runs on the event loop when bytes have arrived, with how many are waiting; behind
    // the exception guard like every event entry.
    void setOnRxChar(std::function<void(int count)> handler) { onRxChar_ = std::move(handler); }

private:
    void onReadyRead();
    void onError();
    [[noreturn]] void raise(const QString& what);

    std::unique_ptr<QSerialPort> serial_;
    // Set while a call of ours raises its own failure, so it is not reported twice.
    bool raising_ = false;
    QString port_ = QStringLiteral("COM1");
    std::function<void()> onAfterOpen_;
    std::function<void()> onAfterClose_;
    std::function<void(int)> onRxChar_;
};

// What a port name opens, given the system locations of the serial devices present.
// "COMn" (any letter case) is the n-th of them in natural order (ttyS2 before ttyS10);
// empty when there are fewer. Any other name is returned as it stands.
QString resolveSerialPortName(const QString& port, QStringList devices);

} // namespace platform
