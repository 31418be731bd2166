#pragma once

#include <QString>
#include <stdexcept>

namespace platform {

// The program's one exception type. Its message is what the user or the log sees,
// so it is kept as a QString rather than squeezed through what().
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    QString message() const { return message_; }

private:
    QString message_;
};

// The text of any exception as the program shows it.
QString messageOf(const std::exception& e);

} // namespace platform
