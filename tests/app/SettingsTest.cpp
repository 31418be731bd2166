/*
 * These tests load the main window's settings from an INI file in a temporary folder and check
 * what each key becomes. The fixture sets the window up with a settings file name, an in-memory
 * activity log and full logging on. load writes the given bytes, if any, and then runs the loader.
 * The tests compare each key's effect with its default, the log lines written, and how closing the
 * window rewrites only the position keys in a hand-edited file.
 */
#include "app/WindowGeometry.h"
#include "app/formMain.h"
#include "platform/Application.h"
#include "platform/Timer.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <gtest/gtest.h>

namespace {

using testsupport::readFile;
using testsupport::writeFile;

// The main window just before FormCreate reads the settings: a log in memory, the
// settings file named, every other field still zero.
class SettingsLoader : public ::testing::Test {
protected:
    // Declared before main, so main is destroyed before the folder is removed.
    QTemporaryDir dir;
    TfrmMain main;

    void SetUp() override {
        // FormCreate lets pending messages run before it reads the settings: the HID
        // controller's first device-change notice is behind us by then.
        platform::processMessages();
        main.IniFileName = dir.filePath(QStringLiteral("solmiro.ini"));
        // An in-memory log, so logTexts can read back what the loader wrote.
        main.LogFile = std::make_unique<ActivityLog>();
        main.FullLogging = true;
    }
    void TearDown() override { platform::resetTerminatedForTests(); }

