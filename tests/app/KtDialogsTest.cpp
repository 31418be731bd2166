/*
 * Tests MsgBox in two ways. The first uses testsupport::MessageBoxRecorder, which records each
 * box's caption, flags and the window to centre on, and answers with a button given to it. The
 * second shows real QMessageBox dialogs on the offscreen platform. The RealBox fixture removes the
 * handler for each test and restores it in TearDown. Its answerNextBox waits from a timer for the
 * modal box, which runs its own loop inside MsgBox, records the box's frame, title and stay-on-top
 * flag, and then clicks a button.
 */
#include "app/KtDialogs.h"

#include "app/WindowGeometry.h"
#include "app/formMain.h"
#include "platform/MessageBox.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using testsupport::waitUntil;

TEST(MsgBox, CaptionApplicationTitleStandsForTheTitleOnlyWhenExact) {
    // The recorder answers IDCANCEL, which MsgBox passes back as 2, and the flags value 1 reaches
    // the box unchanged.
    testsupport::MessageBoxRecorder boxes(platform::IDCANCEL);
    EXPECT_EQ(MsgBox(QStringLiteral("a"), 1, QStringLiteral("Application.Title")), 2);
    // Only the exact key is replaced; a different letter case is shown as the caption text itself.
    MsgBox(QStringLiteral("b"), 0, QStringLiteral("application.title"));
    MsgBox(QStringLiteral("c"), 0, QStringLiteral("Update available"));
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("Solmira"));
    EXPECT_EQ(boxes.boxes[0].flags, 1u);
    EXPECT_EQ(boxes.boxes[1].caption, QStringLiteral("application.title"));
    EXPECT_EQ(boxes.boxes[2].caption, QStringLiteral("Update available"));
}

TEST(MsgBox, WithoutAWindowItCentresOverTheActiveOne) {
    testsupport::MessageBoxRecorder boxes;
    // With nothing visible and no main window, GetTopWindow has nothing to return.
    EXPECT_EQ(GetTopWindow(), nullptr); // nothing visible, no main window
    QWidget window;
    window.show();
    window.activateWindow();
    // Activation happens asynchronously, so the test waits for it before asking GetTopWindow.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));
    EXPECT_EQ(GetTopWindow(), &window);
    MsgBox(QStringLiteral("x"), 0, QStringLiteral("Application.Title"));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].centreOn, &window);
    window.hide();
    EXPECT_EQ(GetTopWindow(), nullptr); // a hidden window does not count
}

// Real boxes on the offscreen platform: the test handler is out of the way, and the
// test presses the buttons from inside the box's own modal loop.
class RealBox : public ::testing::Test {
protected:
    // Set up before each test body runs; the previous handler is kept here so TearDown can put it
    // back.
    platform::MessageBoxHandler saved = platform::setMessageBoxHandler(nullptr);
    // A QPointer, so a box that is destroyed after its loop ends reads as null rather than
    // dangling.
    QPointer<QMessageBox> seen;
    QRect boxFrame;
    QString boxTitle;
    bool onTop = false;

    void TearDown() override { platform::setMessageBoxHandler(saved); }

    // Once a box is up: remember it, run `act`, then press `button` on it.
    void answerNextBox(QMessageBox::StandardButton button, std::function<void()> act = {}) {
        // MsgBox blocks in the box's modal loop, so only a timer firing inside that loop can reach
        // the box. The timer has no parent and deletes itself on the first tick that finds a
        // visible box.
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, button, act] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Ticks before the box is shown simply return and try again 5 ms later.
            if (!box || !box->isVisible())
                return;
            poll->deleteLater();
            seen = box;
            boxFrame = box->frameGeometry();
            boxTitle = box->windowTitle();
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            if (act)
                act();
            box->button(button)->click();
        });
        poll->start(5);
    }
    // The screen's available geometry, converted to the WinRect form that centreInWorkArea takes.
    static WinRect work(const QWidget& window) {
        return toWinRect(window.screen()->availableGeometry());
    }
};

TEST_F(RealBox, OpensCentredOverItsWindowAndReturnsTheButtonPressed) {
    QWidget window;
    window.setGeometry(100, 80, 500, 400);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));

    answerNextBox(QMessageBox::Cancel);
    EXPECT_EQ(MsgBox(QStringLiteral("Update?"), platform::MB_OKCANCEL,
                     QStringLiteral("Application.Title"), &window),
              platform::IDCANCEL);
    ASSERT_FALSE(boxFrame.isEmpty());
    EXPECT_EQ(boxTitle, QStringLiteral("Solmira"));
    EXPECT_TRUE(onTop);
    // The expected corner comes from the same centring function applied to the window's frame. The
    // next two checks confirm that the result is centred on the window to within a pixel of
    // rounding.
    EXPECT_EQ(boxFrame.topLeft(),
              centreInWorkArea(toWinRect(window.frameGeometry()), boxFrame.size(), work(window)));
    EXPECT_LE(std::abs(boxFrame.center().x() - window.frameGeometry().center().x()), 1);
    EXPECT_LE(std::abs(boxFrame.center().y() - window.frameGeometry().center().y()), 1);

    answerNextBox(QMessageBox::Ok);
    EXPECT_EQ(MsgBox(QStringLiteral("Done."), platform::MB_OK, QStringLiteral("Application.Title"),
                     &window),
              platform::IDOK);
}

TEST_F(RealBox, IsPulledBackInsideTheWorkAreaOfAWindowHalfOffScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    // The window starts 150 pixels left of the work area's right edge and is 300 wide, so half of
    // it lies off screen.
    window.setGeometry(area.right() - 150, area.top() + 50, 300, 200);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));

    answerNextBox(QMessageBox::Ok);
    EXPECT_EQ(MsgBox(QStringLiteral("A longer text so that the box is wider than half the window"),
                     platform::MB_OK, QStringLiteral("Caption"), &window),
              platform::IDOK);
    ASSERT_FALSE(boxFrame.isEmpty());
    // The box's right edge lands exactly on the work area's right edge: it was pushed left just
    // far enough, not simply centred over the window.
    EXPECT_EQ(boxFrame.left() + boxFrame.width(), area.left() + area.width());
    EXPECT_TRUE(area.contains(boxFrame));
}

TEST_F(RealBox, OutlivesTheWindowItWasCentredOver) {
    auto* window = new QWidget;
    window->setGeometry(100, 80, 400, 300);
    window->show();
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));

    // The splash going away while a box is up must not take the box with it.
    answerNextBox(QMessageBox::Ok, [window] { delete window; });
    EXPECT_EQ(
        MsgBox(QStringLiteral("Still here"), platform::MB_OK, QStringLiteral("Caption"), window),
        platform::IDOK);
    EXPECT_FALSE(boxFrame.isEmpty());
}

} // namespace
