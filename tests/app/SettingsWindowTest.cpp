// The settings window on its own and opened from the Debug tab: its layout, the poll
// interval field, Save, the hidden unlock and what the parser writes into it.
#include "DebugHubFixture.h"
#include "debug/SampleReplies.h"
#include "platform/Error.h"
#include "platform/Panel.h"
#include "support/MouseRouting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using debugtest::HubTest;
using testsupport::readLines;

// Text in the spin box's own edit, as typed and not yet taken.
void typeInto(QSpinBox* field, const QString& text) {
    // The spin box keeps its old value() until it interprets this text, so a test sees the new
    // text and the old value side by side.
    field->findChild<QLineEdit*>()->setText(text);
}

// Each test gets the main and settings windows from HubTest; the INI file is pointed into a fresh
// temporary folder, so Save never touches a real settings file.
class SettingsWindow : public HubTest {
protected:
    QTemporaryDir dir;

    void SetUp() override {
        // The base set-up runs first, because it creates main, whose IniFileName is set next.
        HubTest::SetUp();
        // The file does not exist yet; tests that need content in it write it first.
        main->IniFileName = dir.filePath(QStringLiteral("solmiro.ini"));
    }
    QStringList captionsOf(const char* className) const {
        QStringList out;
        // findChildren searches at every depth, so labels inside the group box are found too; a
        // widget without a text property adds an empty string.
        for (const QWidget* w : settings->findChildren<QWidget*>()) {
            if (w->inherits(className))
                out << w->property("text").toString();
        }
        return out;
    }
    // Opens the window from the Debug tab and runs `whileOpen` once it is up; the window
    // is closed afterwards if `whileOpen` left it open.
    void openFromDebugTab(const std::function<void()>& whileOpen) {
        // The queued call runs only once an event loop spins. The tests expect it to have run when
        // the click returns, because the click opens the modal window in its own loop and
        // whileOpen runs inside that loop.
        QTimer::singleShot(0, settings.get(), [&] {
            whileOpen();
            // If whileOpen closed the window itself, there is no second click, so Close is clicked
            // at most once per opening.
            if (settings->isVisible())
                settings->btnClose->click();
        });
        // This Button1 is the Debug tab's button, found through the fixture's child helper, not
        // settings->Button1, which is Send OEEPB.
        child<QPushButton>("Button1")->click();
    }
};

TEST_F(SettingsWindow, IsLaidOutWithEveryControlInItsFirstState) {
    EXPECT_EQ(settings->windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(settings->size(), QSize(629, 272));
    // Equal minimum and maximum sizes pin the window at 629 x 272.
    EXPECT_EQ(settings->minimumSize(), settings->maximumSize()); // never resized
    EXPECT_FALSE(settings->windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_FALSE(settings->windowFlags() & Qt::WindowContextHelpButtonHint);

    const std::pair<QPushButton*, const char*> buttons[] = {
        {settings->Button1, "Send OEEPB"}, {settings->Button2, "Voltage +"},
        {settings->Button3, "Voltage -"},  {settings->Button4, "Enquire"},
        {settings->Button5, "Save"},       {settings->btnClose, "Close"},
    };
    for (const auto& [button, caption] : buttons) {
        EXPECT_EQ(button->text(), QString::fromLatin1(caption));
        // Only Send OEEPB starts disabled; a double click on the battery voltage enables it.
        EXPECT_EQ(button->isEnabled(), button != settings->Button1) << caption;
        // No button is the default: Enter presses none of them.
        EXPECT_FALSE(button->isDefault() || button->autoDefault()) << caption;
    }
    // The status label shows its own object name until the parser writes a status into it.
    EXPECT_EQ(settings->lblStatus->text(), QStringLiteral("lblStatus"));
    EXPECT_TRUE(settings->pnlBattV->text().isEmpty());
    EXPECT_EQ(settings->pnlBattV->frameShadow(), QFrame::Sunken);
    for (const char* caption : {"Battery Voltage:", "V", "Poll interval:", "ms",
                                "2400 baud, no parity, 8 data bits, 1 stop bit",
                                "Port:", "Baud Rate:", "Data Bits:", "Stop Bits:", "Parity:"})
        EXPECT_TRUE(captionsOf("QLabel").contains(QString::fromLatin1(caption))) << caption;

    // The field starts at its minimum, 50.
    EXPECT_EQ(settings->valPoll->value(), 50);
    EXPECT_EQ(settings->valPoll->minimum(), 50);
    EXPECT_EQ(settings->valPoll->maximum(), 9999);
    EXPECT_EQ(settings->valPoll->singleStep(), 50);
    EXPECT_FALSE(settings->valPoll->isGroupSeparatorShown());

    auto* group = settings->findChild<QGroupBox*>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), QStringLiteral(" infini Communication "));
    EXPECT_TRUE(group->isAncestorOf(settings->radUSB));
    EXPECT_EQ(settings->radUSB->text(), QStringLiteral("USB Port"));
    EXPECT_TRUE(settings->radUSB->isChecked());
    EXPECT_EQ(settings->radSerial->text(), QStringLiteral("Serial Port"));
    EXPECT_FALSE(settings->radSerial->isChecked());
    // The five boxes show the port and the line settings that the fixed caption "2400 baud, no
    // parity, 8 data bits, 1 stop bit" also gives.
    const std::pair<QComboBox*, const char*> ports[] = {
        {settings->ComComboBox5, "COM1"}, {settings->ComComboBox1, "2400"},
        {settings->ComComboBox2, "8"},    {settings->ComComboBox3, "1"},
        {settings->ComComboBox4, "None"},
    };
    for (const auto& [box, shown] : ports) {
        EXPECT_EQ(box->currentText(), QString::fromLatin1(shown));
        // A box that cannot be edited only offers the entries in its list.
        EXPECT_FALSE(box->isEditable()) << shown;
    }
}

