// The "PV Generation" page: its layout, the five dials, the live readings, the load view
// switch and blanking on a loss of the inverter, driven through the main window.
#include "HubFixture.h"
#include "LayoutChecks.h"
#include "meter/AnalogMeter.h"
#include "monitor/InvInfo.h"
#include "platform/IniFile.h"
#include "support/MouseRouting.h"

#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

using layoutcheck::labelBeside;
using layoutcheck::room;
using layoutcheck::textWidth;
using platform::TPanel;

const QString kLongForm = QString::fromLatin1(debug::sampleReplies()[8].text);

QString with(QString reply, int at, const QString& text) {
    return reply.replace(at - 1, text.size(), text);
}

// Each test gets a fresh main window `w` from HubFixture; these helpers only look things up in it,
// read its settings file back, or feed it replies.
class DashboardTest : public HubFixture {
protected:
    // The dashboard is the first tab of PageControl1, and every layout check here is made against
    // that tab.
    QWidget* page() { return w.PageControl1->widget(0); }
    // Returns nullptr when no TPanel has that object name, so callers assert on the result before
    // using it.
    TPanel* panel(const char* name) { return w.findChild<TPanel*>(QString::fromLatin1(name)); }
    // Reads the file at w.IniFileName rather than the window's flag, so a passing check proves the
    // view was written out. The default is true, so only a false result proves that a write
    // happened.
    bool savedLoadViewPower() {
        return platform::IniFile(w.IniFileName)
            .readBool(QStringLiteral("General"), QStringLiteral("LoadViewPower"), true);
    }
    // The dials in the documented order.
    std::vector<TAnalogMeter*> dials() {
        // Kept in the same order as readings() and as the expected table of the set-up test, so
        // index i pairs a dial with its reading panel and its expected scale.
        return {w.amPV, w.amGrid, w.amBatCap, w.amBatCur, w.amLoad};
    }
    std::vector<TPanel*> readings() {
        return {w.pnlPVReading, w.pnlGridReading, w.pnlBatCapReading, w.pnlBatCurReading,
                w.pnlLoadReading};
    }
    // Sends the text as a QPIGS reply with two characters appended after it. HubFixture's parse
    // then adds the closing carriage return, so the decoder sees the same shape as in its own
    // tests.
    void parseGeneralStatus(const QString& text) {
        parse("QPIGS", text + QStringLiteral("\xE3\xA2"));
    }
};

// ---- Layout ----

struct ValuePanel {
    // The panel's object name, looked up with panel().
    const char* name;
    // nullptr, as for pnlRemChrgW, means no label is checked.
    const char* label; // on its left, in the same row
    // nullptr means the panel has no unit label.
    const char* unit;  // on its right
    // The widest text a reply can put there (digits are all equally wide).
    const char* widest;
};

// Also used by the loss test to check that ClearFields blanks every one of these panels.
const ValuePanel kValuePanels[] = {
    {"pnlSerial", "Serial Number:", nullptr, "00000"},
    {"pnlManu", "Manufacture Date:", nullptr, "2000/00"},
    {"pnlFW1", "Main CPU Firmware:", nullptr, "99999999.00"},
    {"pnlFW2", "Secondary CPU Firmware:", nullptr, "99999999.00"},
    {"pnlTime", "System Time:", nullptr, "2000/00/00 00:00:00"},
    {"pnlTemp", "Temperature:", "\u00B0C", "99999.0"},
    {"pnlPVV", "PV Input Voltage:", "V", "99999.0"},
    {"pnlPVI", "PV Input Current:", "A", "99999000.0"}, // 99999 W at 0.001 V
    {"pnlGridV", "Grid Voltage:", "V", "00000"},
    {"pnlGridF", "Grid Frequency:", "Hz", "0000"},
    {"pnlBattV", "Battery Voltage:", "V", "99999.0"},
    {"pnlBattSOC", "Battery SOC:", "%", "999"},
    {"pnlRemChrgAh", "Remaining Charge:", "Ah", ""},
    {"pnlRemChrgW", nullptr, "W", ""},
    {"pnlOutV", "Output Voltage:", "V", "00000"},
    {"pnlOutF", "Output Frequency:", "Hz", "0000"},
};

