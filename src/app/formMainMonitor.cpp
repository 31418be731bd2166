// The main window's monitoring operations: poll cycle, dashboard and dials.
#include "formMain.h"

#include "platform/Timer.h"

#include <QCheckBox>

void TfrmMain::ClearFields() {}

void TfrmMain::SetupAnalogMeters() {}

void TfrmMain::chkPollClick() { tmrPoll->setEnabled(chkPoll->isChecked()); }

void TfrmMain::tmrPollTimer() {}

void TfrmMain::ProcessReturnString(QString CommandStr, QString ReturnStr) {
    Q_UNUSED(CommandStr);
    Q_UNUSED(ReturnStr);
}
