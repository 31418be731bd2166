#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace platform {

// A window timer as the program's handlers expect it: enabling a running timer does
// not restart it; changing the interval of a running timer restarts it; an interval
// of zero or less never fires. The handler runs on the GUI thread behind the
// exception guard. Handlers disable their own timer first and re-arm it when needed.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(int intervalMs = 1000, QObject* parent = nullptr);

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    int interval() const { return interval_; }
    void setInterval(int intervalMs);
    void setOnTimer(std::function<void()> handler) { handler_ = std::move(handler); }

    // True while the underlying timer would fire (enabled with a positive interval).
    bool isArmed() const { return timer_.isActive(); }

private:
    void restart();

    QTimer timer_;
    std::function<void()> handler_;
    int interval_;
    bool enabled_ = false;
};

} // namespace platform
