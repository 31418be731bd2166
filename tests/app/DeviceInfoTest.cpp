// The device-information window: its layout, and the main window filling it with a
// snapshot of the inverter record and showing it modally.
#include "app/formDeviceInfo.h"
#include "app/formMain.h"
#include "monitor/LayoutChecks.h"
#include "platform/Panel.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using platform::TPanel;

// One row per panel of the window: its object name, the group box that holds it, its caption, its
// unit (nullptr where there is none), its text alignment and the TInvInfo field it must show.
struct InfoPanel {
    const char* name;
    const char* group;
    const char* label;
    const char* unit;
    Qt::Alignment alignment;
    // A pointer to a member, read as main.InvInfo.*p.field, so each row names the field its panel
    // shows.
    QString TInvInfo::*field;
    const char* widest; // the widest text a reply can put there
};

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignCenter;
// Plain text values are left-aligned, values with a unit right-aligned beside it, and short codes
// and counts centred.
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// Twenty panels: eleven in the product group and nine in the rating group. DevRatInfo and InvType
// have no panel, and a later test checks that they show nowhere.
const InfoPanel kPanels[] = {
    {"pnlInvProdType", "grpProdInfo", "Product Type:", nullptr, kLeft, &TInvInfo::ProdType,
     "PV Inverter"},
    {"pnlInvModelType", "grpProdInfo", "Model Type:", nullptr, kLeft, &TInvInfo::Model,
     "000000000000000"},
    {"pnlInvTopology", "grpProdInfo", "Topology:", nullptr, kLeft, &TInvInfo::Topology,
     "Transformerless"},
    {"pnlInvManu", "grpProdInfo", "Manufacture Date:", nullptr, kLeft, &TInvInfo::ManuDate,
     "2000/00"},
    {"pnlInvSerial", "grpProdInfo", "Serial Number:", nullptr, kLeft, &TInvInfo::SerialNo, "00000"},
    {"pnlInvFW1", "grpProdInfo", "Main CPU Firmware Version:", nullptr, kCentre, &TInvInfo::FW1,
     "99999999.00"},
    {"pnlInvFW2", "grpProdInfo", "Secondary CPU Firmware Version:", nullptr, kCentre,
     &TInvInfo::FW2, "99999999.00"},
    {"pnlInvNomV", "grpProdInfo", "Nominal Device Voltage:", "V", kRight, &TInvInfo::NomDevVolt,
     "000"},
    {"pnlInvNomOutV", "grpProdInfo", "Nominal Output Voltage:", "V", kRight, &TInvInfo::NomOutVolt,
     "000"},
    {"pnlInvPF", "grpProdInfo", "Power Factor:", nullptr, kCentre, &TInvInfo::PFactor, "0.00"},
    {"pnlInvPhase", "grpProdInfo", "Phase:", nullptr, kCentre, &TInvInfo::Phase, "0/0"},
    {"pnlRateOutVA", "grpRatingInfo", "Inverter Output Power:", "VA", kRight, &TInvInfo::RateOutVA,
     "0000000"},
    {"pnlRateGridV", "grpRatingInfo", "Nominal Grid Voltage:", "V", kRight, &TInvInfo::RateGridVolt,
     "000.0"},
    {"pnlRateGridA", "grpRatingInfo", "Nominal Grid Current:", "A", kRight, &TInvInfo::RateGridAmp,
     "99999.0"},
    {"pnlRateGridF", "grpRatingInfo", "Nominal Grid Frequency:", "Hz", kRight,
     &TInvInfo::RateGridFreq, "00.0"},
    {"pnlRateBatV", "grpRatingInfo", "Battery Voltage:", "V", kRight, &TInvInfo::RateBatVolt,
     "99999.0"},
    {"pnlRateOutV", "grpRatingInfo", "Nominal Output Voltage:", "V", kRight, &TInvInfo::RateOutVolt,
     "000.0"},
    {"pnlRateOutA", "grpRatingInfo", "Nominal Output Current:", "A", kRight, &TInvInfo::RateOutAmp,
     "99999.0"},
    {"pnlRateMPPTs", "grpRatingInfo", "Number of MPP Trackers:", nullptr, kCentre,
     &TInvInfo::RateNumMPPTs, "0"},
    {"pnlRateMPPTA", "grpRatingInfo", "Current per MPP Tracker:", "A", kRight,
     &TInvInfo::RateMPPTAmp, "00.0"},
};

