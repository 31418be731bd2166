#pragma once

#include <QString>

class QWidget;

// The one routine through which the program shows a message box. A caption of exactly
// "Application.Title" stands for the application's title. Returns the button pressed
// (1 OK, 2 Cancel) or 0 when no box was shown.
int MsgBox(const QString& Text, unsigned Flags, const QString& Caption,
           QWidget* WindowToCenterIn = nullptr);
