#pragma once

// The ten built-in sample replies of the Debug tab, byte for byte: the text, then the
// check bytes the inverter puts before its carriage return (the CRC of the text, high
// byte first; some samples hold only the high byte, one none at all).

#include <QString>
#include <array>
#include <initializer_list>

namespace samples {

struct SampleReply {
    const char* command;
    const char* text;
    std::initializer_list<unsigned char> check;
    int length; // bytes in all

    QString reply() const {
        QString out = QString::fromLatin1(text);
        for (unsigned char b : check)
            out += QChar(b);
        return out;
    }
};

inline const std::array<SampleReply, 10>& debugSamples() {
    static const std::array<SampleReply, 10> table{{
        {"QT", "(20160304063144", {0xC6, 0xCA}, 17},
        {"QCHGS", "^0", {0x1B, 0xE3}, 4},
        {"QPI", "(PI16", {0x9C, 0xAF}, 7},
        {"QID", "(96131410100029", {0xA1}, 16},
        {"QVFW", "(VERFW:00003.10", {0xE8}, 16},
        {"QVFW2", "(VERFW2:00000.31", {}, 16},
        {"QMD", "(###########PV3K ###3000 99 1/1 360 230 04 12.0", {0xE1}, 48},
        {"QPIRI", "(230.0 50.0 013.0 230.0 013.0 18.0 048.0 1 10 0", {0x86, 0x42}, 49},
        {"QPIGS",
         "(235.6 101382 50.0 0002.7 236.4 00542 50.0 002.2 021 476.0 476.0 057.6 ---.- 094 00012 "
         "00000 ------ 107.9 ---.- ---.- 044.0 B---101101",
         {0xE3, 0xA2},
         136},
        {"QCHGS", "(11.1 52.8 25.0 57.6(", {}, 21},
    }};
    return table;
}

} // namespace samples
