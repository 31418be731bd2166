#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace platform {

// Style flags and results of the standard message box, with the values the
// program's callers pass and expect.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ICONERROR = 0x10,
};
enum : int {
    IDOK = 1,
    IDCANCEL = 2,
};

// Called once the box has its final size and before it first appears, so that the
// caller can place it. Receives the box's top-level window.
using MessageBoxPlacer = std::function<void(QWidget* box)>;

// Shows a modal, top-most standard box and returns the button pressed (IDOK, IDCANCEL),
// or 0 when no box could be shown. The box has no parent: a window that goes away
// while the box is up (the splash) cannot take the box with it. `centreOn` is only
// passed on to a test handler; placing the box is the placer's job.
int showMessageBox(const QString& text, unsigned flags, const QString& caption, QWidget* centreOn,
                   const MessageBoxPlacer& place = {});

// Tests answer boxes without showing them: the handler receives what would have been
// shown and returns the button "pressed". Returns the previous handler.
struct MessageBoxRequest {
    QString text;
    unsigned flags = 0;
    QString caption;
    QWidget* centreOn = nullptr;
};
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

} // namespace platform
