/*
 * Holds the sample inverter replies as fixed rows; bytes joins a row's text and check bytes, and
 * reply widens those bytes into text for the parser.
 */
#include "SampleReplies.h"

#include "platform/Strings.h"

namespace debug {

// No carriage return is added; an empty checkBytes leaves the text alone.
QByteArray SampleReply::bytes() const {
    return QByteArray(text) + checkBytes;
}

QString SampleReply::reply() const {
    return platform::bytesToText(bytes());
}

const std::array<SampleReply, 10>& sampleReplies() {
    // Built once, on the first call. QCHGS appears in two rows with different replies, so a
    // command name does not pick out a single row.
    static const std::array<SampleReply, 10> table{{
        {"QT", "(20160304063144", QByteArray::fromHex("C6CA")},
        {"QCHGS", "^0", QByteArray::fromHex("1BE3")},
        {"QPI", "(PI16", QByteArray::fromHex("9CAF")},
        {"QID", "(96131410100029", QByteArray::fromHex("A1")},
        {"QVFW", "(VERFW:00003.10", QByteArray::fromHex("E8")},
        {"QVFW2", "(VERFW2:00000.31", {}},
        {"QMD", "(###########PV3K ###3000 99 1/1 360 230 04 12.0", QByteArray::fromHex("E1")},
        {"QPIRI", "(230.0 50.0 013.0 230.0 013.0 18.0 048.0 1 10 0", QByteArray::fromHex("8642")},
        {"QPIGS",
         "(235.6 101382 50.0 0002.7 236.4 00542 50.0 002.2 021 476.0 476.0 057.6 ---.- 094 00012 "
         "00000 ------ 107.9 ---.- ---.- 044.0 B---101101",
         QByteArray::fromHex("E3A2")},
        {"QCHGS", "(11.1 52.8 25.0 57.6(", {}},
    }};
    return table;
}

} // namespace debug
