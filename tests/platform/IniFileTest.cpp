/*
 * Checks IniFile, which reads and writes integer, boolean and string values by section and key in
 * a file of CRLF-ended lines. Each test writes bytes with writeFile, drives IniFile, then compares
 * the bytes with readFile, so a write must keep every line but its own. A table pins how integer
 * texts are read. The other tests cover a missing file or folder, files and folders whose mode
 * forbids reading or writing, a named pipe in the file's place, and a symbolic link.
 */
#include "platform/IniFile.h"

#include "platform/Error.h"
#include "support/FifoWatchdog.h"
#include "support/FileRights.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::readFile;
using testsupport::WithoutFileRightsOverride;
using testsupport::writeFile;

// The failure of a write names the file, as the program reports it.
::testing::AssertionResult writeFailsNamingTheFile(platform::IniFile& ini, const char* key) {
    // Passes only when the write throws Error with exactly this message. A different message, or a
    // write that goes through, fails and says which.
    try {
        ini.writeInteger(QStringLiteral("General"), QLatin1String(key), 120);
    } catch (const platform::Error& e) {
        if (e.message() == QStringLiteral("Unable to write to ") + ini.fileName())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "message " << e.message().toStdString();
    }
    return ::testing::AssertionFailure() << "no error";
}

struct ValueCase {
    const char* text;
    int expected; // with default 77
};

class IniIntegerValues : public ::testing::TestWithParam<ValueCase> {};

// Each value is the only key of a one-section file, so the result depends on the value text alone.
TEST_P(IniIntegerValues, ReadAsTheProfileRoutinesWould) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    writeFile(path, QByteArray("[General]\r\nKey=") + GetParam().text + "\r\n");
    EXPECT_EQ(
        platform::IniFile(path).readInteger(QStringLiteral("General"), QStringLiteral("Key"), 77),
        GetParam().expected)
        << GetParam().text;
}

// Blanks around the number and a plus sign are allowed, and 0x, 0X or $ starts hexadecimal. Values
// are 32-bit: $FFFFFFFF wraps to -1, while $100000000 and 2147483648 are out of range and give the
// default. Any stray character, a decimal point, a lone prefix or sign, or no digits at all also
// gives the default.
INSTANTIATE_TEST_SUITE_P(
    Table, IniIntegerValues,
    ::testing::Values(ValueCase{"300", 300}, ValueCase{"  -1  ", -1}, ValueCase{"+12", 12},
                      ValueCase{"0x1F4", 500}, ValueCase{"0X1f4", 500}, ValueCase{"$1F4", 500},
                      ValueCase{"$FFFFFFFF", -1}, ValueCase{"$100000000", 77},
                      ValueCase{"2147483647", 2147483647}, ValueCase{"-2147483648", INT_MIN},
                      ValueCase{"2147483648", 77}, ValueCase{"99999999999999999999", 77},
                      ValueCase{"", 77}, ValueCase{"true", 77}, ValueCase{"12abc", 77},
                      ValueCase{"1 2", 77}, ValueCase{"0x", 77}, ValueCase{"$", 77},
                      ValueCase{"-", 77}, ValueCase{"3.5", 77}, ValueCase{"\xD9\xA3", 77}));

// readBool reads the value as an integer: 0 is false and any other number, negative included, is
// true. A word is not an integer, so yes and false both read as the default passed in. writeBool
// writes 1 or 0 over the existing line.
TEST(IniFile, BooleansAreIntegers) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    writeFile(path, "[General]\r\nA=0\r\nB=1\r\nC=-5\r\nD=yes\r\nE=false\r\n");
    platform::IniFile ini(path);
    const QString g = QStringLiteral("General");
    EXPECT_FALSE(ini.readBool(g, QStringLiteral("A"), true));
    EXPECT_TRUE(ini.readBool(g, QStringLiteral("B"), false));
    EXPECT_TRUE(ini.readBool(g, QStringLiteral("C"), false));
    EXPECT_TRUE(ini.readBool(g, QStringLiteral("D"), true)); // a word reads as the default
    EXPECT_FALSE(ini.readBool(g, QStringLiteral("E"), false));
    EXPECT_TRUE(ini.readBool(g, QStringLiteral("Missing"), true));
    ini.writeBool(g, QStringLiteral("A"), true);
    ini.writeBool(g, QStringLiteral("B"), false);
    EXPECT_EQ(readFile(path),
              QByteArray("[General]\r\nA=1\r\nB=0\r\nC=-5\r\nD=yes\r\nE=false\r\n"));
}

