// The Debug tab and the settings window as laid out, written as pictures into the build
// folder for a person to look at. Nothing is compared: this is the review copy of the
// look.
#include "DebugHubFixture.h"

#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

using DebugTabReview = debugtest::HubTest;

TEST_F(DebugTabReview, WritesThePageAndTheSettingsWindow) {
    const QString folder = QStringLiteral(SOLMIRA_REVIEW_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    main->show();
    main->PageControl1->setCurrentIndex(1);
    // Some of what the tools show, so that the memo is not empty in the picture.
    for (const char* tool : {"Button4", "Button5"})
        child<QPushButton>(tool)->click();
    EXPECT_TRUE(main->grab().save(folder + QStringLiteral("/debug-tab.png")));
    settings->show();
    EXPECT_TRUE(settings->grab().save(folder + QStringLiteral("/settings-window.png")));
    settings->hide();
}

} // namespace