TEST(DeviceInfoWindow, IsLaidOutAsDocumented) {
    TfrmDeviceInfo info;
    // FormCreate runs after construction, before anything of the form is checked, as the fixture
    // below does too.
    info.FormCreate();
    EXPECT_EQ(info.windowTitle(), QStringLiteral("Device Information"));
    EXPECT_EQ(info.size(), QSize(484, 364));
    // Minimum equal to maximum, so the window cannot be resized.
    EXPECT_EQ(info.minimumSize(), info.maximumSize());
    EXPECT_FALSE(info.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_FALSE(info.windowFlags() & Qt::WindowMinMaxButtonsHint);

    const std::pair<const char*, const char*> groups[] = {
        {"grpProdInfo", " Product Information "}, {"grpRatingInfo", " Rating Information "}};
    for (const auto& [name, title] : groups) {
        auto* group = info.findChild<QGroupBox*>(QString::fromLatin1(name));
        ASSERT_NE(group, nullptr) << name;
        EXPECT_EQ(group->title(), QString::fromLatin1(title));
    }
    for (const InfoPanel& p : kPanels) {
        // Any failure in this pass names the panel it happened in.
        SCOPED_TRACE(p.name);
        auto* panel = info.findChild<TPanel*>(QString::fromLatin1(p.name));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->parentWidget()->objectName(), QString::fromLatin1(p.group));
        EXPECT_EQ(panel->BevelOuter(), TPanel::bvLowered);
        EXPECT_EQ(panel->alignment(), p.alignment);
        EXPECT_TRUE(panel->text().isEmpty());
        EXPECT_NE(layoutcheck::labelBeside(panel, QString::fromLatin1(p.label), true), nullptr);
        if (p.unit) {
            EXPECT_NE(layoutcheck::labelBeside(panel, QString::fromLatin1(p.unit), false), nullptr);
        }
        // The widest text a reply can give, padded as the main window pads values, must fit inside
        // the panel.
        EXPECT_LE(layoutcheck::textWidth(panel, TfrmMain::PadValue(QString::fromLatin1(p.widest))),
                  layoutcheck::room(panel));
    }
    EXPECT_EQ(info.btnClose->text(), QStringLiteral("Close"));
    const QRect close = info.btnClose->geometry();
    // The Close button lies in the bottom-right part of the window: left of it past 242, top past
    // 273, and at most 12 pixels from the right and bottom edges.
    EXPECT_GT(close.left(), 484 / 2);
    EXPECT_GT(close.top(), 364 * 3 / 4);
    EXPECT_LE(484 - (close.x() + close.width()), 12);
    EXPECT_LE(364 - (close.y() + close.height()), 12);
    layoutcheck::expectTidy(&info);
}

class DeviceInfoTest : public ::testing::Test {
protected:
    TfrmMain main;

    void SetUp() override {
        // The main window's read locks exist before any test runs; one test checks that MRInvInfo
        // is free while the window is up.
        main.MRInvInfo = std::make_unique<platform::MultiReadLock>();
        main.MRInvData = std::make_unique<platform::MultiReadLock>();
        // The form is created with the main window as its parent.
        frmDeviceInfo = new TfrmDeviceInfo(&main);
        frmDeviceInfo->FormCreate();
    }
    void TearDown() override {
        delete frmDeviceInfo;
        // The test expects deleting the form to reset frmDeviceInfo to nullptr; the main window
        // can tell from that that no window exists.
        EXPECT_EQ(frmDeviceInfo, nullptr);
    }
    TPanel* panel(const char* name) {
        return frmDeviceInfo->findChild<TPanel*>(QString::fromLatin1(name));
    }
    // Clicks "Inverter Information" and runs `whileShown` once the window is up, then
    // closes it with its own button.
    void showInformation(const std::function<void()>& whileShown) {
        bool ran = false;
        // A zero-delay timer, because the click below opens the window modally and does not return
        // until it is closed; the timer fires inside that modal loop. If the click opened no loop,
        // ran would still be false at the check below.
        QTimer::singleShot(0, frmDeviceInfo, [&] {
            ran = true;
            whileShown();
            frmDeviceInfo->btnClose->click();
        });
        // Button7 is "Inverter Information".
        main.Button7->click();
        EXPECT_TRUE(ran);
        EXPECT_FALSE(frmDeviceInfo->isVisible());
    }
};

TEST_F(DeviceInfoTest, TheButtonIsOnTheDebugPage) {
    EXPECT_EQ(main.Button7->text(), QStringLiteral("Inverter Information"));
    EXPECT_TRUE(main.PageControl1->widget(1)->isAncestorOf(main.Button7));
}