TEST_F(DashboardTest, ValuePanelsAreLoweredPanelsWithTheirLabelsAndRoomForTheWidestValue) {
    for (const ValuePanel& v : kValuePanels) {
        SCOPED_TRACE(v.name);
        // ASSERT_NE stops only this iteration's body. SCOPED_TRACE names the panel in any failure.
        TPanel* p = panel(v.name);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(page()->isAncestorOf(p));
        EXPECT_EQ(p->BevelOuter(), TPanel::bvLowered);
        // Value panels start empty and are filled only by replies.
        EXPECT_TRUE(p->text().isEmpty());
        if (v.label) {
            // labelBeside wants the label in the same row, on the left, with its right edge 0 to 8
            // pixels short of the panel.
            EXPECT_NE(labelBeside(p, QString::fromUtf8(v.label), true), nullptr);
        }
        if (v.unit) {
            EXPECT_NE(labelBeside(p, QString::fromUtf8(v.unit), false), nullptr);
        }
        // The widest value, padded the way the window pads readings, must fit within the panel's
        // room. For a framed, side-aligned label, room is the contents width minus half an "x".
        EXPECT_LE(textWidth(p, w.PadValue(QString::fromLatin1(v.widest))), room(p));
    }
    // Unlike the other value panels, the two remaining-charge panels are disabled.
    EXPECT_FALSE(w.pnlRemChrgAh->isEnabled());
    EXPECT_FALSE(w.pnlRemChrgW->isEnabled());

    // Beside the button, the date without padding.
    EXPECT_EQ(w.pnlEnergyCol, panel("pnlEnergyCol"));
    EXPECT_EQ(w.Button6->text(), QStringLiteral("Enegy collection started"));
    EXPECT_TRUE(page()->isAncestorOf(w.Button6));
    // The energy-collection panel and its button must share a vertical centre, so that they read
    // as one row.
    EXPECT_EQ(w.pnlEnergyCol->y() + w.pnlEnergyCol->height() / 2,
              w.Button6->y() + w.Button6->height() / 2);
    // The date is checked without PadValue, since this panel shows it unpadded.
    EXPECT_LE(textWidth(w.pnlEnergyCol, QStringLiteral("2000/00/00 00:00:00")),
              room(w.pnlEnergyCol));

    // The identity panels and the clock sit in the " Inverter " strip of the dashboard.
    auto* strip = w.pnlSerial->parentWidget();
    // ASSERT guards the static_cast on the next line: if the parent is not a group box, the test
    // stops here.
    ASSERT_TRUE(qobject_cast<QGroupBox*>(strip));
    EXPECT_EQ(static_cast<QGroupBox*>(strip)->title(), QStringLiteral(" Inverter "));
    for (TPanel* p : {w.pnlManu, w.pnlFW1, w.pnlFW2, w.pnlTime})
        EXPECT_EQ(p->parentWidget(), strip);
    // grpDash must contain the identity strip, the PV dial panel and the temperature panel, tying
    // the whole dashboard to one group box.
    auto* grpDash = w.findChild<QGroupBox*>(QStringLiteral("grpDash"));
    ASSERT_NE(grpDash, nullptr);
    for (QWidget* inside :
         {strip, static_cast<QWidget*>(w.pnlPV), static_cast<QWidget*>(w.pnlTemp)})
        EXPECT_TRUE(grpDash->isAncestorOf(inside));
}

