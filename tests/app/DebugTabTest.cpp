// The Debug tab of the main window: its layout, the typed command with the sample
// replies, the test reply, the CRC and check-digit tools, opening the log and the USB
// capture decoders, found by their names as a user would find them.
#include "DebugHubFixture.h"
#include "debug/CaptureDecoder.h"
#include "debug/SampleReplies.h"
#include "platform/Regional.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

using debugtest::HubTest;

class DebugTab : public HubTest {
protected:
    // Regional settings held for each test of the fixture; the '/' and ':' given here are the
    // separators that the expected panel clock " 2016/03/04 06:31:44 " shows.
    testsupport::ScopedFormatSettings regional{{u'.', u'/', u':'}};
    // Collects the message boxes the window raises, so tests can read their texts and captions or
    // check that none came up.
    testsupport::MessageBoxRecorder boxes;

    // The Debug page is tab 1 of PageControl1; the first test also checks that this tab's caption
    // is "Debug".
    QWidget* page() const { return main->PageControl1->widget(1); }
    QLineEdit* edit(const char* name) const { return child<QLineEdit>(name); }
    void click(const char* name) const { child<QPushButton>(name)->click(); }
    QComboBox* combo(const char* name) const { return child<QComboBox>(name); }
    // Key presses carrying the characters, as the keyboard sends them (QTest's helpers
    // know ASCII only).
    static void type(QWidget* target, const QString& text) {
        // Each character goes out as its own KeyPress with key code 0 and the character as its
        // text, so the line edit takes it by its text, even when it is outside ASCII such as 'ä'.
        // sendEvent delivers at once, so the whole text is in the field when type returns.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(target, &press);
        }
    }
};

TEST_F(DebugTab, HoldsEveryToolWithItsCaptionAndDefaultText) {
    EXPECT_EQ(main->PageControl1->tabText(1), QStringLiteral("Debug"));
    // Object name and expected caption of each button; each must exist, show that caption and sit
    // somewhere under the Debug page.
    const std::pair<const char*, const char*> buttons[] = {
        {"Button1", "Settings"},         {"Button2", "Send Command"},
        {"Button3", "test data"},        {"Button4", "crc"},
        {"Button5", "QE Validate"},      {"Button8", "Open Log"},
        {"Button_Open", "Open Comport"}, {"btnSend", "Send"},
    };
    for (const auto& [name, caption] : buttons) {
        auto* button = child<QPushButton>(name);
        // ASSERT leaves the test at the first missing button, so the lines after it never run on a
        // null pointer.
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->text(), QString::fromLatin1(caption)) << name;
        EXPECT_TRUE(page()->isAncestorOf(button)) << name;
    }
    EXPECT_EQ(edit("edtCommand")->text(), QStringLiteral("PS"));
    EXPECT_EQ(edit("Edit1")->text(), QStringLiteral("QEH2016022411209"));
    EXPECT_EQ(edit("Edit2")->text(), QStringLiteral("EDIT2"));
    EXPECT_EQ(edit("Edit3")->text(), debug::defaultCaptureLine());
    // Checking the length as well catches a change in debug::defaultCaptureLine() itself, which
    // the comparison above would follow.
    EXPECT_EQ(edit("Edit3")->text().size(), 65);
    EXPECT_TRUE(child<QPlainTextEdit>("RichEdit1")->toPlainText().isEmpty());

    auto* mode = child<QLabel>("pnlInvMode");
    ASSERT_NE(mode, nullptr);
    // The device mode label has a sunken frame and starts blank.
    EXPECT_EQ(mode->frameShadow(), QFrame::Sunken);
    EXPECT_TRUE(mode->text().isEmpty());
    QStringList captions;
    // findChildren searches the whole tree, so captions inside nested widgets of the page count
    // too.
    for (const QLabel* label : page()->findChildren<QLabel*>())
        captions << label->text();
    EXPECT_TRUE(captions.contains(QStringLiteral("Command:")));
    EXPECT_TRUE(captions.contains(QStringLiteral("Device Mode:")));

    // The reference lists: pick only, the same 164 rows, nothing chosen yet.
    for (const char* name : {"cmbCmds", "cmbCommExp"}) {
        EXPECT_FALSE(combo(name)->isEditable()) << name;
        EXPECT_EQ(combo(name)->count(), 164) << name;
        // An index of -1 means no row is chosen, which is also what the capture decoding returns
        // the lists to.
        EXPECT_EQ(combo(name)->currentIndex(), -1) << name;
    }
    EXPECT_EQ(combo("cmbCmds")->itemText(0), QStringLiteral("BATLOW"));
    // The two lists run in parallel: the row that holds "QT" in cmbCmds holds its explanation in
    // cmbCommExp, so a row added to only one list shifts them apart and fails here.
    EXPECT_EQ(combo("cmbCommExp")->itemText(combo("cmbCmds")->findText(QStringLiteral("QT"))),
              QStringLiteral("QT - System Time Enquiry"));
}

