/*
 * Checks where the splash window is placed before and after it is shown, and what its layout
 * contains. The placement cases depend on the settings file found under the documents folder that
 * SOLMIRA_DOCUMENTS names. A position remembered there moves the splash to that position plus a
 * fixed offset. With no file, or with a y of -1, the splash is centred on the primary monitor, and
 * with no documents folder at all it is left where it was made.
 */
#include "app/WindowGeometry.h"
#include "app/formSplash.h"
#include "support/TestSupport.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

// Centres with integer halves: on a monitor from 0 to 1920 across, the left edge is (1920 - 371) /
// 2 = 774.
QPoint centredOnPrimary(QSize size) {
    const WinRect p = primaryMonitorRect();
    return {p.left + (p.right - p.left - size.width()) / 2,
            p.top + (p.bottom - p.top - size.height()) / 2};
}

TEST(Splash, IsPlacedWhereTheMainWindowWillAppear) {
    const QSize splash(371, 391);
    const struct {
        const char* name;
        // With no settings file, the Solmira folder is not made either.
        std::optional<QByteArray> ini;  // none: no settings file
        std::optional<QPoint> expected; // none: centred on the primary monitor
    } cases[] = {
        {"first start", std::nullopt, std::nullopt},
        {"remembered (100, 50)",
         QByteArray("[General]\r\nMainFormLastXPos=100\r\nMainFormLastYPos=50\r\n"),
         QPoint(394, 202)},
        {"y is -1", QByteArray("[general]\r\nmainformlastxpos=100\r\nmainformlastypos=-1\r\n"),
         std::nullopt},
        {"on a monitor that is gone",
         QByteArray("[General]\r\nMainFormLastXPos=-30000\r\nMainFormLastYPos=0x9C40\r\n"),
         QPoint(-29706, 40152)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir docs;
        testsupport::ScopedEnv env("SOLMIRA_DOCUMENTS", docs.path().toUtf8());
        if (c.ini) {
            QDir(docs.path()).mkpath(QStringLiteral("Solmira"));
            testsupport::writeFile(docs.filePath(QStringLiteral("Solmira/solmiro.ini")), *c.ini);
        }
        TfrmSplash window;
        EXPECT_EQ(window.frameGeometry().size(), splash);
        // The position is checked both before and after showing, so showing the window does not
        // move it.
        EXPECT_EQ(window.pos(), c.expected.value_or(centredOnPrimary(splash)));
        window.show();
        EXPECT_EQ(window.pos(), c.expected.value_or(centredOnPrimary(splash)));
    }
}

TEST(Splash, WithoutADocumentsFolderItIsLeftWhereTheWindowSystemPutsIt) {
    // The desktop's user-dirs file names no documents folder.
    QTemporaryDir config;
    testsupport::writeFile(config.filePath(QStringLiteral("user-dirs.dirs")),
                           "XDG_DOCUMENTS_DIR=\n");
    testsupport::ScopedEnv configHome("XDG_CONFIG_HOME", config.path().toUtf8());
    // With the variable unset and the desktop naming no documents folder, there is no settings
    // file to look for, and the window stays at (0, 0).
    testsupport::ScopedEnv env("SOLMIRA_DOCUMENTS", std::nullopt);
    TfrmSplash window;
    EXPECT_EQ(window.pos(), QPoint(0, 0));
    EXPECT_TRUE(TfrmSplash::GetPublicDocumentsFolder().isEmpty());
}

TEST(Splash, LayoutIsBorderlessOnTopWithItsTextsAndPicture) {
    QTemporaryDir docs;
    testsupport::ScopedEnv env("SOLMIRA_DOCUMENTS", docs.path().toUtf8());
    TfrmSplash window;
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window.size(), QSize(371, 391));

    const auto* label1 = window.findChild<QLabel*>(QStringLiteral("Label1"));
    ASSERT_NE(label1, nullptr);
    EXPECT_EQ(label1->text(), QStringLiteral("Solmira"));
    EXPECT_EQ(label1->font().pixelSize(), 24);
    EXPECT_TRUE(label1->font().bold());
    const QColor navy(0, 0, 0x80);
    for (const QLabel* label :
         std::initializer_list<const QLabel*>{label1, window.lblVersion, window.lblInfo})
        EXPECT_EQ(label->palette().color(QPalette::WindowText), navy)
            << label->objectName().toStdString();
    EXPECT_EQ(window.lblVersion->text(), QStringLiteral("Version:"));
    EXPECT_TRUE(window.lblInfo->text().isEmpty());
    // The info line is empty at first and sits along the bottom of the window.
    EXPECT_EQ(window.lblInfo->geometry(), QRect(9, 359, 349, 13));

    const auto* panel1 = window.findChild<QFrame*>(QStringLiteral("Panel1"));
    const auto* image1 = window.findChild<QLabel*>(QStringLiteral("Image1"));
    ASSERT_NE(panel1, nullptr);
    ASSERT_NE(image1, nullptr);
    // The picture lies inside Panel1, two pixels in from its corner, and has the full size of its
    // pixmap.
    EXPECT_EQ(image1->parentWidget(), panel1);
    EXPECT_EQ(image1->geometry(), QRect(2, 2, 336, 270));
    EXPECT_EQ(image1->pixmap().size(), QSize(336, 270));
}

} // namespace