    // A null pointer writes no file; the case loop deletes the previous file first, so "no file"
    // truly has none.
    void load(const QByteArray* file) {
        if (file)
            writeFile(main.IniFileName, *file);
        main.LoadSettingsFromIni();
    }
    QStringList logTexts() const {
        QStringList texts;
        for (const QString& line : main.LogFile->lines())
            texts << line.mid(line.indexOf(QStringLiteral(" - ")) + 3);
        return texts;
    }
    // For example, on a monitor spanning 0 to 1920 with an outer width of 400, the left edge is
    // (1920 - 400) / 2 = 760.
    static QPoint centred() {
        const WinRect p = primaryMonitorRect();
        return {p.left + (p.right - p.left - TfrmMain::kOuterWidth) / 2,
                p.top + (p.bottom - p.top - TfrmMain::kOuterHeight) / 2};
    }
};

// The member defaults are the loader's defaults: logging on, auto-check on, a 300 ms poll
// interval, LoadViewPower on, and a centred window.
struct Expected {
    bool fullLogging = true;
    bool autoCheck = true;
    int pollInt = 300;
    bool loadViewPower = true;
    std::optional<QPoint> pos; // none: centred on the primary monitor
};

TEST_F(SettingsLoader, ReadsEveryKeyWithItsDefault) {
    const struct {
        const char* name;
        std::optional<QByteArray> file; // none: no file at all
        Expected expected;
    } cases[] = {
        {"no file", std::nullopt, {}},
        {"empty file", QByteArray(), {}},
        {"another section only", QByteArray("[Other]\r\nPollInt=5\r\n"), {}},
        {"every key",
         QByteArray("[General]\r\nFullLogging=0\r\nAutoCheckForUpdates=0\r\nPollInt=1000\r\n"
                    "LoadViewPower=0\r\nMainFormLastXPos=100\r\nMainFormLastYPos=50\r\n"),
         {false, false, 1000, false, QPoint(100, 50)}},
        {"words and blanks read as the defaults",
         QByteArray("[General]\r\nFullLogging=no\r\nAutoCheckForUpdates=false\r\nPollInt=\r\n"
                    "LoadViewPower=off\r\nMainFormLastXPos=left\r\nMainFormLastYPos=3\r\n"),
         {}},
        {"poll interval 0 is passed on",
         QByteArray("[General]\r\nPollInt=0\r\n"),
         {true, true, 0, true, std::nullopt}},
        {"only x is -1: centred both ways",
         QByteArray("[General]\r\nMainFormLastXPos=-1\r\nMainFormLastYPos=50\r\n"),
         {}},
        {"a position no monitor shows is applied as saved",
         QByteArray("[General]\r\nMainFormLastXPos=5000\r\nMainFormLastYPos=-4000\r\n"),
         {true, true, 300, true, QPoint(5000, -4000)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(main.IniFileName);
        // Leftovers of the previous case that the loader must overwrite.
        main.FullLogging = true;
        // These two differ from the defaults, so a loader that skipped these keys would fail the
        // default cases.
        main.PollInt = 0;
        main.LoadViewPower = false;
        main.chkAutoCheckUpdates->setChecked(false);
        load(c.file ? &*c.file : nullptr);
        EXPECT_EQ(main.FullLogging, c.expected.fullLogging);
        EXPECT_EQ(main.chkAutoCheckUpdates->isChecked(), c.expected.autoCheck);
        EXPECT_EQ(main.PollInt, c.expected.pollInt);
        // The timer takes the interval but stays stopped, so loading alone never starts polling.
        EXPECT_EQ(main.tmrPoll->interval(), c.expected.pollInt);
        EXPECT_FALSE(main.tmrPoll->enabled());
        EXPECT_EQ(main.LoadViewPower, c.expected.loadViewPower);
        // Cases with no valid pair of positions, such as "left" or an x of -1, expect the window
        // to be centred.
        EXPECT_EQ(main.pos(), c.expected.pos.value_or(centred()));
    }
}

TEST_F(SettingsLoader, WritesItsLogLinesEvenWithTraceLinesOff) {
    load(nullptr);
    EXPECT_EQ(logTexts(), (QStringList{QStringLiteral("Started loading settings."),
                                       QStringLiteral("Completed loading settings.")}));

    // A fresh log, so the second load's lines are counted on their own.
    main.LogFile = std::make_unique<ActivityLog>();
    main.FullLogging = true; // as FormCreate leaves it
    const QByteArray off("[General]\r\nFullLogging=0\r\n");
    load(&off);
    // The first line is written before the setting is known; the last follows it.
    EXPECT_EQ(logTexts(), QStringList{QStringLiteral("Started loading settings.")});
    EXPECT_FALSE(main.FullLogging);
}

// Section and key names match in any case, spaces around "=" are accepted, and 0x1F4 reads as 500
// and $32 as 50. The [Elsewhere] PollInt=7 is not read. On close, only the two position lines are
// rewritten in place with the canonical key names; the comments, unknown keys, the blank line and
// the other section stay as they were.
TEST_F(SettingsLoader, AHandEditedFileIsReadAndSurvivesTheNextPositionWrite) {
    const QByteArray before = "; written by hand\r\n"
                              "[general]\r\n"
                              "pollint=0x1F4\r\n"
                              "; the window\r\n"
                              "mainformlastxpos = 100\r\n"
                              "MAINFORMLASTYPOS=$32\r\n"
                              "Colour=blue\r\n"
                              "\r\n"
                              "[Elsewhere]\r\n"
                              "PollInt=7\r\n";
    load(&before);
    EXPECT_EQ(main.PollInt, 500);
    EXPECT_EQ(main.pos(), QPoint(100, 50));

    main.move(120, 80);
    // Returning true lets the close go ahead; the position 120, 80 is saved along the way.
    EXPECT_TRUE(main.FormCloseQuery());
    EXPECT_EQ(readFile(main.IniFileName), QByteArray("; written by hand\r\n"
                                                     "[general]\r\n"
                                                     "pollint=0x1F4\r\n"
                                                     "; the window\r\n"
                                                     "MainFormLastXPos=120\r\n"
                                                     "MainFormLastYPos=80\r\n"
                                                     "Colour=blue\r\n"
                                                     "\r\n"
                                                     "[Elsewhere]\r\n"
                                                     "PollInt=7\r\n"));
}

} // namespace
