#pragma once

// Mouse input delivered the way the window system delivers it: through the platform's
// input queue to the top-level window, which hands it to the child under the mouse,
// passes what that child leaves on to its parents, keeps the pressed child as the
// receiver of the release, and turns the second press of a double click into a
// double-click event.

#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace testsupport {

inline QWindow* shownWindowOf(QWidget* over) {
    QWidget* top = over->window();
    top->show();
    return top->windowHandle();
}

inline QPoint inWindow(QWidget* over, QPoint local) {
    return over->mapTo(over->window(), local);
}

inline void clickAt(QWidget* over, QPoint local, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(shownWindowOf(over), button, Qt::NoModifier, inWindow(over, local));
}

inline void pressAt(QWidget* over, QPoint local) {
    QTest::mousePress(shownWindowOf(over), Qt::LeftButton, Qt::NoModifier, inWindow(over, local));
}

inline void releaseAt(QWidget* over, QPoint local) {
    QTest::mouseRelease(shownWindowOf(over), Qt::LeftButton, Qt::NoModifier, inWindow(over, local));
}

inline void doubleClickAt(QWidget* over, QPoint local) {
    QTest::mouseDClick(shownWindowOf(over), Qt::LeftButton, Qt::NoModifier, inWindow(over, local));
}

} // namespace testsupport
