#include "SampleReplies.h"

#include "platform/Strings.h"

namespace debug {

namespace {

QByteArray bytesOf(const char* text, std::initializer_list<unsigned char> checkBytes) {
    QByteArray bytes(text);
    for (const unsigned char b : checkBytes)
        bytes.append(char(b));
    return bytes;
}

} // namespace

QString SampleReply::reply() const {
    return platform::bytesToText(bytes);
}

const std::array<SampleReply, 10>& sampleReplies() {
    static const std::array<SampleReply, 10> table{{
        {"QT", bytesOf("(20160304063144", {0xC6, 0xCA})},
        {"QCHGS", bytesOf("^0", {0x1B, 0xE3})},
        {"QPI", bytesOf("(PI16", {0x9C, 0xAF})},
        {"QID", bytesOf("(96131410100029", {0xA1})},
        {"QVFW", bytesOf("(VERFW:00003.10", {0xE8})},
        {"QVFW2", bytesOf("(VERFW2:00000.31", {})},
        {"QMD", bytesOf("(###########PV3K ###3000 99 1/1 360 230 04 12.0", {0xE1})},
        {"QPIRI", bytesOf("(230.0 50.0 013.0 230.0 013.0 18.0 048.0 1 10 0", {0x86, 0x42})},
        {"QPIGS", bytesOf("(235.6 101382 50.0 0002.7 236.4 00542 50.0 002.2 021 476.0 476.0 "
                          "057.6 ---.- 094 00012 00000 ------ 107.9 ---.- ---.- 044.0 B---101101",
                          {0xE3, 0xA2})},
        {"QCHGS", bytesOf("(11.1 52.8 25.0 57.6(", {})},
    }};
    return table;
}

} // namespace debug
