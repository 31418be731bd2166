#pragma once

// Mouse input delivered the way the window system delivers it: to the top-level window,
// which hands it to the child under the mouse, passes what that child leaves on to its
// parents, and keeps the pressed child as the receiver of the release.

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace testsupport {

inline void sendMouse(QWidget* over, QPoint local, QEvent::Type type, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
    QWidget* top = over->window();
    top->show();
    const QPointF inWindow = over->mapTo(top, local);
    QMouseEvent event(type, inWindow, over->mapToGlobal(QPointF(local)), button, buttons,
                      Qt::NoModifier);
    QGuiApplication::sendEvent(top->windowHandle(), &event);
}

inline void clickAt(QWidget* over, QPoint local, Qt::MouseButton button = Qt::LeftButton) {
    sendMouse(over, local, QEvent::MouseButtonPress, button, button);
    sendMouse(over, local, QEvent::MouseButtonRelease, button, Qt::NoButton);
}

// Press, release, then the second press as the window system reports it.
inline void doubleClickAt(QWidget* over, QPoint local) {
    clickAt(over, local);
    sendMouse(over, local, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
    sendMouse(over, local, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
}

} // namespace testsupport
