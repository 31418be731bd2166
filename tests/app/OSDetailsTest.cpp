/*
 * Tests the parts that describe the operating system. osDescriptionLine formats an OSFacts into
 * one line, prettyNameFromOsRelease extracts PRETTY_NAME from os-release text, and isMachine64Bit
 * judges a uname machine name. readOSFacts combines them: the caption comes from the first
 * readable file in a list, and the version and word size come from uname.
 */
#include "app/OSDetails.h"

#include "platform/Error.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/utsname.h>

namespace {

// One table row: a name that becomes the test's suffix, the facts, and the exact expected line in
// UTF-8.
struct LineCase {
    const char* name;
    OSFacts facts;
    const char* expected;
};

class OSDescriptionLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(OSDescriptionLine, IsBuiltAsDescribed) {
    EXPECT_EQ(osDescriptionLine(GetParam().facts), QString::fromUtf8(GetParam().expected));
}

// The rows show the rules. A leading Microsoft becomes MS in any letter case, and Service Pack
// becomes SP. Outer blanks are dropped, including a trailing one after the version. An empty
// service pack leaves two blanks, and an empty caption with no service pack leaves none.
INSTANTIATE_TEST_SUITE_P(
    Table, OSDescriptionLine,
    ::testing::Values(
        LineCase{"TheDocumentedExample",
                 {"Microsoft Windows 7 Professional", "Service Pack 1", "6.1.7601", true},
                 "MS Windows 7 Professional SP 1 64 Bit - Ver: 6.1.7601"},
        LineCase{"AnyLetterCase",
                 {" MICROSOFT Windows XP ", "service PACK 3", "5.1.2600", false},
                 "MS Windows XP SP 3 32 Bit - Ver: 5.1.2600"},
        // No service pack: two blanks before the bit count.
        LineCase{"ThisPlatform",
                 {"Debian GNU/Linux 12 (bookworm)", "", "6.1.0-18-amd64", true},
                 "Debian GNU/Linux 12 (bookworm)  64 Bit - Ver: 6.1.0-18-amd64"},
        LineCase{
            "VersionIsNotTrimmedInside", {"Linux", "", "6.1 ", false}, "Linux  32 Bit - Ver: 6.1"},
        LineCase{"EmptyCaption", {"", "", "6.1", true}, "64 Bit - Ver: 6.1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OsRelease, PrettyNameWithItsQuotingUndone) {
    // Single quotes keep backslashes as written, while double quotes undo escaped quotes and
    // dollars. A trailing CR is dropped, commented lines are ignored, and the last PRETTY_NAME
    // wins. An unterminated quote runs to the line end, and no PRETTY_NAME gives Linux.
    const struct {
        const char* content;
        const char* expected;
    } cases[] = {
        {"NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Single quoted \\n'\n", "Single quoted \\n"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" \\$5\"\n", "Say \"hi\" $5"},
        {"PRETTY_NAME=Bare\r\n", "Bare"},
        {"# PRETTY_NAME=\"commented\"\nNAME=x\n", "Linux"},
        {"PRETTY_NAME=\"first\"\nPRETTY_NAME=\"last\"\n", "last"},
        {"PRETTY_NAME=\"unterminated\n", "unterminated"},
        {"", "Linux"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(prettyNameFromOsRelease(c.content), QString::fromUtf8(c.expected)) << c.content;
}

TEST(OsRelease, MachineWordSize) {
    // The 64-bit names include s390x, which does not end in 64; the 32-bit ones include s390 and
    // an empty name.
    for (const char* machine : {"x86_64", "aarch64", "ppc64le", "riscv64", "s390x", "loongarch64"})
        EXPECT_TRUE(isMachine64Bit(QString::fromLatin1(machine))) << machine;
    for (const char* machine : {"i686", "armv7l", "s390", "mips", ""})
        EXPECT_FALSE(isMachine64Bit(QString::fromLatin1(machine))) << machine;
}

TEST(OSFactsOfThisSystem, FirstReadableFileAndTheKernelRelease) {
    QTemporaryDir dir;
    const QString second = dir.filePath(QStringLiteral("os-release"));
    testsupport::writeFile(second, "PRETTY_NAME=\"Test OS 1\"\n");
    // The first path does not exist, so the caption must come from the second: an unreadable file
    // is skipped rather than failing.
    const OSFacts facts = readOSFacts({dir.filePath(QStringLiteral("missing")), second});
    EXPECT_EQ(facts.caption, QStringLiteral("Test OS 1"));
    EXPECT_TRUE(facts.servicePack.isEmpty());
    // The version and word size are compared against a direct uname call, so the expectations hold
    // on whatever machine runs the test.
    utsname kernel{};
    ASSERT_EQ(::uname(&kernel), 0);
    EXPECT_EQ(facts.version, QString::fromLocal8Bit(kernel.release));
    EXPECT_EQ(facts.is64, isMachine64Bit(QString::fromLocal8Bit(kernel.machine)));
}

TEST(OSFactsOfThisSystem, NoReadableFileIsAFailureNamingTheFirst) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing"));
    try {
        readOSFacts({missing, dir.filePath(QStringLiteral("also missing"))});
        FAIL() << "no error";
    } catch (const platform::Error& e) {
        // When no file can be read, the message names the first path in the list, not the last one
        // tried.
        EXPECT_EQ(e.message(), QStringLiteral("Unable to read ") + missing);
    }
}

} // namespace