TEST_F(DashboardTest, FiveDialPanelsSideBySideWithTheirCaptionsAndHints) {
    // Pairs each dial's panel with its tooltip, its caption label and every text that caption may
    // take.
    struct DialPanel {
        TPanel* panel;
        const char* hint;
        QLabel* caption;
        // The first entry is the caption expected before any reply or click.
        std::vector<const char*> captions; // every text it can show
    };
    const DialPanel panels[] = {
        {w.pnlPV,
         "PV Input Power",
         w.lblPVInp,
         {"PV Input Power", "Combined PV Input Power", "PV1 Input Power", "PV2 Input Power"}},
        {w.pnlGrid, "Grid Power", w.findChild<QLabel*>(QStringLiteral("lblGrid")), {"Grid Power"}},
        {w.pnlBatCap,
         "Battery Capacity",
         w.findChild<QLabel*>(QStringLiteral("lblBatCap")),
         {"Battery Capacity"}},
        {w.pnlBatCur,
         "Battery Current",
         w.lblBattCurrent,
         {"Battery Current", "Battery Charge Current", "Battery Discharge Current"}},
        {w.pnlLoad,
         "Load Power - click to view Load Percentage",
         w.lblLoad,
         {"Load Power", "Load Percentage"}},
    };
    // Every panel must share the first one's top edge.
    const int y = w.pnlPV->y();
    // `right` tracks the previous panel's right edge, so each panel must start at or after it.
    // This keeps the five panels side by side in listed order without overlap.
    int right = w.pnlPV->x();
    for (const DialPanel& d : panels) {
        ASSERT_NE(d.caption, nullptr);
        SCOPED_TRACE(d.panel->objectName().toStdString());
        // Every panel has the same fixed size: the dial at (4,4,177,165) ends at y 169, and the
        // caption sits below it at y 175.
        EXPECT_EQ(d.panel->size(), QSize(185, 199));
        EXPECT_EQ(d.panel->y(), y);
        EXPECT_GE(d.panel->x(), right);
        right = d.panel->x() + d.panel->width();
        EXPECT_EQ(d.panel->toolTip(), QString::fromLatin1(d.hint));
        EXPECT_EQ(d.caption->parentWidget(), d.panel);
        EXPECT_EQ(d.caption->geometry(), QRect(4, 175, 177, 16));
        EXPECT_EQ(d.caption->alignment(), Qt::AlignCenter);
        EXPECT_EQ(d.caption->font().pixelSize(), 13);
        EXPECT_TRUE(d.caption->font().bold());
        // Only the first caption is shown now; the loop after it checks that every alternative
        // also fits the caption's width.
        EXPECT_EQ(d.caption->text(), QString::fromLatin1(d.captions.front()));
        for (const char* text : d.captions)
            EXPECT_LE(textWidth(d.caption, QString::fromLatin1(text)), d.caption->width()) << text;
    }
    // Before ClearFields runs, the PV panel carries the PV-input menu; the PV view test shows
    // ClearFields removing it.
    EXPECT_EQ(w.pnlPV->PopupMenu(), w.pmPVInput);
}

// Every control of the page lies inside its parent and clear of its siblings, and every
// label's text fits it; with the dials and reading panels in place.
TEST_F(DashboardTest, NothingOnThePageIsClippedOrOverlapping) {
    // The dials and their reading panels are created first, so the tidiness check covers them too.
    setUpDials();
    w.show();
    // Walks every widget under the page: each must lie inside its parent, overlap no sibling, and,
    // if a label, fit its text and font height.
    layoutcheck::expectTidy(page());
    // The page's children must also fit within the page itself.
    EXPECT_TRUE(QRect(QPoint(), page()->size()).contains(page()->childrenRect()));
}

// ---- The dials ----

