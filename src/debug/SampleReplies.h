#pragma once

#include <QByteArray>
#include <QString>
#include <array>

namespace debug {

// One of the replies "Send Command" runs through the parser, byte for byte as an
// inverter sends it: the text, then the check bytes it puts before its carriage return
// (the CRC of the text, high byte first; some replies carry only the high byte, some
// none). The carriage return itself is not part of it.
struct SampleReply {
    const char* command; // the command the reply answers, as handed to the parser
    const char* text;
    QByteArray checkBytes;

    QByteArray bytes() const;
    // The reply the way the device link hands replies over: one character per byte.
    QString reply() const;
};

// The ten samples, in the order they are parsed: the clock first, then a refusal,
// the identity and ratings, the general status and the battery current.
const std::array<SampleReply, 10>& sampleReplies();

} // namespace debug
