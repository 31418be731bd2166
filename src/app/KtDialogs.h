#pragma once

#include <QString>

class QWidget;

// The one routine through which the program shows a message box: a standard box,
// top-most, centred over WindowToCenterIn (none: GetTopWindow) and kept inside the
// work area of that window's monitor. A caption of exactly "Application.Title" stands
// for the application's title. Returns the button pressed (1 OK, 2 Cancel) or 0 when
// no box was shown.
int MsgBox(const QString& Text, unsigned Flags, const QString& Caption,
           QWidget* WindowToCenterIn = nullptr);

// The window a box centres over by default: the active modal or pop-up window, else
// the active window, else the main window; only a visible one counts. None: the box
// goes where the toolkit puts it.
QWidget* GetTopWindow();

// Moves WindowToCenter to the centre of WindowToStay, inside the work area of the
// monitor WindowToStay is on. Both are measured with their frames.
void CenterWindow(QWidget* WindowToStay, QWidget* WindowToCenter);
