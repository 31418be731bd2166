// The hidden serial console of the Debug tab on a pseudo-terminal pair: the console
// opens the terminal's device as its port, the test plays the far end.
#include "DebugHubFixture.h"
#include "platform/SerialPort.h"
#include "support/PseudoTerminal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using debugtest::HubTest;

class SerialConsole : public HubTest {
protected:
    testsupport::PseudoTerminal pty;
    QPushButton* openButton = nullptr;
    QPushButton* sendButton = nullptr;
    // Successive calls are expected to hold only the latest send's bytes, such as "qpi\r\n" and
    // then "QPIGS\r\n", and an empty array after a send of blanks.
    QComboBox* command = nullptr;
    QCheckBox* newLine = nullptr;
    // Collects the messages the console reports; most tests expect it to stay empty, and the
    // failure tests expect exactly one message.
    testsupport::ExceptionRecorder errors;

    void SetUp() override {
        HubTest::SetUp();
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs
        // without the pseudo-terminal pair.
        ASSERT_TRUE(pty.ok()) << std::strerror(errno);
        // The port is set before any click, so opening uses the pseudo-terminal's device rather
        // than the "COM1" a fresh window starts with.
        main->ComPort->setPort(pty.path());
        // Looked up by object name; a missing widget gives nullptr, which the first test checks
        // for each of the four.
        openButton = child<QPushButton>("Button_Open");
        sendButton = child<QPushButton>("btnSend");
        command = child<QComboBox>("cmbCommand");
        newLine = child<QCheckBox>("NewLine_CB");
    }

    QByteArray receivedAtFarEnd() const { return pty.receivedAtFarEnd(); }
    // Gives the combo's items in order, so the history can be compared whole.
    QStringList items() const {
        QStringList out;
        for (int i = 0; i < command->count(); ++i)
            out << command->itemText(i);
        return out;
    }
    // Types into the combo's edit field and clicks Send, as a user would, so trimming, history and
    // the new-line box all apply.
    void send(const QString& text) {
        command->setEditText(text);
        sendButton->click();
    }
};

TEST_F(SerialConsole, IsHiddenAndStartsClosedWithItsPresetCommands) {
    main->show();
    main->PageControl1->setCurrentIndex(1);
    // Even with the window shown and the Debug tab (index 1) current, none of these four widgets
    // is visible.
    for (QWidget* w : std::initializer_list<QWidget*>{openButton, sendButton, command, newLine}) {
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    }
    EXPECT_EQ(openButton->text(), QStringLiteral("Open Comport"));
    EXPECT_EQ(sendButton->text(), QStringLiteral("Send"));
    EXPECT_EQ(newLine->text(), QStringLiteral("Send new line"));
    EXPECT_TRUE(newLine->isChecked());
    EXPECT_TRUE(command->isEditable());
    EXPECT_EQ(items(), (QStringList{"QPI", "QID", "QVFW", "QVFW2", "QMD"}));
    EXPECT_FALSE(main->ComPort->Connected());

    TfrmMain fresh;
    EXPECT_EQ(fresh.ComPort->Port(), QStringLiteral("COM1"));
}

TEST_F(SerialConsole, TheButtonOpensAndClosesThePortAndSaysWhichItWillDo) {
    openButton->click();
    EXPECT_TRUE(main->ComPort->Connected());
    EXPECT_EQ(openButton->text(), QStringLiteral("Close"));
    openButton->click();
    EXPECT_FALSE(main->ComPort->Connected());
    // After a close the button reads "Open", not the "Open Comport" it started with.
    EXPECT_EQ(openButton->text(), QStringLiteral("Open"));
    EXPECT_TRUE(errors.messages.isEmpty());
}

TEST_F(SerialConsole, APortThatCannotBeOpenedIsReportedWithItsReason) {
    main->ComPort->setPort(QStringLiteral("/nonexistent/ttyS99"));
    openButton->click();
    ASSERT_EQ(errors.messages.size(), 1);
    EXPECT_TRUE(errors.messages[0].startsWith(QStringLiteral("Cannot open /nonexistent/ttyS99: ")))
        << errors.messages[0].toStdString();
    // A failed open leaves the button's first caption in place.
    EXPECT_EQ(openButton->text(), QStringLiteral("Open Comport"));
    EXPECT_FALSE(main->ComPort->Connected());
}

// "qpi" matches the listed "QPI", so no item is added, but it is still sent in lower case. "
// QPIGS \t" is trimmed before it is sent and then added. With the box unticked, "\r\n" is not
// appended. "qpigs" adds no second item. A send of only blanks writes nothing, so the list ends
// with six items.
TEST_F(SerialConsole, SendWritesTheTypedTextAndKeepsAHistory) {
    openButton->click();
    send(QStringLiteral("qpi")); // listed as "QPI": no new item, but sent as typed
    EXPECT_EQ(receivedAtFarEnd(), QByteArray("qpi\r\n"));
    send(QStringLiteral("  QPIGS \t"));
    EXPECT_EQ(receivedAtFarEnd(), QByteArray("QPIGS\r\n"));
    newLine->setChecked(false);
    send(QStringLiteral("QID"));
    EXPECT_EQ(receivedAtFarEnd(), QByteArray("QID"));
    send(QStringLiteral("qpigs"));
    EXPECT_EQ(receivedAtFarEnd(), QByteArray("qpigs"));
    send(QStringLiteral("   "));
    EXPECT_TRUE(receivedAtFarEnd().isEmpty());
    EXPECT_EQ(items(), (QStringList{"QPI", "QID", "QVFW", "QVFW2", "QMD", "QPIGS"}));
    EXPECT_TRUE(errors.messages.isEmpty());
}

TEST_F(SerialConsole, SendingWhileClosedIsReportedAndStillRemembered) {
    send(QStringLiteral("QET"));
    ASSERT_EQ(errors.messages.size(), 1);
    EXPECT_TRUE(errors.messages[0].contains(QStringLiteral("not open")))
        << errors.messages[0].toStdString();
    // The command joins the history even though nothing could be written.
    EXPECT_EQ(items().last(), QStringLiteral("QET"));
}

TEST_F(SerialConsole, WhatArrivesIsReadAndDropped) {
    int arrived = 0;
    // Replaces the receive handler with one that counts bytes and still passes them to the
    // window's own handler.
    main->ComPort->setOnRxChar([&](int count) {
        arrived += count;
        main->ComPortRxChar(count);
    });
    openButton->click();
    ASSERT_TRUE(pty.sendFromFarEnd("(ACK\r"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return arrived >= 5; }));
    QString left;
    // ReadStr finds nothing left because the window's handler has already read the five bytes.
    EXPECT_EQ(main->ComPort->ReadStr(left, 100), 0);
    EXPECT_TRUE(errors.messages.isEmpty());
}

} // namespace
