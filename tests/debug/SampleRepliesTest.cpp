// The Debug tab's ten sample replies: byte for byte, with the check bytes an inverter
// would have put before its carriage return.
#include "debug/SampleReplies.h"

#include "link/Framing.h"
#include "platform/Strings.h"

#include <gtest/gtest.h>

namespace {

struct Documented {
    const char* command;
    const char* text;
    int checkBytes; // how many of the CRC's bytes follow the text, high byte first
    int length;
};

const Documented kDocumented[10] = {
    {"QT", "(20160304063144", 2, 17},
    {"QCHGS", "^0", 2, 4},
    {"QPI", "(PI16", 2, 7},
    {"QID", "(96131410100029", 1, 16},
    {"QVFW", "(VERFW:00003.10", 1, 16},
    {"QVFW2", "(VERFW2:00000.31", 0, 16},
    {"QMD", "(###########PV3K ###3000 99 1/1 360 230 04 12.0", 1, 48},
    {"QPIRI", "(230.0 50.0 013.0 230.0 013.0 18.0 048.0 1 10 0", 2, 49},
    {"QPIGS",
     "(235.6 101382 50.0 0002.7 236.4 00542 50.0 002.2 021 476.0 476.0 057.6 ---.- 094 00012 "
     "00000 ------ 107.9 ---.- ---.- 044.0 B---101101",
     2, 136},
    {"QCHGS", "(11.1 52.8 25.0 57.6(", 0, 21},
};

TEST(SampleReplies, AreTheDocumentedBytesWithTheirCheckBytesInOrder) {
    const auto& samples = debug::sampleReplies();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Documented& d = kDocumented[i];
        SCOPED_TRACE(d.command);
        EXPECT_STREQ(samples[i].command, d.command);
        const QByteArray text(d.text);
        const quint16 crc = devlink::GetCRC(QString::fromLatin1(text));
        QByteArray check;
        check.append(char(crc >> 8)).append(char(crc & 0xFF));
        check.truncate(d.checkBytes);
        EXPECT_EQ(samples[i].bytes().toHex(' '), (text + check).toHex(' '));
        EXPECT_EQ(samples[i].bytes().size(), d.length);
    }
    // The documented check bytes of two of them, spelled out.
    EXPECT_EQ(samples[0].bytes().right(2), QByteArray::fromHex("C6CA"));
    EXPECT_EQ(samples[8].bytes().right(2), QByteArray::fromHex("E3A2"));
}

TEST(SampleReplies, ReachTheParserAsOneCharacterPerByte) {
    for (const auto& sample : debug::sampleReplies()) {
        SCOPED_TRACE(sample.command);
        EXPECT_EQ(sample.reply().size(), sample.bytes().size());
        EXPECT_EQ(platform::textToBytes(sample.reply()), sample.bytes());
    }
}

} // namespace