TEST_F(SettingsWindow, ThePollFieldStepsBy50WithinItsLimits) {
    QSpinBox* field = settings->valPoll;
    // 9950 + 50 = 10000 is above the maximum, so the first step stops at 9999 and the second stays
    // there.
    field->setValue(9950);
    field->stepBy(1);
    EXPECT_EQ(field->value(), 9999);
    field->stepBy(1);
    EXPECT_EQ(field->value(), 9999);
    // 100 - 50 = 50 reaches the minimum, and the next step down stays at 50.
    field->setValue(100);
    field->stepBy(-1);
    EXPECT_EQ(field->value(), 50);
    field->stepBy(-1);
    EXPECT_EQ(field->value(), 50);
    // At most four digits.
    typeInto(field, QStringLiteral("12345"));
    // 12345 is above 9999, so the value stays 50.
    field->interpretText();
    EXPECT_EQ(field->value(), 50);
}

TEST_F(SettingsWindow, OpensModallyOverTheMainWindowShowingThePollInterval) {
    // Main is moved and shown so that it has a real frame geometry to centre on.
    main->move(100, 80);
    main->show();
    // The window takes the interval from main when it opens, so it is set before the click.
    main->PollInt = 300;
    bool seen = false;
    openFromDebugTab([&] {
        seen = true;
        EXPECT_TRUE(settings->isVisible());
        EXPECT_TRUE(settings->isModal());
        EXPECT_EQ(settings->valPoll->value(), 300);
        EXPECT_EQ(settings->valPoll->text(), QStringLiteral("300"));
        const QRect over = main->frameGeometry();
        const QSize own = settings->frameGeometry().size();
        // The window is centred on main's frame with integer halves: for a main frame 800 wide and
        // a window frame 645 wide, it sits (800 - 645) / 2 = 77 pixels right of main's left edge.
        EXPECT_EQ(settings->frameGeometry().topLeft(),
                  over.topLeft() +
                      QPoint((over.width() - own.width()) / 2, (over.height() - own.height()) / 2));
    });
    EXPECT_TRUE(seen);
    EXPECT_FALSE(settings->isVisible());

    // An interval outside the field's limits shows the nearest limit.
    main->PollInt = 20;
    openFromDebugTab([&] { EXPECT_EQ(settings->valPoll->value(), 50); });
}

TEST_F(SettingsWindow, EnterInThePollFieldPressesNoButton) {
    int clicks = 0;
    // Every push button in the settings window is counted, Close included.
    for (QPushButton* b : settings->findChildren<QPushButton*>())
        QObject::connect(b, &QPushButton::clicked, b, [&] { ++clicks; });
    // An empty file makes any Save show up as new lines.
    testsupport::writeFile(main->IniFileName, "");
    openFromDebugTab([&] {
        settings->valPoll->setFocus();
        // Both Return and the keypad's Enter are sent.
        for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(settings->valPoll, &press);
        }
        EXPECT_TRUE(settings->isVisible());
        EXPECT_EQ(clicks, 0);
    });
    EXPECT_EQ(clicks, 1); // the closing click of the test itself
    // The file is still empty, so nothing was saved.
    EXPECT_TRUE(readLines(main->IniFileName).isEmpty());
}

