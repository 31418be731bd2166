#pragma once

#include "platform/HidDevice.h"
#include "platform/Locks.h"

#include <QString>

namespace devlink {

// What the device link needs from the main window. The link room cannot include the
// application's headers; the hub implements this.
class LinkHost {
public:
    virtual ~LinkHost() = default;

    // ---- Any thread ----
    // Trace lines are written only while this holds.
    virtual bool FullLogging() const = 0;
    // One line to the activity log; the write takes the log's lock itself.
    virtual void WriteLog(const QString& Line) = 0;
    // The log's lock, held around a group of lines.
    [[nodiscard]] virtual platform::CriticalHold HoldLog() = 0;
    // Clears the in-flight mark under its lock.
    virtual void ClearSendingRequest() = 0;
    // The idle data handler, bound to a device between exchanges.
    virtual platform::HidDataEvent IdleDataHandler() = 0;

    // ---- GUI thread ----
    virtual void ClearMemo() = 0;
    virtual void AddMemoLine(const QString& Line) = 0;
    // The reply parser's entry.
    virtual void ProcessReturnString(const QString& CommandStr, const QString& ReturnStr) = 0;
    // Blanks the displays after the inverter has gone.
    virtual void ClearFields() = 0;
};

} // namespace devlink