// Only the first section whose name matches without regard to case is read, so the later one
// holding 9 is never seen. Blanks around key and value are dropped: readString gives 0x1F4 and
// readInteger turns it into 500.
TEST(IniFile, NamesMatchWithoutRegardToCaseAndTheFirstSectionCounts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    writeFile(path, "; settings\r\n[general]\r\n  pollint = 0x1F4  \r\n[GENERAL]\r\nPollInt=9\r\n");
    platform::IniFile ini(path);
    EXPECT_EQ(ini.readInteger(QStringLiteral("General"), QStringLiteral("PollInt"), 300), 500);
    EXPECT_EQ(ini.readString(QStringLiteral("GENERAL"), QStringLiteral("POLLINT"), QString()),
              QStringLiteral("0x1F4"));
}

// An existing key is rewritten in place under the caller's spelling, so pollint becomes PollInt. A
// new key goes after the section's last non-blank line, before the blank line that closes it.
// Comments, unknown keys and the same key in another section stay as they are.
TEST(IniFile, AWriteChangesOnlyItsKeyAndKeepsEveryOtherLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    const QByteArray before = "; hand-edited\r\n"
                              "[general]\r\n"
                              "pollint=0x1F4\r\n"
                              "; a comment inside\r\n"
                              "Unknown=keep\r\n"
                              "\r\n"
                              "[Other]\r\n"
                              "MainFormLastXPos=5\r\n";
    writeFile(path, before);
    platform::IniFile ini(path);
    ini.writeInteger(QStringLiteral("General"), QStringLiteral("MainFormLastXPos"), 120);
    ini.writeInteger(QStringLiteral("General"), QStringLiteral("PollInt"), 1000);
    EXPECT_EQ(readFile(path), QByteArray("; hand-edited\r\n"
                                         "[general]\r\n"
                                         "PollInt=1000\r\n"
                                         "; a comment inside\r\n"
                                         "Unknown=keep\r\n"
                                         "MainFormLastXPos=120\r\n"
                                         "\r\n"
                                         "[Other]\r\n"
                                         "MainFormLastXPos=5\r\n"));
}

// Reading a file that is not there gives the defaults without creating it; the first write makes
// the file with the section header and the key.
TEST(IniFile, MissingFileReadsDefaultsAndTheFirstWriteCreatesIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    platform::IniFile ini(path);
    EXPECT_EQ(ini.readInteger(QStringLiteral("General"), QStringLiteral("PollInt"), 300), 300);
    EXPECT_EQ(ini.readString(QStringLiteral("General"), QStringLiteral("X"), QStringLiteral("d")),
              QStringLiteral("d"));
    ini.writeBool(QStringLiteral("General"), QStringLiteral("LoadViewPower"), true);
    EXPECT_EQ(readFile(path), QByteArray("[General]\r\nLoadViewPower=1\r\n"));
}

// The path's folder does not exist, so the file cannot be created.
TEST(IniFile, AFailedWriteNamesTheFile) {
    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("missing folder/s.ini")));
    EXPECT_TRUE(writeFailsNamingTheFile(ini, "PollInt"));
}