TEST_F(SettingsWindow, SaveWritesThePollIntervalKeepsTheFileAndAppliesIt) {
    // The file has a comment, another key, another section and CRLF line endings, all of which
    // must survive the save.
    testsupport::writeFile(main->IniFileName,
                           "; mine\r\n[General]\r\nFullLogging=0\r\nPollInt=300\r\n"
                           "[Other]\r\nX=1\r\n");
    // Polling on gives an interval of 1000 with the timer running; polling off gives 450 with the
    // timer stopped. Only the last save, 450, stays in the file.
    for (const bool poll : {true, false}) {
        main->chkPoll->setChecked(poll);
        settings->valPoll->setValue(poll ? 1000 : 450);
        settings->Button5->click();
        EXPECT_EQ(main->PollInt, poll ? 1000 : 450);
        EXPECT_EQ(main->tmrPoll->interval(), poll ? 1000 : 450);
        EXPECT_EQ(main->tmrPoll->enabled(), poll);
    }
    // PollInt is replaced where it stands; every other line keeps its place.
    EXPECT_EQ(readLines(main->IniFileName), (QStringList{"; mine", "[General]", "FullLogging=0",
                                                         "PollInt=450", "[Other]", "X=1"}));
}

TEST_F(SettingsWindow, SaveTakesANumberStillBeingTypedButOnlyWithinTheLimits) {
    typeInto(settings->valPoll, QStringLiteral("700"));
    // Save takes the typed 700 before it reads the field.
    settings->Button5->click();
    EXPECT_EQ(main->PollInt, 700);
    typeInto(settings->valPoll, QStringLiteral("20"));
    settings->Button5->click();
    EXPECT_EQ(main->PollInt, 700); // 20 is refused: the field goes back to 700
    EXPECT_EQ(settings->valPoll->value(), 700);
    // With no file beforehand, the save creates one holding only the General section and the key.
    EXPECT_EQ(readLines(main->IniFileName), (QStringList{"[General]", "PollInt=700"}));
}

TEST_F(SettingsWindow, ASaveThatCannotBeWrittenSaysWhyAndChangesNothing) {
    testsupport::ExceptionRecorder errors;
    // The folder does not exist, so the file cannot be created.
    main->IniFileName = dir.filePath(QStringLiteral("missing/solmiro.ini"));
    main->tmrPoll->setInterval(300);
    settings->valPoll->setValue(1000);
    settings->Button5->click();
    // Exactly one error is reported.
    ASSERT_EQ(errors.messages.size(), 1);
    EXPECT_TRUE(errors.messages[0].startsWith(QStringLiteral("Unable to write to ")));
    // Neither PollInt nor the timer took the 1000 from the failed save.
    EXPECT_EQ(main->PollInt, 300);
    EXPECT_EQ(main->tmrPoll->interval(), 300);
}

TEST_F(SettingsWindow, ADoubleClickOnTheBatteryVoltageUnlocksSendOeepb) {
    // A single click leaves Send OEEPB disabled; only a double click enables it.
    testsupport::clickAt(settings->pnlBattV, {5, 5});
    EXPECT_FALSE(settings->Button1->isEnabled());
    testsupport::doubleClickAt(settings->pnlBattV, {5, 5});
    EXPECT_TRUE(settings->Button1->isEnabled());
    settings->hide();
}

TEST_F(SettingsWindow, TheParserWritesTheStatusLineAndBatteryVoltageWhileTheWindowIsHidden) {
    // These regional separators give the comma decimal mark that the battery voltage shows below.
    testsupport::ScopedFormatSettings regional({u',', u'.', u':'});
    // The parser writes into the window even while it is hidden.
    ASSERT_FALSE(settings->isVisible());
    main->ProcessReturnString(QStringLiteral("BTVA+01"), QStringLiteral("^1\x0b\xc2\r"));
    // An acknowledged reply is shown as ACK in the status line.
    EXPECT_EQ(settings->lblStatus->text(), QStringLiteral("Status: ACK"));
    main->ProcessReturnString(QStringLiteral("BTVA-01"), QStringLiteral("^0\x1b\xe3\r"));
    EXPECT_EQ(settings->lblStatus->text(), QStringLiteral("Status: NAK"));
    // The sample at index 8 of the shared list is sent with a carriage return added, as a reply
    // from the inverter.
    const debug::SampleReply& status = debug::sampleReplies()[8];
    main->ProcessReturnString(QString::fromLatin1(status.command), status.reply() + u'\r');
    // A status reply clears the status line.
    EXPECT_TRUE(settings->lblStatus->text().isEmpty());
    // Both panels use the same format, with spaces on each side and the regional decimal mark.
    EXPECT_EQ(settings->pnlBattV->text(), QStringLiteral(" 57,6 ")); // as the dashboard shows it
    EXPECT_EQ(main->pnlBattV->text(), QStringLiteral(" 57,6 "));
}

TEST_F(SettingsWindow, WithoutAnInverterTheSendButtonsOnlyPauseAndResumePolling) {
    testsupport::MessageBoxRecorder boxes;
    // With polling on or off, each send button leaves the timer as it was and raises no message
    // box.
    for (const bool poll : {true, false}) {
        main->chkPoll->setChecked(poll);
        for (QPushButton* send : {settings->Button2, settings->Button3, settings->Button4}) {
            send->click();
            EXPECT_EQ(main->tmrPoll->enabled(), poll);
        }
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace
