/*
 * Checks the trim routines and the one-character-per-byte conversion between bytes and text.
 */
#include "platform/Strings.h"

#include <gtest/gtest.h>

namespace {

// Every code up to and including 0x20 counts as blank, so 0x01 and 0x1F are stripped as well.
TEST(Trim, RemovesEveryCharacterUpToBlankAtBothEnds) {
    const QString controls = QStringLiteral("\t\r\n \x01\x1F");
    EXPECT_EQ(platform::Trim(controls + QStringLiteral("a b") + controls), QStringLiteral("a b"));
    EXPECT_EQ(platform::TrimLeft(QStringLiteral(" \ta ")), QStringLiteral("a "));
    EXPECT_EQ(platform::TrimRight(QStringLiteral(" a\r\n")), QStringLiteral(" a"));
    EXPECT_EQ(platform::Trim(controls), QString());
    // 0x7F and non-breaking space are not white space to these routines.
    EXPECT_EQ(platform::Trim(QStringLiteral("\x7F"
                                            "a\u00A0")),
              QStringLiteral("\x7F"
                             "a\u00A0"));
}

// Each byte maps to the character with the same code and back again: 0xB7 becomes U+00B7.
TEST(ByteText, EveryByteRoundTripsAsOneCharacter) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = platform::bytesToText(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text[0xB7].unicode(), 0xB7);
    EXPECT_EQ(platform::textToBytes(text), all);
}

} // namespace