TEST_F(DeviceInfoTest, ShowsEveryFieldOfTheRecordInItsPanelModallyOverTheMainWindow) {
    // Every field distinct, so that a panel showing the wrong one is caught.
    int n = 0;
    // Each of the 22 fields gets its own value with blanks around it, "  f1 " to "  f22 ", so that
    // both trimming and a panel showing the wrong field are caught.
    for (QString* field :
         {&main.InvInfo.DevRatInfo,  &main.InvInfo.ProdType,     &main.InvInfo.InvType,
          &main.InvInfo.Model,       &main.InvInfo.Topology,     &main.InvInfo.ManuDate,
          &main.InvInfo.SerialNo,    &main.InvInfo.FW1,          &main.InvInfo.FW2,
          &main.InvInfo.NomDevVolt,  &main.InvInfo.NomOutVolt,   &main.InvInfo.PFactor,
          &main.InvInfo.Phase,       &main.InvInfo.RateOutVA,    &main.InvInfo.RateGridVolt,
          &main.InvInfo.RateGridAmp, &main.InvInfo.RateGridFreq, &main.InvInfo.RateBatVolt,
          &main.InvInfo.RateOutVolt, &main.InvInfo.RateOutAmp,   &main.InvInfo.RateNumMPPTs,
          &main.InvInfo.RateMPPTAmp})
        *field = QStringLiteral("  f%1 ").arg(++n);
    // The main window is placed and shown, so there is a frame for the dialog to be centred over.
    main.move(200, 100);
    main.show();

    showInformation([&] {
        EXPECT_TRUE(frmDeviceInfo->isModal());
        const QPoint offCentre =
            frmDeviceInfo->frameGeometry().center() - main.frameGeometry().center();
        // Up to two pixels of slack, one per axis.
        EXPECT_LE(offCentre.manhattanLength(), 2); // halves of odd differences
        // The record is not held while the window is up.
        EXPECT_TRUE(main.MRInvInfo->try_lock());
        main.MRInvInfo->unlock();
        for (const InfoPanel& p : kPanels) {
            // A panel shows its field trimmed, with one blank at each end: "  f2 " becomes " f2 ".
            EXPECT_EQ(panel(p.name)->text(), u' ' + (main.InvInfo.*p.field).trimmed() + u' ')
                << p.name;
        }
        QStringList shown;
        for (TPanel* each : frmDeviceInfo->findChildren<TPanel*>())
            shown << each->text();
        // The two fields without a panel must not show up in any panel.
        for (const QString& hidden : {main.InvInfo.DevRatInfo, main.InvInfo.InvType})
            EXPECT_FALSE(shown.contains(u' ' + hidden.trimmed() + u' '));
    });
}

TEST_F(DeviceInfoTest, IsASnapshotThatALossEmptiesAndTheNextClickRefills) {
    main.InvInfo.SerialNo = QStringLiteral("00029");
    // A value of blanks only leaves its panel empty, not three blanks padded.
    main.InvInfo.Model = QStringLiteral("   ");
    main.show();
    showInformation([&] {
        EXPECT_EQ(frmDeviceInfo->pnlInvSerial->text(), QStringLiteral(" 00029 "));
        EXPECT_TRUE(frmDeviceInfo->pnlInvModelType->text().isEmpty());
        // A reply while it is up does not refresh it; losing the inverter empties it.
        main.InvInfo.SerialNo = QStringLiteral("00030");
        // A refresh of the main window after a new reply leaves the open window as it was.
        main.UpdateMainPanels();
        EXPECT_EQ(frmDeviceInfo->pnlInvSerial->text(), QStringLiteral(" 00029 "));
        // Losing the inverter empties every panel, even while the modal window is open.
        main.ClearFields();
        for (const InfoPanel& p : kPanels)
            EXPECT_TRUE(panel(p.name)->text().isEmpty()) << p.name;
    });
    // The record outlives the loss.
    showInformation(
        [&] { EXPECT_EQ(frmDeviceInfo->pnlInvSerial->text(), QStringLiteral(" 00030 ")); });
}

TEST_F(DeviceInfoTest, BeforeAnyReplyEveryPanelIsEmpty) {
    showInformation([&] {
        // No reply has filled the record yet, so no panel shows any text.
        for (const InfoPanel& p : kPanels)
            EXPECT_TRUE(panel(p.name)->text().isEmpty()) << p.name;
    });
}

TEST_F(DeviceInfoTest, ALossBeforeTheWindowExistsOrAfterItWentIsFine) {
    // The form is gone and its pointer reads nullptr, so both calls below must cope with no
    // window.
    delete frmDeviceInfo;
    ASSERT_EQ(frmDeviceInfo, nullptr);
    main.ClearFields();
    main.Button7->click(); // nothing to show
    // A new form, so that TearDown has one to delete.
    frmDeviceInfo = new TfrmDeviceInfo(&main);
}

} // namespace
