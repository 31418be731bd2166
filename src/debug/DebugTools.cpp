#include "DebugTools.h"

#include <cstdint>

namespace debug {

QString GetValidator(const QString& inp) {
    // Unsigned so that a very long text wraps instead of overflowing; the low 8 bits
    // are the same either way.
    std::uint32_t sum = 0;
    for (const QChar c : inp)
        sum += c.unicode();
    return QStringLiteral("%1").arg(sum & 0xFFu, 3, 10, QChar(u'0'));
}

} // namespace debug
