// The main window with the Debug samples decoded, and the device-information window
// filled from them, written as pictures into the build folder for a person to look at.
#include "HubFixture.h"
#include "app/formDeviceInfo.h"

#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace {

class DashboardReview : public HubFixture {};

QString reviewFile(const char* name) {
    const QString folder = QStringLiteral(SOLMIRA_REVIEW_DIR);
    EXPECT_TRUE(QDir().mkpath(folder));
    return folder + u'/' + QString::fromLatin1(name);
}

TEST_F(DashboardReview, WritesTheMainWindowAndTheDeviceInformationWithTheSamples) {
    setUpDials();
    w.InverterConnected = true;
    parseAllSamples();
    parse("QFET", QStringLiteral("(2016030412"));
    w.tmrPollTimer(); // the clock panel
    w.show();
    w.PageControl1->setCurrentIndex(0);
    testsupport::pumpFor(std::chrono::milliseconds(50));
    const QImage main = w.grab().toImage();
    EXPECT_EQ(main.size(), QSize(TfrmMain::kClientWidth, TfrmMain::kClientHeight));
    EXPECT_TRUE(main.save(reviewFile("mainWindow.png")));

    frmDeviceInfo = new TfrmDeviceInfo(&w);
    QImage info;
    QTimer::singleShot(0, frmDeviceInfo, [&] {
        info = frmDeviceInfo->grab().toImage();
        frmDeviceInfo->btnClose->click();
    });
    w.Button7Click();
    EXPECT_EQ(info.size(), QSize(TfrmDeviceInfo::kClientWidth, TfrmDeviceInfo::kClientHeight));
    EXPECT_TRUE(info.save(reviewFile("deviceInformation.png")));
    delete frmDeviceInfo;
}

} // namespace
