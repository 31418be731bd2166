// The main window's device-link operations.
#include "formMain.h"

void TfrmMain::JoinCommandThread() {}
