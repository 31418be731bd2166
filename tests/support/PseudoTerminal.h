#pragma once

// A pseudo-terminal pair for the serial tests: the program opens the slave side as its
// serial device, the test plays the far end on the master side.

#include <QByteArray>
#include <QString>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace testsupport {

class PseudoTerminal {
public:
    PseudoTerminal() {
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) == 0)
            path_ = QString::fromLocal8Bit(name);
    }
    ~PseudoTerminal() {
        closeFarEnd();
        if (slave_ >= 0)
            ::close(slave_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool ok() const { return !path_.isEmpty(); }
    // The device the program opens.
    const QString& path() const { return path_; }
    int slaveFd() const { return slave_; }

    // Everything the far end has received within a short while.
    QByteArray receivedAtFarEnd() const {
        QByteArray bytes;
        pollfd p{master_, POLLIN, 0};
        while (::poll(&p, 1, 100) > 0 && (p.revents & POLLIN)) {
            char buffer[256];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, n);
        }
        return bytes;
    }
    bool sendFromFarEnd(const QByteArray& bytes) const {
        return ::write(master_, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // The far end hangs up, as an unplugged adapter would.
    void closeFarEnd() {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    QString path_;
};

} // namespace testsupport