TEST_F(DashboardTest, SetupCreatesTheFiveDialsWithTheirScalesAndZones) {
    // Builds the dials the way start-up does, with the power view, and then clears StartingUp.
    setUpDials();
    struct Expected {
        TPanel* parent;
        float min, max, low, high;
        platform::TColor lowColor, okColor, highColor;
        const char* unit;
    };
    // The PV dial sets only its low zone; OK and high keep the dial's defaults.
    const Expected expected[] = {
        {w.pnlPV, 0, 6000, 6000, 6000, 0xCB955B, platform::cl3DLight, platform::clRed, "W"},
        {w.pnlGrid, -3000, 9000, 2400, 3000, 0x7FE97F, 0x7FE9E8, 0x7F7FE9, "W"},
        {w.pnlBatCap, 0, 100, 55, 95, 0x7F7FE9, 0x7FE9E8, 0x7FE97F, "%"},
        {w.pnlBatCur, -100, 100, -60, 0, 0x7F7FE9, 0x7FE9E8, 0x7FE97F, "A"},
        {w.pnlLoad, 0, 8000, 2000, 2640, 0x7FE97F, 0x7FE9E8, 0x7F7FE9, "W"},
    };
    // Index i selects the same dial from dials(), the same row of expected, and, below, the same
    // reading panel.
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        TAnalogMeter* dial = dials()[i];
        const Expected& e = expected[i];
        ASSERT_NE(dial, nullptr);
        EXPECT_EQ(dial->parentWidget(), e.parent);
        // Each dial fills its panel above the caption strip.
        EXPECT_EQ(dial->geometry(), QRect(4, 4, 177, 165));
        EXPECT_EQ(dial->Min(), e.min);
        EXPECT_EQ(dial->Max(), e.max);
        EXPECT_FLOAT_EQ(dial->LowZoneValue(), e.low);
        EXPECT_FLOAT_EQ(dial->HighZoneValue(), e.high);
        EXPECT_EQ(dial->LowZoneColor(), e.lowColor);
        EXPECT_EQ(dial->OKZoneColor(), e.okColor);
        EXPECT_EQ(dial->HighZoneColor(), e.highColor);
        EXPECT_EQ(dial->TickCount(), 9);
        EXPECT_EQ(dial->AngularRange(), 270);
        EXPECT_TRUE(dial->ShowTicksScale());
        EXPECT_FALSE(dial->ShowValue());
        EXPECT_TRUE(dial->Caption().isEmpty());
        EXPECT_EQ(dial->Color(), 0xF0CAA6u);
        EXPECT_EQ(dial->TickColor(), platform::clBlack);
        EXPECT_EQ(dial->GetFont()->Size(), 8);
        EXPECT_EQ(dial->GetFont()->Style(), unsigned(platform::fsBold));
        EXPECT_EQ(dial->GetFont()->Color(), platform::clBlack);
        EXPECT_EQ(dial->ValueDigits(), 0);
        EXPECT_EQ(dial->TickDigits(), 0);
        // A new dial stands at 0, raised to its minimum if that is above 0. All minimums here are
        // 0 or below, so the grid dial at -3000..9000 and the battery-current dial at -100..100
        // both start at 0.
        EXPECT_EQ(dial->Value(), std::max(0.0f, e.min));

        TPanel* reading = readings()[i];
        ASSERT_NE(reading, nullptr);
        // Each reading panel is a child of its dial, not of the dial's panel.
        EXPECT_EQ(reading->parentWidget(), dial);
        EXPECT_EQ(reading->geometry(), QRect(36, 144, 106, 17));
        EXPECT_EQ(reading->BevelOuter(), TPanel::bvNone);
        EXPECT_EQ(reading->palette().color(QPalette::Window), QColor(0xA6, 0xCA, 0xF0));
        EXPECT_TRUE(reading->font().bold());
        EXPECT_EQ(reading->font().pixelSize(), 11);
        // Before any reply, a reading shows only its unit.
        EXPECT_EQ(reading->text(), QString::fromLatin1(e.unit));
    }
    // Set-up logs only on error, so no log line may mention SetupAnalogMeters.
    EXPECT_TRUE(logTexts().filter(QStringLiteral("SetupAnalogMeters")).isEmpty());
}

TEST_F(DashboardTest, AtStartUpTheLoadReadingShowsItsUnitInTheRememberedView) {
    for (bool power : {true, false}) {
        SCOPED_TRACE(power);
        // A second window, separate from the fixture's, is needed to run start-up with each
        // remembered view.
        TfrmMain fresh;
        // The lock, log and settings path are set because set-up uses them; the other fixture
        // settings are left out.
        fresh.MRInvInfo = std::make_unique<platform::MultiReadLock>();
        fresh.LogFile = std::make_unique<ActivityLog>();
        fresh.IniFileName = w.IniFileName;
        // With StartingUp true, set-up takes the view from LoadViewPower.
        fresh.StartingUp = true;
        fresh.LoadViewPower = power;
        fresh.SetupAnalogMeters();
        EXPECT_EQ(fresh.pnlLoadReading->text(), power ? QStringLiteral("W") : QStringLiteral("%"));
        EXPECT_EQ(fresh.lblLoad->text(),
                  power ? QStringLiteral("Load Power") : QStringLiteral("Load Percentage"));
        EXPECT_EQ(fresh.pnlLoad->toolTip(),
                  power ? QStringLiteral("Load Power - click to view Load Percentage")
                        : QStringLiteral("Load Percentage - click to view Load Power"));
        // The load dial's range follows the view: 8000 for watts, 267 for percent.
        EXPECT_EQ(fresh.amLoad->Max(), power ? 8000.0f : 267.0f);
        // Set-up writes the view at once. The false case proves the write, since a missing key
        // reads as true.
        EXPECT_EQ(savedLoadViewPower(), power);
    }
}

TEST_F(DashboardTest, ASetupFailureIsLoggedAndLeavesWhatWasCreated) {
    // The folder does not exist, so writing the settings file fails during set-up.
    w.IniFileName = folder.path() + QStringLiteral("/missing/solmiro.ini");
    setUpDials();
    const QStringList lines = logTexts().filter(QStringLiteral("SetupAnalogMeters - Error: "));
    // Exactly one error line is expected; on failure, the whole log is joined with "|" and
    // printed.
    ASSERT_EQ(lines.size(), 1) << logTexts().join(u'|').toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Unable to write to")));
    // All five dials exist despite the failed write, so the write comes after they are created.
    for (TAnalogMeter* dial : dials())
        EXPECT_NE(dial, nullptr);
}

// Replies, clicks and a loss of the inverter before the dials exist (their set-up
// failed, or has not run yet) show what they can and touch no dial.
TEST_F(DashboardTest, EverythingCopesWithDialsThatDoNotExist) {
    // setUpDials is never called here, so every dial pointer is null throughout.
    w.LoadViewPower = true;
    parseAllSamples();
    parseGeneralStatus(kLongForm);
    // The value panels are filled even without dials.
    EXPECT_EQ(w.pnlTemp->text(), QStringLiteral(" 44.0 "));
    EXPECT_EQ(w.lblBattCurrent->text(), QStringLiteral("Battery Charge Current"));
    // LoadPower keeps the reply's raw five-character field, ready for a later switch of view.
    EXPECT_EQ(w.LoadPower, QStringLiteral("00542"));
    // A click on the caption still flips the view with no dial present.
    testsupport::clickAt(w.lblLoad, w.lblLoad->rect().center());
    EXPECT_FALSE(w.LoadViewPower);
    w.ClearFields();
    EXPECT_TRUE(w.pnlTemp->text().isEmpty());
    // None of the parsing, clicking or clearing above logs an error.
    EXPECT_TRUE(logTexts().filter(QStringLiteral("Error")).isEmpty());
}

// ---- Live readings ----

TEST_F(DashboardTest, TheGeneralStatusSampleFillsTheDashboard) {
    setUpDials();
    // The sample reply fills the nine value panels and four of the dials with their readings.
    // Battery current comes from a separate reply, so pnlBatCurReading is not checked here.
    parseGeneralStatus(kLongForm);
    const std::pair<TPanel*, const char*> shown[] = {
        {w.pnlGridV, " 235.6 "},
        {w.pnlGridF, " 50.0 "},
        {w.pnlBattV, " 57.6 "},
        {w.pnlBattSOC, " 94 "},
        {w.pnlPVV, " 107.9 "},
        {w.pnlPVI, " 0.1 "},
        {w.pnlTemp, " 44.0 "},
        {w.pnlOutV, " 236.4 "},
        {w.pnlOutF, " 50.0 "},
        {w.pnlPVReading, "12 W"},
        {w.pnlGridReading, "1382 W (Drawing)"},
        {w.pnlBatCapReading, "94 %"},
        {w.pnlLoadReading, "542.0 W"},
    };
    // The object name is printed with any mismatch, to identify the panel.
    for (const auto& [p, caption] : shown)
        EXPECT_EQ(p->text(), QString::fromLatin1(caption)) << p->objectName().toStdString();
    EXPECT_EQ(w.lblBattCurrent->text(), QStringLiteral("Battery Charge Current"));
    EXPECT_EQ(w.amPV->Value(), 12.0f);
    EXPECT_EQ(w.amGrid->Value(), 1382.0f);
    EXPECT_EQ(w.amBatCap->Value(), 94.0f);
    EXPECT_EQ(w.amLoad->Value(), 542.0f);

    // One click on the load dial: the percentage, remembered at once.
    w.show();
    // The first click switches the load dial to percentage. LoadPerc "021" from the same reply
    // shows as "21.0 %".
    testsupport::clickAt(w.amLoad, w.amLoad->rect().center());
    EXPECT_EQ(w.pnlLoadReading->text(), QStringLiteral("21.0 %"));
    EXPECT_EQ(w.amLoad->Value(), 21.0f);
    // The view is in the settings file right after the click, before any other save.
    EXPECT_FALSE(savedLoadViewPower());

    // Overwriting the eighth character turns the same 1382 W from drawing into feeding. The
    // reading says "(Feeding)" and the grid dial goes negative.
    parseGeneralStatus(with(kLongForm, 8, "0"));
    EXPECT_EQ(w.pnlGridReading->text(), QStringLiteral("1382 W (Feeding)"));
    EXPECT_EQ(w.amGrid->Value(), -1382.0f);
    // A new reply keeps the percentage view chosen by the click.
    EXPECT_EQ(w.pnlLoadReading->text(), QStringLiteral("21.0 %"));
}

TEST_F(DashboardTest, ADashedPVPowerStopsAfterTheValuePanelsAndLogsTheParseError) {
    setUpDials();
    parseGeneralStatus(kLongForm);
    // Fills the serial panel first, so a later refresh would be visible there.
    parse("QID", QStringLiteral("(96131410100029"));
    // The reply changes three fields: grid voltage at 2, SOC at 78, and PV power at 82, which is
    // dashed and therefore not a number.
    const QString failing = with(with(with(kLongForm, 82, "---.-"), 2, "230.0"), 78, "050");
    // If the failing reply led to a refresh of the main panels, the serial panel would show
    // "changed".
    w.InvInfo.SerialNo = QStringLiteral("changed"); // a refresh would show it
    parseGeneralStatus(failing);

    // The grid voltage and SOC panels take the new values, because the value panels are written
    // before the PV power is read.
    EXPECT_EQ(w.pnlGridV->text(), QStringLiteral(" 230.0 "));
    EXPECT_EQ(w.pnlBattSOC->text(), QStringLiteral(" 50 "));
    // The dials and readings keep the first reply's values, because decoding stopped at the PV
    // power.
    EXPECT_EQ(w.amPV->Value(), 12.0f);
    EXPECT_EQ(w.pnlPVReading->text(), QStringLiteral("12 W"));
    EXPECT_EQ(w.pnlGridReading->text(), QStringLiteral("1382 W (Drawing)"));
    EXPECT_EQ(w.amBatCap->Value(), 94.0f);
    EXPECT_EQ(w.pnlBatCapReading->text(), QStringLiteral("94 %"));
    EXPECT_EQ(w.pnlLoadReading->text(), QStringLiteral("542.0 W"));
    // The serial panel still shows the QID reply, so no refresh ran.
    EXPECT_EQ(w.pnlSerial->text(), QStringLiteral(" 00029 "));
    // The parse error is logged exactly once.
    EXPECT_EQ(logTexts().filter(QStringLiteral("ProcessReturnString - Parse Error: ")).size(), 1);
}

TEST_F(DashboardTest, BatteryCurrentModeAndWarningsReachTheirDialAndTheMemo) {
    setUpDials();
    // The tenth Debug sample is a battery-current reply; it sets the dial and its reading to 11.1
    // A.
    parse(debug::sampleReplies()[9]);
    EXPECT_EQ(w.amBatCur->Value(), 11.1f);
    EXPECT_EQ(w.pnlBatCurReading->text(), QStringLiteral("11.1 A"));

    parse("QMOD", QStringLiteral("(B"));
    // Positions 5 and 16 are "1", which the WarningFlags decoder test maps to PV loss and low
    // battery voltage, in that order.
    parse("QPIWS", QStringLiteral("(00010000000000010000000000000000000"));
    // The mode line comes first because the memo keeps the order in which replies arrived.
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("Device Mode: Battery Mode\nWarning: PV loss\n"
                                                     "Warning: Battery voltage too low"));
}

// ---- The load view ----

TEST_F(DashboardTest, EachClickOnTheLoadDialItsCaptionOrItsPanelFlipsTheViewOnce) {
    setUpDials();
    parseGeneralStatus(kLongForm);
    w.show();
    struct Target {
        const char* name;
        QWidget* over;
        QPoint at;
    };
    // The three places a user may click to switch the load view.
    const Target targets[] = {
        {"the dial", w.amLoad, w.amLoad->rect().center()},
        {"the caption", w.lblLoad, w.lblLoad->rect().center()},
        // Between the dial and the caption.
        {"the panel", w.pnlLoad, QPoint(92, 172)},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        // Confirms that no child covers that point, so a click there reaches the panel itself.
        ASSERT_EQ(w.pnlLoad->childAt(QPoint(92, 172)), nullptr);
        testsupport::clickAt(t.over, t.at);
        EXPECT_FALSE(w.LoadViewPower);
        EXPECT_FALSE(savedLoadViewPower());
        EXPECT_EQ(w.lblLoad->text(), QStringLiteral("Load Percentage"));
        // The second click must restore power, so each target flips the view exactly once per
        // click.
        testsupport::clickAt(t.over, t.at);
        EXPECT_TRUE(w.LoadViewPower);
        EXPECT_TRUE(savedLoadViewPower());
        EXPECT_EQ(w.lblLoad->text(), QStringLiteral("Load Power"));
        // Back in watts, the reading shows the value kept from the earlier reply.
        EXPECT_EQ(w.pnlLoadReading->text(), QStringLiteral("542.0 W"));
    }
    // A double click on the caption or the panel is one click and one double click.
    testsupport::doubleClickAt(w.pnlLoad, QPoint(92, 172));
    // The double click starts from power and ends on percentage, so only its first click flipped
    // the view.
    EXPECT_FALSE(w.LoadViewPower);
    testsupport::doubleClickAt(w.lblLoad, w.lblLoad->rect().center());
    // Starting from percentage, the same holds for the caption.
    EXPECT_TRUE(w.LoadViewPower);
}

