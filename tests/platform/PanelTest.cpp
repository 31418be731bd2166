/*
 * Checks TPanel: its default lowered, centred, plain-text look, its bevel and background colour,
 * its popup menu, and which mouse input it turns into clicked and doubleClicked signals. The mouse
 * tests send events to the top-level window through the MouseRouting helpers, so each event
 * reaches whichever child is under the mouse.
 */
#include "platform/Panel.h"

#include "support/MouseRouting.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <gtest/gtest.h>
#include <memory>

namespace {

using platform::TPanel;
using testsupport::clickAt;
using testsupport::doubleClickAt;

TEST(Panel, IsALoweredCentredPanelOfPlainText) {
    TPanel panel;
    EXPECT_EQ(panel.BevelOuter(), TPanel::bvLowered);
    EXPECT_EQ(panel.frameShape(), QFrame::Panel);
    EXPECT_EQ(panel.frameShadow(), QFrame::Sunken);
    EXPECT_EQ(panel.alignment(), Qt::AlignCenter);
    // What an inverter sends is shown as it stands, never read as markup.
    panel.setText(QStringLiteral("<b>1</b><img src=x>"));
    EXPECT_EQ(panel.textFormat(), Qt::PlainText);
    EXPECT_EQ(panel.text(), QStringLiteral("<b>1</b><img src=x>"));

    for (TPanel::TBevelCut bevel : {TPanel::bvNone, TPanel::bvRaised, TPanel::bvLowered}) {
        panel.SetBevelOuter(bevel);
        EXPECT_EQ(panel.BevelOuter(), bevel);
    }
    // With no bevel the frame takes no width at all.
    panel.SetBevelOuter(TPanel::bvNone);
    EXPECT_EQ(panel.frameWidth(), 0);
}

TEST(Panel, TakesAColourAsItsBackground) {
    TPanel panel;
    panel.SetColor(0xF0CAA6);
    EXPECT_TRUE(panel.autoFillBackground());
    // The colour is read with red in the low byte, so 0xF0CAA6 gives red A6, green CA and blue F0.
    // autoFillBackground must be on for the palette colour to be painted.
    EXPECT_EQ(panel.palette().color(QPalette::Window), QColor(0xA6, 0xCA, 0xF0));
}

// A panel with a plain child (which leaves mouse input to its parent) and a child panel,
// on a window of its own.
struct PanelWithChildren {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    TPanel* panel = new TPanel(window.get());
    QWidget* plainChild = new QWidget(panel);
    TPanel* childPanel = new TPanel(panel);
    int clicks = 0, doubleClicks = 0, childClicks = 0, windowPresses = 0;

    PanelWithChildren() {
        window->resize(300, 200);
        panel->setGeometry(10, 10, 200, 150);
        plainChild->setGeometry(10, 10, 50, 50);
        childPanel->setGeometry(100, 10, 50, 50);
        QObject::connect(panel, &TPanel::clicked, [this] { ++clicks; });
        QObject::connect(panel, &TPanel::doubleClicked, [this] { ++doubleClicks; });
        QObject::connect(childPanel, &TPanel::clicked, [this] { ++childClicks; });
    }
};

TEST(Panel, AClickBelongsToTheControlUnderTheMouseAlone) {
    struct Case {
        const char* where;
        QPoint point; // in the panel
        int clicks, childClicks;
    };
    // At 30,30 the plain child ignores the press, yet the panel still does not click: only its own
    // bare area counts.
    const Case cases[] = {
        {"the panel itself", {180, 120}, 1, 0},
        {"a plain child that leaves the mouse alone", {30, 30}, 0, 0},
        {"a child panel", {120, 30}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        PanelWithChildren f;
        clickAt(f.panel, c.point);
        EXPECT_EQ(f.clicks, c.clicks);
        EXPECT_EQ(f.childClicks, c.childClicks);
        EXPECT_EQ(f.doubleClicks, 0);
    }
}

TEST(Panel, ADoubleClickIsOneClickAndOneDoubleClick) {
    PanelWithChildren f;
    // The second press arrives as a double-click event and must not raise a second clicked signal.
    doubleClickAt(f.panel, {180, 120});
    EXPECT_EQ(f.clicks, 1);
    EXPECT_EQ(f.doubleClicks, 1);

    // On a child it is the child's.
    doubleClickAt(f.panel, {30, 30});
    EXPECT_EQ(f.clicks, 1);
    EXPECT_EQ(f.doubleClicks, 1);
}

TEST(Panel, OnlyALeftPressAndReleaseOnThePanelClick) {
    PanelWithChildren f;
    // A right-button click does not count, nor does a press and release that do not both fall on
    // the panel's bare area; 250 lies past its width of 200.
    clickAt(f.panel, {180, 120}, Qt::RightButton);
    EXPECT_EQ(f.clicks, 0);

    // Pressed on the panel, released outside it.
    testsupport::pressAt(f.panel, {180, 120});
    testsupport::releaseAt(f.panel, {250, 120});
    EXPECT_EQ(f.clicks, 0);

    // Pressed on a plain child, released on the panel.
    testsupport::pressAt(f.panel, {30, 30});
    testsupport::releaseAt(f.panel, {180, 120});
    EXPECT_EQ(f.clicks, 0);
}

TEST(Panel, ShowsItsPopupMenuOnlyWhileOneIsSet) {
    TPanel panel;
    panel.resize(100, 40);
    panel.show();
    auto* menu = new QMenu(&panel);
    menu->addAction(QStringLiteral("Combined"));
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5),
                              panel.mapToGlobal(QPoint(5, 5)));

    // Before SetPopupMenu, the request leaves the menu hidden even though the menu is the panel's
    // child.
    QGuiApplication::sendEvent(&panel, &request);
    EXPECT_FALSE(menu->isVisible());

    panel.SetPopupMenu(menu);
    QGuiApplication::sendEvent(&panel, &request);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();

    panel.SetPopupMenu(nullptr);
    QGuiApplication::sendEvent(&panel, &request);
    EXPECT_FALSE(menu->isVisible());

    // A menu that goes away is no longer the panel's.
    panel.SetPopupMenu(menu);
    delete menu;
    EXPECT_EQ(panel.PopupMenu(), nullptr);
    // This request follows the delete, so it must not reach the destroyed menu.
    QGuiApplication::sendEvent(&panel, &request);
}

} // namespace