TEST_F(DebugTab, EverythingVisibleFitsThePageWithoutOverlap) {
    // Geometry and isVisible only hold once the window is shown and the Debug page is current; the
    // ASSERT ends the test if the page never becomes visible while waitUntil waits.
    main->show();
    main->PageControl1->setCurrentIndex(1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return page()->isVisible(); }));
    const QRect area = page()->rect();
    std::vector<QWidget*> shown;
    // Direct children only, because geometry() is relative to the parent, and nested widgets would
    // be compared in another widget's coordinates.
    for (QWidget* w : page()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->isVisible())
            shown.push_back(w);
    }
    // A floor on the count, so that an empty or mostly hidden page cannot pass the checks below
    // without checking anything.
    ASSERT_GE(shown.size(), 18u);
    for (QWidget* w : shown) {
        EXPECT_TRUE(area.contains(w->geometry())) << w->objectName().toStdString();
        // A caption wider than its control would be cut.
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            // Eight pixels of slack for the button's frame: a caption 60 pixels wide needs a
            // button at least 68 wide.
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 8, button->width())
                << w->objectName().toStdString();
        }
        if (auto* label = qobject_cast<QLabel*>(w)) {
            EXPECT_LE(label->sizeHint().width(), label->width()) << w->objectName().toStdString();
        }
    }
    // Each unordered pair is compared once (j starts after i); 18 widgets give 153 comparisons.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                << shown[i]->objectName().toStdString() << " and "
                << shown[j]->objectName().toStdString();
    }
}

TEST_F(DebugTab, CommandAndReplyFieldsTakeCapitalsAsTyped) {
    auto* command = edit("edtCommand");
    command->clear();
    // edtCommand turns each typed character into a capital, including non-ASCII ones: 'ä' becomes
    // 'Ä'.
    type(command, QStringLiteral("qpigs ä"));
    EXPECT_EQ(command->text(), QStringLiteral("QPIGS Ä"));
    auto* edit2 = edit("Edit2");
    edit2->clear();
    type(edit2, QStringLiteral("qpi"));
    EXPECT_EQ(edit2->text(), QStringLiteral("QPI"));
    auto* edit1 = edit("Edit1");
    edit1->clear();
    // Edit1 keeps the case it is given, so a reply such as "(pi16" stands as typed.
    type(edit1, QStringLiteral("(pi16"));
    EXPECT_EQ(edit1->text(), QStringLiteral("(pi16"));
}

TEST_F(DebugTab, SendCommandWithoutACommandSaysSoAndStillRunsTheSamples) {
    // The clock is fixed at 12:00:00, while the time expected below comes from the sample replies,
    // so it shows that pnlTime took the sample's clock and not the current time.
    testsupport::FakeClock clock(QDateTime(QDate(2016, 3, 4), QTime(12, 0, 0)));
    auto* pnlTime = child<QLabel>("pnlTime");
    // A known value, so the last check can show that the request cycle was not moved.
    main->ReqID = 17;
    // Blanks alone count as no command.
    edit("edtCommand")->setText(QStringLiteral("   "));
    click("Button2");

    // Exactly one box, with that text and the program's caption.
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("No command")});
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("Solmira"));
    // Every sample went through the parser, the refusal among them.
    EXPECT_EQ(main->InvInfo.SerialNo, QStringLiteral("00029"));
    EXPECT_EQ(main->InvInfo.FW2, QStringLiteral("0.31"));
    EXPECT_EQ(main->InvInfo.RateBatVolt, QStringLiteral("48.0"));
    EXPECT_TRUE(memoLines().contains(QStringLiteral("(NAK")));
    // The sample clock is shown at once; the clock stands still in this test.
    EXPECT_EQ(pnlTime->text(), QStringLiteral(" 2016/03/04 06:31:44 "));
    EXPECT_EQ(main->ReqID, 17); // no inverter held: the cycle is left alone
}