TEST_F(DashboardTest, SwitchingBeforeAnyReplyShowsZero) {
    setUpDials();
    // Before any reply, LoadPerc is empty and reads as 0, so the reading shows "0.0 %".
    w.amLoadClick();
    EXPECT_EQ(w.pnlLoadReading->text(), QStringLiteral("0.0 %"));
    EXPECT_EQ(w.amLoad->Value(), 0.0f);
    // A second click returns to watts, again showing 0.
    w.amLoadClick();
    EXPECT_EQ(w.pnlLoadReading->text(), QStringLiteral("0.0 W"));
}

TEST_F(DashboardTest, TheNewRangeComesBeforeTheNewValue) {
    setUpDials();
    w.LoadPower = QStringLiteral("02500");
    w.LoadPerc = QStringLiteral("031");
    // The view is still power from setUpDials, so this only applies the stored texts, putting the
    // dial at 2500.
    w.SwitchLoadView();
    ASSERT_EQ(w.amLoad->Value(), 2500.0f);
    std::vector<float> seen;
    // The handler records every value change from here on.
    w.amLoad->setOnChange([&](TAnalogMeter* dial) { seen.push_back(dial->Value()); });
    w.amLoadClick();
    // The value is first seen at 267, the new maximum, and only then at 31. So the range was
    // lowered while the old 2500 still stood.
    EXPECT_EQ(seen, (std::vector<float>{267.0f, 31.0f}));
    EXPECT_EQ(w.amLoad->Max(), 267.0f);
}

TEST_F(DashboardTest, AFailedSaveOfTheViewIsReportedAfterTheViewSwitched) {
    setUpDials();
    // Collects the messages of exceptions reported while the recorder is alive.
    testsupport::ExceptionRecorder reported;
    // The path points into a missing folder, so saving the view fails.
    w.IniFileName = folder.path() + QStringLiteral("/missing/solmiro.ini");
    w.show();
    testsupport::clickAt(w.lblLoad, w.lblLoad->rect().center());
    // The view and caption have already switched, even though the save failed.
    EXPECT_FALSE(w.LoadViewPower);
    EXPECT_EQ(w.lblLoad->text(), QStringLiteral("Load Percentage"));
    // The failed save is reported exactly once, with the write error's message.
    ASSERT_EQ(reported.messages.size(), 1);
    EXPECT_TRUE(reported.messages[0].startsWith(QStringLiteral("Unable to write to")));
}

// ---- PV view, loss of the inverter, energy collection ----

