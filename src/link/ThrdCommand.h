#pragma once

#include "link/LinkHost.h"
#include "platform/HidDevice.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// One exchange with the inverter on a thread of its own: it binds the device's data
// handler to itself, writes the frame in output reports and then only waits (200 steps of
// 10 ms). The reply's reports arrive on the GUI thread; the first one holding a carriage
// return hands command and reply to the parser. The exchange ends exactly once, by the
// reply, the time-out or a failure, whichever comes first: the idle data handler is bound
// again, then the in-flight mark is cleared.
//
// The main window owns the object and joins its thread; it never frees itself. It holds
// its own reference to the device, so a device released by the controller meanwhile stays
// a valid object (its writes fail) until the exchange is over.
class TThrdCommand {
public:
    struct Wait {
        int steps = 200;
        std::chrono::milliseconds step{10};
    };
    // Tests shorten the wait; the program keeps 200 x 10 ms.
    static void SetWaitForTests(Wait wait);
    static Wait DefaultWait();

    // `Command` is the command as the caller passed it (the parser recognises the reply by
    // it); `CommandStr` the frame without its closing carriage return.
    TThrdCommand(devlink::LinkHost& host, std::shared_ptr<platform::HidDevice> Device,
                 QString Command, QByteArray CommandStr);
    ~TThrdCommand();
    TThrdCommand(const TThrdCommand&) = delete;
    TThrdCommand& operator=(const TThrdCommand&) = delete;

    // Starts the thread; throws when the system refuses one.
    void Start();
    // Waits until the thread has returned. GUI thread; never from inside the exchange's
    // own hand-over.
    void Join();

    bool Terminated() const;
    // The exchange has ended (reply, time-out or failure).
    bool Ended() const { return ended_.load(); }

    const std::shared_ptr<platform::HidDevice> Device;
    const QByteArray CommandStr;
    const QString Command;

private:
    void Execute();
    void WriteReports(int ToWrite);
    void DevData(platform::HidDevice& HidDev, quint8 ReportID, const quint8* Data, quint16 Size);
    void UpdateReturnValues();
    // True for the one caller that gets to end the exchange.
    bool ClaimEnd();
    void EndExchange();
    void Trace(const QString& line);

    devlink::LinkHost& host_;
    const Wait wait_;
    QString ReturnStr; // GUI thread only
    std::atomic<bool> ended_{false};
    // Reports read before the last report of the frame began to go out cannot be the
    // answer to it (a late reply to an earlier exchange): they go to the idle handler.
    std::atomic<quint64> replyFrom_{~quint64(0)};
    mutable std::mutex waitMutex_;
    std::condition_variable wake_;
    bool terminated_ = false; // guarded by waitMutex_
    std::thread thread_;
};
