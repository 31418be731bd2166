#pragma once

#include <QString>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace testsupport {

// Why a test skips when it cannot arrange what it needs: what it tried and the system's
// word for the step that failed, led by what is missing. The kernel refuses such steps
// to a user who is not root, and to a root without the full rights, as in a container.
inline QString cannotArrange(const char* what, const QString& step, int error) {
    QString missing = QStringLiteral("not possible here: ");
    if (error == EPERM || error == EACCES)
        missing = ::geteuid() == 0 ? QStringLiteral("needs rights this root lacks: ")
                                   : QStringLiteral("needs root: ");
    return missing + QString::fromUtf8(what) + QStringLiteral(" (") + step + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(error)) + u')';
}

} // namespace testsupport
