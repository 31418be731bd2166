/*
 * Builds the program's exception with its message in what() as well, and turns any exception into
 * display text.
 */
#include "Error.h"

namespace platform {

Error::Error(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

QString messageOf(const std::exception& e) {
    if (const auto* own = dynamic_cast<const Error*>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

} // namespace platform