TEST_F(DebugTab, TestDataParsesTheTrimmedReplyForTheTrimmedCommand) {
    // Both fields are padded with blanks to show that each is trimmed before the reply is parsed.
    edit("Edit2")->setText(QStringLiteral(" QPI "));
    edit("Edit1")->setText(QStringLiteral("  (PI16  "));
    click("Button3");
    // The reply "(PI16" to QPI sets DevRatInfo to "16" and the product type to "PV Inverter".
    EXPECT_EQ(main->InvInfo.DevRatInfo, QStringLiteral("16"));
    EXPECT_EQ(main->InvInfo.ProdType, QStringLiteral("PV Inverter"));

    // No command: only the acknowledgement is handled.
    edit("Edit2")->clear();
    edit("Edit1")->setText(QStringLiteral("^1"));
    click("Button3");
    // The status goes to the settings window's lblStatus, not to the Debug page.
    EXPECT_EQ(settings->lblStatus->text(), QStringLiteral("Status: ACK"));
    EXPECT_EQ(memoLines().last(), QStringLiteral("(ACK"));
}

TEST_F(DebugTab, CrcShowsTheCheckValueAndItsTwoBytesAsCharacters) {
    struct Case {
        QString text;
        QString line;
    };
    // Each case pairs the text of Edit1 with the last memo line expected: the check value as four
    // hex digits, then its high and low byte as characters in quotes.
    const Case cases[] = {
        {QStringLiteral("QPIGS"),
         QStringLiteral("crc 16 - B7A9 (\"") + QChar(0xB7) + QChar(0xA9) + QStringLiteral("\")")},
        // Untrimmed: the blank counts.
        {QStringLiteral(" F"),
         QStringLiteral("crc 16 - 2EE4 (\".") + QChar(0xE4) + QStringLiteral("\")")},
        // 28 is raised to 29; a byte that is a control character shows by its picture.
        {QStringLiteral("F"),
         QStringLiteral("crc 16 - 2902 (\")") + QChar(0x2402) + QStringLiteral("\")")},
        {QString(), QStringLiteral("crc 16 - 0000 (\"") + QChar(0x2400) + QChar(0x2400) +
                        QStringLiteral("\")")},
    };
    for (const Case& c : cases) {
        edit("Edit1")->setText(c.text);
        click("Button4");
        // Only the last memo line is compared, so each click is judged by what it just added.
        EXPECT_EQ(memoLines().last(), c.line) << c.text.toStdString();
    }
}

TEST_F(DebugTab, QeValidateAppendsTheCheckDigitsOfTheTrimmedQuery) {
    // Each query and the memo line expected; the result is the trimmed query with three check
    // digits after it, and an empty query gives "000" alone.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("QEH2016022411"), QStringLiteral("QEH2016022411209")},
        {QStringLiteral("  QEH2016022411 "), QStringLiteral("QEH2016022411209")},
        // The default text already carries its digits; they are summed too.
        {QStringLiteral("QEH2016022411209"), QStringLiteral("QEH2016022411209108")},
        {QString(), QStringLiteral("000")},
    };
    for (const auto& [query, line] : cases) {
        edit("Edit1")->setText(query);
        click("Button5");
        EXPECT_EQ(memoLines().last(), line) << query.toStdString();
    }
}

