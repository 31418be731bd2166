/*
 * Shows every message box through the platform's box routine and places it. MsgBox settles the
 * caption and the window to centre over, and hands the platform a callback. When the platform
 * calls it with the box, CenterWindow centres the box over that window with centreInWorkArea.
 * GetTopWindow supplies the window when the caller names none.
 */
#include "KtDialogs.h"

#include "app/WindowGeometry.h"
#include "app/formMain.h"
#include "platform/Application.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {

// A null pointer and a hidden window both give null, so GetTopWindow goes on to the next
// candidate.
QWidget* ifVisible(QWidget* window) {
    return window && window->isVisible() ? window : nullptr;
}

} // namespace

QWidget* GetTopWindow() {
    // The cast gives the braced list one element type, QWidget*, so the loop can take it as an
    // initializer list. frmMain may be null here.
    for (QWidget* candidate : {QApplication::activeModalWidget(), QApplication::activePopupWidget(),
                               QApplication::activeWindow(), static_cast<QWidget*>(frmMain)}) {
        if (QWidget* window = ifVisible(candidate))
            return window;
    }
    return nullptr;
}

void CenterWindow(QWidget* WindowToStay, QWidget* WindowToCenter) {
    // A window on no screen leaves the box where the platform put it.
    const QScreen* screen = WindowToStay->screen();
    if (!screen)
        return;
    const QPoint at = centreInWorkArea(toWinRect(WindowToStay->frameGeometry()),
                                       WindowToCenter->frameGeometry().size(),
                                       toWinRect(screen->availableGeometry()));
    WindowToCenter->move(at);
}

int MsgBox(const QString& Text, unsigned Flags, const QString& Caption, QWidget* WindowToCenterIn) {
    try {
        const QString caption =
            Caption == QLatin1String("Application.Title") ? platform::applicationTitle() : Caption;
        // Watched: the window may go away (the splash closing) before the box is placed.
        const QPointer<QWidget> centre = WindowToCenterIn ? WindowToCenterIn : GetTopWindow();
        // The callback reads the QPointer when it is called. If the window has been destroyed by
        // then, the box is not moved.
        return platform::showMessageBox(Text, Flags, caption, centre, [&centre](QWidget* box) {
            if (centre)
                CenterWindow(centre, box);
        });
    } catch (...) {
        // Any exception, from resolving the caption or from the platform, counts as no box shown.
        return 0;
    }
}
