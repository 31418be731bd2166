#include "debug/DebugTools.h"

#include <gtest/gtest.h>

namespace {

struct ValidatorCase {
    const char* name;
    QString input;
    const char* digits;
};

class GetValidatorTable : public ::testing::TestWithParam<ValidatorCase> {};

TEST_P(GetValidatorTable, LowByteOfTheCodeSum) {
    EXPECT_EQ(debug::GetValidator(GetParam().input), QString::fromLatin1(GetParam().digits));
}

INSTANTIATE_TEST_SUITE_P(
    Table, GetValidatorTable,
    ::testing::Values(
        // 721 mod 256
        ValidatorCase{"EnergyQuery", QStringLiteral("QEH2016022411"), "209"},
        // The check digits already present are summed too: 876 mod 256.
        ValidatorCase{"QueryWithItsDigits", QStringLiteral("QEH2016022411209"), "108"},
        ValidatorCase{"Empty", QString(), "000"},
        ValidatorCase{"OneDigitResultIsZeroFilled", QStringLiteral("\x05"), "005"},
        // Code units above 0xFF add their whole 16-bit value.
        ValidatorCase{"WideCharacter", QString(QChar(0x1234)), "052"},
        // 70000 × 0xFFFF passes 2^32; the low byte is still (70000 × 255) mod 256.
        ValidatorCase{"SumPastThirtyTwoBits", QString(70000, QChar(0xFFFF)), "144"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
