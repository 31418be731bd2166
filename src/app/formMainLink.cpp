// The main window's device-link operations.
#include "formMain.h"

#include "platform/Application.h"

void TfrmMain::JoinCommandThread() {}

void TfrmMain::SendCommand(const QString& CommandStr, TCommandType CmdType, bool UseSec,
                           bool UseCRC) {
    Q_UNUSED(CommandStr);
    Q_UNUSED(CmdType);
    Q_UNUSED(UseSec);
    Q_UNUSED(UseCRC);
    platform::processMessages();
}
