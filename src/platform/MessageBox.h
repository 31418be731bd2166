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

// Shows a modal standard box and returns the button pressed (IDOK, IDCANCEL), or 0
// when no box could be shown.
int showMessageBox(const QString& text, unsigned flags, const QString& caption, QWidget* centreOn);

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