// A settings file that is there but may not be read, or may not be written, is never
// replaced: a write would leave only its own key, or get round a read-only file through
// its folder. The write fails naming the file; once the file may be written again, a
// write goes in and keeps every other line.
TEST(IniFile, AFileThatMayNotBeReadOrWrittenIsLeftUntouchedByAWrite) {
    // deniedOpen is the open the mode is meant to forbid; if it still succeeds, the mode does not
    // bind here and the test skips.
    const struct {
        const char* name;
        mode_t mode;
        QIODevice::OpenMode deniedOpen;
        int pollInt; // as read while the file is so
    } cases[] = {
        {"may not be read", 0, QIODevice::ReadOnly, 300},
        {"may not be written", 0444, QIODevice::WriteOnly | QIODevice::Append, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("solmiro.ini"));
        const QByteArray before = "[General]\r\nPollInt=500\r\n";
        writeFile(path, before);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        const QDateTime modified = QFileInfo(path).lastModified();
        platform::IniFile ini(path);
        {
            const WithoutFileRightsOverride asAUser;
            if (QFile(path).open(c.deniedOpen))
                GTEST_SKIP() << "the file can still be opened so";
            // A file that may not be read gives the default 300, while a read-only file still
            // reads its 500.
            EXPECT_EQ(ini.readInteger(QStringLiteral("General"), QStringLiteral("PollInt"), 300),
                      c.pollInt);
            EXPECT_TRUE(writeFailsNamingTheFile(ini, "MainFormLastXPos"));
        }
        // An unchanged modification time and a folder holding only the settings file show that the
        // failed write neither replaced the file nor left a temporary beside it.
        EXPECT_EQ(QFileInfo(path).lastModified(), modified);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"solmiro.ini"});
        // Once the mode lets the user write again, the content is still exactly as before, and the
        // next write appends its key after PollInt.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        EXPECT_EQ(readFile(path), before);
        {
            const WithoutFileRightsOverride asAUser;
            ini.writeInteger(QStringLiteral("General"), QStringLiteral("MainFormLastXPos"), 120);
        }
        EXPECT_EQ(readFile(path), before + "MainFormLastXPos=120\r\n");
    }
}

// A settings file the user may write, in a folder the user may not (one an administrator
// keeps): a write saves it, with every other line, in place.
TEST(IniFile, AFileThatMayBeWrittenInAFolderThatMayNotIsSaved) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("locked"));
    const QString path = folder + QStringLiteral("/solmiro.ini");
    QDir().mkpath(folder);
    const QByteArray before = "; kept\r\n[General]\r\nPollInt=500\r\n";
    writeFile(path, before);
    // Mode 0500 lets no file be created or renamed in the folder, but the file's own mode still
    // lets it be written, so only a write in place can succeed.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0500), 0);
    platform::IniFile ini(path);
    {
        const WithoutFileRightsOverride asAUser;
        // If a probe file can still be made, the folder's mode does not bind and the test skips.
        if (QFile(folder + QStringLiteral("/probe")).open(QIODevice::WriteOnly))
            GTEST_SKIP() << "the folder can still be written";
        ini.writeInteger(QStringLiteral("General"), QStringLiteral("MainFormLastXPos"), 120);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    EXPECT_EQ(readFile(path), before + "MainFormLastXPos=120\r\n");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"solmiro.ini"});
}

// A named pipe in the settings file's place reads as a missing file and is never
// replaced; neither a read nor a write waits on it.
TEST(IniFile, ANamedPipeReadsAsDefaultsAndStays) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("solmiro.ini"));
    ASSERT_TRUE(testsupport::makeFifo(path));
    // fired() staying false is how the test shows that neither the read nor the write blocked on
    // the pipe.
    const testsupport::FifoWatchdog watchdog({path});
    platform::IniFile ini(path);
    EXPECT_EQ(ini.readInteger(QStringLiteral("General"), QStringLiteral("PollInt"), 300), 300);
    EXPECT_TRUE(writeFailsNamingTheFile(ini, "PollInt"));
    EXPECT_FALSE(watchdog.fired());
    EXPECT_TRUE(testsupport::isFifo(path));
}

// Settings kept in a dotfiles folder through a link: a write goes into the file the link
// points to, and the link stays; a link to a file not yet there makes that file.
TEST(IniFile, ALinkedFileIsWrittenWhereTheLinkPoints) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("work"));
    QDir(dir.path()).mkpath(QStringLiteral("dotfiles"));
    const QString link = dir.filePath(QStringLiteral("work/solmiro.ini"));
    const QString target = dir.filePath(QStringLiteral("dotfiles/solmira.ini"));
    // The link is relative, so it resolves from work to dotfiles/solmira.ini, which does not exist
    // until the first write creates it.
    ASSERT_TRUE(QFile::link(QStringLiteral("../dotfiles/solmira.ini"), link));
    platform::IniFile ini(link);
    ini.writeInteger(QStringLiteral("General"), QStringLiteral("PollInt"), 500);
    ini.writeInteger(QStringLiteral("General"), QStringLiteral("MainFormLastXPos"), 7);
    // The link is still a link, both keys landed in the target, and a read through the link sees
    // them.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(target), QByteArray("[General]\r\nPollInt=500\r\nMainFormLastXPos=7\r\n"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("General"), QStringLiteral("PollInt"), 300), 500);
}

} // namespace