TEST_F(DashboardTest, ThePVViewMenuIsOfferedOnlyForSeveralArrays) {
    ASSERT_NE(w.pmPVInput, nullptr);
    const auto items = w.pmPVInput->actions();
    // The menu has exactly three entries, with Combined first and checked at start.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], w.miCombined);
    EXPECT_EQ(w.miCombined->text(), QStringLiteral("Combined"));
    EXPECT_EQ(w.miArray1->text(), QStringLiteral("PV Array 1"));
    EXPECT_EQ(w.miArray2->text(), QStringLiteral("PV Array 2"));
    EXPECT_TRUE(w.miCombined->isChecked());

    w.ClearFields();
    // Once ClearFields has run without several arrays, the PV panel has no menu.
    EXPECT_EQ(w.pnlPV->PopupMenu(), nullptr);
    // Choosing array 1 checks it alone and renames the PV captions, but brings no menu back.
    w.miArray1->trigger();
    EXPECT_TRUE(w.miArray1->isChecked());
    EXPECT_FALSE(w.miCombined->isChecked());
    EXPECT_EQ(w.pnlPV->PopupMenu(), nullptr);
    EXPECT_EQ(w.lblPVInp->text(), QStringLiteral("PV1 Input Power"));
    EXPECT_EQ(w.lblPVV->text(), QStringLiteral("PV1 Input Voltage:"));
    EXPECT_EQ(w.lblPVA->text(), QStringLiteral("PV1 Input Current:"));

    // With PVMultiArray set, choosing an entry restores the menu.
    w.PVMultiArray = true;
    w.miArray2->trigger();
    EXPECT_EQ(w.pnlPV->PopupMenu(), w.pmPVInput);
    EXPECT_EQ(w.lblPVInp->text(), QStringLiteral("PV2 Input Power"));
    w.miCombined->trigger();
    EXPECT_EQ(w.lblPVInp->text(), QStringLiteral("Combined PV Input Power"));
    // Combined renames the power caption but gives the voltage label its plain name, without
    // "Combined" or an array number.
    EXPECT_EQ(w.lblPVV->text(), QStringLiteral("PV Input Voltage:"));
}

TEST_F(DashboardTest, ALossBlanksTheDisplaysAndKeepsTheRecords) {
    setUpDials();
    // Marks the inverter as connected, so the poll tick below runs as with a live inverter.
    w.InverterConnected = true;
    parseAllSamples();
    // Sets the energy-collection date that the loss must leave in place.
    parse("QFET", QStringLiteral("(2016030412"));
    // One poll tick fills the system-time panel, which the assertion below relies on.
    w.tmrPollTimer();
    // Switches to percentage, so the test can check that a loss keeps the chosen view.
    w.amLoadClick();
    ASSERT_FALSE(w.pnlTime->text().isEmpty());
    // A copy of the inverter records, compared field by field after the loss.
    const TInvInfo before = w.InvInfo;
    const QString energy = w.pnlEnergyCol->text();
    ASSERT_FALSE(energy.isEmpty());

    w.ClearFields();
    for (const ValuePanel& v : kValuePanels)
        EXPECT_TRUE(panel(v.name)->text().isEmpty()) << v.name;
    for (TPanel* reading : readings())
        EXPECT_TRUE(reading->text().isEmpty());
    // Every dial returns to 0, or to its minimum if that is above 0.
    for (TAnalogMeter* dial : dials())
        EXPECT_EQ(dial->Value(), std::max(0.0f, dial->Min()));
    EXPECT_EQ(w.amGrid->Value(), 0.0f); // a quarter of the way up its scale
    EXPECT_EQ(w.amBatCur->Value(), 0.0f);

    // Kept: the records, the load view and its range, the captions, the energy date.
    EXPECT_EQ(w.InvInfo.SerialNo, before.SerialNo);
    EXPECT_EQ(w.InvInfo.RateBatVolt, before.RateBatVolt);
    EXPECT_EQ(w.InvInfo.Model, before.Model);
    EXPECT_EQ(w.LoadPower, QStringLiteral("00542"));
    EXPECT_EQ(w.LoadPerc, QStringLiteral("021"));
    EXPECT_FALSE(w.LoadViewPower);
    // The percentage range of 267 stays in place, because the view was not reset.
    EXPECT_EQ(w.amLoad->Max(), 267.0f);
    EXPECT_EQ(w.lblLoad->text(), QStringLiteral("Load Percentage"));
    EXPECT_EQ(w.lblBattCurrent->text(), QStringLiteral("Battery Charge Current"));
    EXPECT_EQ(w.pnlEnergyCol->text(), energy);
    // The inverter clock value set by the poll tick survives the loss.
    EXPECT_NE(w.InvTime, 0);
}

TEST_F(DashboardTest, EnergyCollectionWithoutAnInverterChangesNothing) {
    w.pnlEnergyCol->setText(QStringLiteral("2016/03/04 12:00:00"));
    w.show();
    // With no inverter connected, the button neither changes the date nor writes to the memo.
    w.Button6->click();
    EXPECT_EQ(w.pnlEnergyCol->text(), QStringLiteral("2016/03/04 12:00:00"));
    EXPECT_TRUE(w.Memo1->toPlainText().isEmpty());
}

} // namespace
