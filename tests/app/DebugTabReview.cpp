// The Debug tab and the settings window as laid out: each written as a picture into the
// build folder for a person to look at, and checked for what that person looks for in
// it: every documented caption and default text shown whole, each beside what it names.
#include "DebugHubFixture.h"
#include "platform/Panel.h"
#include "support/PictureChecks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

using picturecheck::expectEveryLabelWhole;
using picturecheck::showsWholeText;

// Pictures for a person to look at land in the build folder of the test program.
QString reviewFile(const char* name) {
    return picturecheck::reviewFile(QStringLiteral(SOLMIRA_REVIEW_DIR), name);
}

enum class Side { Left, Right, Above };

// Whether a label with that text sits next to the control on that side, a few pixels
// away: in the same row (centred on it to a pixel or two), or just above it, starting
// where it starts.
bool labelled(const QWidget* control, const QString& text, Side side) {
    const QRect c = control->geometry();
    for (QLabel* l : control->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const QRect r = l->geometry();
        if (l == control || l->text() != text)
            continue;
        const bool sameRow = std::abs(r.center().y() - c.center().y()) <= 2;
        const int gap = side == Side::Left    ? c.left() - (r.right() + 1)
                        : side == Side::Right ? r.left() - (c.right() + 1)
                                              : c.top() - (r.bottom() + 1);
        const bool aligned = side == Side::Above ? std::abs(r.left() - c.left()) <= 4 : sameRow;
        if (aligned && gap >= 0 && gap <= 8)
            return true;
    }
    return false;
}

using DebugTabReview = debugtest::HubTest;

TEST_F(DebugTabReview, ThePageShowsEveryToolWithItsCaption) {
    main->show();
    main->PageControl1->setCurrentIndex(1);
    // Output of two tools, as a person trying them would see it.
    child<QLineEdit>("Edit1")->setText(QStringLiteral("QPIGS"));
    child<QPushButton>("Button4")->click();
    child<QLineEdit>("Edit1")->setText(QStringLiteral("QEH2016022411209"));
    child<QPushButton>("Button5")->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return main->PageControl1->widget(1)->isVisible(); }));
    const QImage picture = main->grab().toImage();
    EXPECT_TRUE(picture.save(reviewFile("debug-tab.png")));

    const std::pair<const char*, const char*> captions[] = {
        {"Button1", "Settings"},    {"Button2", "Send Command"},
        {"Button3", "test data"},   {"Button4", "crc"},
        {"Button5", "QE Validate"}, {"Button7", "Inverter Information"},
        {"Button8", "Open Log"},    {"chkPoll", "Poll"},
        {"edtCommand", "PS"},       {"Edit1", "QEH2016022411209"},
        {"Edit2", "EDIT2"},
    };
    for (const auto& [name, caption] : captions) {
        const auto* control = child<QWidget>(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_TRUE(showsWholeText(picture, main.get(), control, QString::fromLatin1(caption)));
    }
    EXPECT_TRUE(labelled(child<QLineEdit>("edtCommand"), QStringLiteral("Command:"), Side::Left));
    EXPECT_TRUE(labelled(child<QLabel>("pnlInvMode"), QStringLiteral("Device Mode:"), Side::Above));
    expectEveryLabelWhole(picture, main.get(), main->PageControl1->widget(1));

    // The memo's lines, each whole.
    QPlainTextEdit* memo = main->Memo1;
    const QStringList lines = memoLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("crc 16 - B7A9 (\"\u00B7\u00A9\")"));
    for (int i = 0; i < lines.size(); ++i) {
        QTextCursor cursor(memo->document()->findBlockByNumber(i));
        const QRect line = memo->cursorRect(cursor);
        const QRect area(memo->viewport()->mapTo(main.get(), QPoint(0, line.top())),
                         QSize(memo->viewport()->width(), line.height()));
        EXPECT_TRUE(showsWholeText(picture, area, memo, lines[i])) << i;
    }
}

TEST_F(DebugTabReview, TheSettingsWindowShowsEveryControlWithItsCaption) {
    settings->show();
    const QImage picture = settings->grab().toImage();
    EXPECT_TRUE(picture.save(reviewFile("settings-window.png")));
    EXPECT_EQ(picture.size(), QSize(629, 272));

    const std::pair<QWidget*, const char*> captions[] = {
        {settings->Button1, "Send OEEPB"},    {settings->Button2, "Voltage +"},
        {settings->Button3, "Voltage -"},     {settings->Button4, "Enquire"},
        {settings->Button5, "Save"},          {settings->btnClose, "Close"},
        {settings->lblStatus, "lblStatus"},   {settings->radUSB, "USB Port"},
        {settings->radSerial, "Serial Port"}, {settings->valPoll->findChild<QLineEdit*>(), "50"},
        {settings->ComComboBox5, "COM1"},     {settings->ComComboBox1, "2400"},
        {settings->ComComboBox2, "8"},        {settings->ComComboBox3, "1"},
        {settings->ComComboBox4, "None"},
    };
    for (const auto& [control, caption] : captions)
        EXPECT_TRUE(showsWholeText(picture, settings.get(), control, QString::fromLatin1(caption)));
    expectEveryLabelWhole(picture, settings.get(), settings.get());

    // Each caption beside what it names.
    struct Beside {
        QWidget* control;
        const char* before;
        const char* after;
    };
    const Beside rows[] = {
        {settings->pnlBattV, "Battery Voltage:", "V"},
        {settings->valPoll, "Poll interval:", "ms"},
        {settings->ComComboBox5, "Port:", nullptr},
        {settings->ComComboBox1, "Baud Rate:", nullptr},
        {settings->ComComboBox2, "Data Bits:", nullptr},
        {settings->ComComboBox3, "Stop Bits:", nullptr},
        {settings->ComComboBox4, "Parity:", nullptr},
    };
    for (const Beside& b : rows) {
        SCOPED_TRACE(b.before);
        EXPECT_TRUE(labelled(b.control, QString::fromLatin1(b.before), Side::Left));
        if (b.after) {
            EXPECT_TRUE(labelled(b.control, QString::fromLatin1(b.after), Side::Right));
        }
    }
    // The serial choices in their group, under its title: the two ports, the summary,
    // then the port settings.
    auto* group = qobject_cast<QGroupBox*>(settings->radUSB->parentWidget());
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(
        showsWholeText(picture, settings.get(), group, QStringLiteral("infini Communication")));
    const QLabel* summary = nullptr;
    for (const QLabel* l : group->findChildren<QLabel*>()) {
        if (l->text() == QStringLiteral("2400 baud, no parity, 8 data bits, 1 stop bit"))
            summary = l;
    }
    ASSERT_NE(summary, nullptr);
    const std::vector<const QWidget*> topDown = {
        settings->radUSB,       settings->radSerial,    summary,
        settings->ComComboBox5, settings->ComComboBox1, settings->ComComboBox2,
        settings->ComComboBox3, settings->ComComboBox4};
    for (std::size_t i = 0; i < topDown.size(); ++i) {
        EXPECT_EQ(topDown[i]->parentWidget(), group) << i;
        if (i > 0) {
            EXPECT_GT(topDown[i]->y(), topDown[i - 1]->y() + topDown[i - 1]->height() / 2) << i;
        }
    }
    settings->hide();
}

} // namespace