TEST_F(DebugTab, OpenLogOpensTheActivityLogOnlyWhenThereIsOne) {
    QTemporaryDir dir;
    // The log path is WorkDir joined directly to "solmiro.log", so WorkDir must end in '/'.
    main->WorkDir = dir.path() + u'/';
    QStringList opened;
    // Replaces the opener with a recorder that returns true, so no outside viewer starts and every
    // path asked for is collected.
    main->OpenDocument = [&](const QString& path) {
        opened << path;
        return true;
    };
    const QString log = main->WorkDir + QStringLiteral("solmiro.log");
    // No file yet: nothing is opened, and the check at the end shows no message box came up
    // either.
    click("Button8");
    EXPECT_TRUE(opened.isEmpty());
    QDir(dir.path()).mkdir(QStringLiteral("solmiro.log")); // a folder is no log
    click("Button8");
    EXPECT_TRUE(opened.isEmpty());
    // The folder goes, so a file can be written under the same name.
    QDir(dir.path()).rmdir(QStringLiteral("solmiro.log"));
    testsupport::writeFile(log, "x\r\n");
    click("Button8");
    EXPECT_EQ(opened, QStringList{log});
    // None of the three clicks raised a message box, not even the two that found no log.
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(DebugTab, TheDefaultCaptureLineNamesQpiInBothLists) {
    auto* edit3 = edit("Edit3");
    edit3->clear(); // an empty line decodes to nothing and selects nothing
    // Clearing Edit3 is a change and is decoded at once; the memo held nothing before, so this is
    // its only line.
    EXPECT_EQ(memoLines(), QStringList{QStringLiteral(" []")});
    EXPECT_EQ(combo("cmbCmds")->currentIndex(), -1);
    // Setting the default line back is decoded at once, and QPI is chosen in both lists.
    edit3->setText(debug::defaultCaptureLine());
    EXPECT_EQ(combo("cmbCmds")->currentText(), QStringLiteral("QPI"));
    EXPECT_EQ(combo("cmbCommExp")->currentText(),
              QStringLiteral("QPI - Device Protocol ID Inquiry"));
    // A decoded line shows the bytes in hex, then their text in brackets, with the carriage return
    // shown as U+240D.
    EXPECT_EQ(memoLines().last(), QStringLiteral("51 50 49 0d [QPI") + QChar(0x240D) + u']');

    // A device line leaves the lists as they are; a host line without 0d clears them.
    edit3->setText(QStringLiteral("1\tin\tBULK_OR_INTERRUPT_TRANSFER\t28 50 49 0x00000000"));
    EXPECT_EQ(memoLines().last(), QStringLiteral("28 50 49 [(PI]"));
    EXPECT_EQ(combo("cmbCmds")->currentText(), QStringLiteral("QPI"));
    edit3->setText(QStringLiteral("2\tout\tCLASS_INTERFACE\t51 50 49"));
    // Without 0d this host line decodes to "5 [?]" and both lists go back to no choice.
    EXPECT_EQ(memoLines().last(), QStringLiteral("5 [?]"));
    EXPECT_EQ(combo("cmbCmds")->currentIndex(), -1);
    EXPECT_EQ(combo("cmbCommExp")->currentText(), QString());
}

TEST_F(DebugTab, APastedCaptureIsDecodedWholeWithEachReplyUnderItsCommand) {
    // Three capture rows: two host rows whose bytes are joined into one command, then one device
    // row with the reply.
    const QString capture =
        QStringLiteral("1\tout\tCLASS_INTERFACE\t51 50 49 47\t\n"
                       "2\tout\tCLASS_INTERFACE\t53 0d 00 00\t\n"
                       "3\tin\tBULK_OR_INTERRUPT_TRANSFER\t28 41 43 4b 0d 00 00 00\t0x00000000\n");
    child<QPlainTextEdit>("RichEdit1")->setPlainText(capture);
    const QChar cr(0x240D);
    // Expected memo lines: the joined command with its explanation (the zero bytes after 0d do not
    // show), the reply, the command paired with its reply, then two empty lines.
    const QStringList expected = {
        QStringLiteral("51 50 49 47 53 0d [QPIGS") + cr +
            QStringLiteral("] - QPIGS - Device general status parameters inquiry"),
        QStringLiteral("28 41 43 4b 0d [(ACK") + cr + u']',
        QStringLiteral("[QPIGS") + cr +
            QStringLiteral("] - QPIGS - Device general status parameters inquiry = [(ACK") + cr +
            u']',
        QString(),
        QString(),
    };
    // Pasted at once: one change, one decoding.
    EXPECT_EQ(memoLines(), expected);
    // The command found in the pasted capture is chosen in cmbCmds.
    EXPECT_EQ(combo("cmbCmds")->currentText(), QStringLiteral("QPIGS"));
}

} // namespace
