/*
 * Tests LiveStatusDecoder against FakeLiveView, which keeps the last value of each panel, dial and
 * reading and logs every write in order. Tests can therefore check both the final values and the
 * exact sequence of writes. Decoded runs one decode on a fresh view, with load texts preset to
 * "old", and turns a platform::Error into `error`. The general-status cases start from the
 * sample's Shown values and apply per-case differences. Further tests cover truncated and garbled
 * replies, battery current, device mode, warning flags and loadReading.
 */
#include "monitor/LiveStatusDecoder.h"

#include "debug/SampleReplies.h"
#include "platform/Error.h"
#include "support/TestSupport.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace {

// The decimal point used in kPoint matches HubFixture's settings; kComma puts a comma in that
// place.
const platform::FormatSettings kPoint{u'.', u'/', u':'};
const platform::FormatSettings kComma{u',', u'.', u'-'};

// The Debug tab's general-status sample (the 17th field "------", 134 characters) and a
// real inverter's reply with that field as "-----" (133 characters).
const QString kLongForm = QString::fromLatin1(debug::sampleReplies()[8].text);
// One character shorter than kLongForm, so fields after the 17th sit one place earlier: the
// battery direction code is at 129 here and at 130 in kLongForm.
const QString kShortForm = QStringLiteral(
    "(225.8 000024 49.9 0000.0 000.0 00000 00.0 000.0 000 405.4 405.4 048.8 ---.- 048 00163 "
    "00024 ----- 342.6 ---.- ---.- 049.0 A---001010");

// The reply with `text` written over it from 1-based position `at`.
QString with(QString reply, int at, const QString& text) {
    return reply.replace(at - 1, text.size(), text);
}

// Records every write in order.
class FakeLiveView : public LiveStatusView {
public:
    // Maps keep only the last write per key; `writes` keeps the order and any repeats.
    std::map<LivePanel, QString> panels;
    std::map<DashDial, float> values;
    std::map<DashDial, QString> readings;
    std::optional<QString> settingsBattV;
    std::optional<QString> batteryCaption;
    QStringList memo;
    QStringList writes; // what was written, in order

    void setLivePanel(LivePanel panel, const QString& caption) override {
        panels[panel] = caption;
        // The enum's number becomes part of the step text, which is what kAllSteps lists.
        writes << QStringLiteral("panel %1").arg(int(panel));
    }
    void setDialValue(DashDial dial, float value) override {
        values[dial] = value;
        writes << QStringLiteral("value %1").arg(int(dial));
    }
    void setDialReading(DashDial dial, const QString& caption) override {
        readings[dial] = caption;
        writes << QStringLiteral("reading %1").arg(int(dial));
    }
    void setSettingsBattV(const QString& caption) override {
        settingsBattV = caption;
        writes << QStringLiteral("settings");
    }
    void setBatteryCurrentCaption(const QString& caption) override {
        batteryCaption = caption;
        writes << QStringLiteral("caption");
    }
    void addMemoLine(const QString& line) override { memo << line; }
};

// One decoding on a fresh view; the load texts start as "old".
struct Decoded {
    FakeLiveView view;
    // The value "old" shows whether the decoder replaced the texts: after a PV power failure they
    // must still read "old".
    QString LoadPower = QStringLiteral("old");
    QString LoadPerc = QStringLiteral("old");
    std::optional<QString> error;

    // The decoder updates LoadPower and LoadPerc in place; the tests read them back after
    // decoding.
    Decoded(LiveStatusReply reply, const QString& ReturnStr, bool loadViewPower = true) {
        try {
            LiveStatusDecoder(view, {LoadPower, LoadPerc, loadViewPower}).decode(reply, ReturnStr);
        } catch (const platform::Error& e) {
            // Only platform::Error is caught; any other exception fails the test.
            error = e.message();
        }
    }
};

Decoded generalStatus(const QString& reply, bool loadViewPower = true) {
    return Decoded(LiveStatusReply::GeneralStatus, reply, loadViewPower);
}

// Panels 1-9, the PV dial, grid, capacity, load, the settings copy, the caption.
const QStringList kAllSteps = {
    "panel 0",   "panel 1", "panel 2",   "panel 3",   "panel 4",   "panel 5", "panel 6",
    "panel 7",   "panel 8", "value 0",   "reading 0", "reading 1", "value 1", "value 2",
    "reading 2", "value 4", "reading 4", "settings",  "caption",
};
// The nine value panels, which are written even when decoding fails at the PV power.
const QStringList kStepsBeforeThePVPower = kAllSteps.mid(0, 9);

// What a general-status reply shows, gathered from the view after the decoding.
struct Shown {
    // The field order is the order of the braced lists in sampleShown and shownBy, so adding a
    // field means changing all three.
    QString temp, pvVolts, pvAmps, gridVolts, gridHz, battVolts, soc, outVolts, outHz;
    float pvWatts = 0;
    QString pvReading, gridReading;
    float gridWatts = 0, capacity = 0;
    QString capacityReading, loadPower, loadPerc;
    float loadWatts = 0;
    QString loadReading, settingsBattV, batteryCaption;
};

// map::at throws when a step never happened, so a case that skips a write fails instead of
// comparing a default value.
Shown shownBy(const Decoded& d) {
    const FakeLiveView& v = d.view;
    auto panel = [&](LivePanel p) {
        return v.panels.at(p);
    };
    return {panel(LivePanel::Temp),
            panel(LivePanel::PVV),
            panel(LivePanel::PVI),
            panel(LivePanel::GridV),
            panel(LivePanel::GridF),
            panel(LivePanel::BattV),
            panel(LivePanel::BattSOC),
            panel(LivePanel::OutV),
            panel(LivePanel::OutF),
            v.values.at(DashDial::PV),
            v.readings.at(DashDial::PV),
            v.readings.at(DashDial::Grid),
            v.values.at(DashDial::Grid),
            v.values.at(DashDial::BatCap),
            v.readings.at(DashDial::BatCap),
            d.LoadPower,
            d.LoadPerc,
            v.values.at(DashDial::Load),
            v.readings.at(DashDial::Load),
            v.settingsBattV.value_or(QStringLiteral("(none)")),
            v.batteryCaption.value_or(QStringLiteral("(none)"))};
}

void expectShown(const Shown& actual, const Shown& expected) {
    // Member pointers let one loop compare every text field and name the field that differs.
    const std::pair<QString Shown::*, const char*> texts[] = {
        {&Shown::temp, "temperature"},
        {&Shown::pvVolts, "PV voltage"},
        {&Shown::pvAmps, "PV current"},
        {&Shown::gridVolts, "grid voltage"},
        {&Shown::gridHz, "grid frequency"},
        {&Shown::battVolts, "battery voltage"},
        {&Shown::soc, "battery SOC"},
        {&Shown::outVolts, "output voltage"},
        {&Shown::outHz, "output frequency"},
        {&Shown::pvReading, "PV reading"},
        {&Shown::gridReading, "grid reading"},
        {&Shown::capacityReading, "capacity reading"},
        {&Shown::loadPower, "LoadPower"},
        {&Shown::loadPerc, "LoadPerc"},
        {&Shown::loadReading, "load reading"},
        {&Shown::settingsBattV, "settings copy"},
        {&Shown::batteryCaption, "battery caption"},
    };
    for (const auto& [field, what] : texts)
        EXPECT_EQ((actual.*field).toStdString(), (expected.*field).toStdString()) << what;
    const std::pair<float Shown::*, const char*> values[] = {
        {&Shown::pvWatts, "PV dial"},
        {&Shown::gridWatts, "grid dial"},
        {&Shown::capacity, "capacity dial"},
        {&Shown::loadWatts, "load dial"},
    };
    for (const auto& [field, what] : values)
        EXPECT_EQ(actual.*field, expected.*field) << what;
}

// The Debug tab's sample, as the dashboard shows it.
Shown sampleShown() {
    return {QStringLiteral(" 44.0 "),
            QStringLiteral(" 107.9 "),
            QStringLiteral(" 0.1 "),
            QStringLiteral(" 235.6 "),
            QStringLiteral(" 50.0 "),
            QStringLiteral(" 57.6 "),
            QStringLiteral(" 94 "),
            QStringLiteral(" 236.4 "),
            QStringLiteral(" 50.0 "),
            12,
            QStringLiteral("12 W"),
            QStringLiteral("1382 W (Drawing)"),
            1382,
            94,
            QStringLiteral("94 %"),
            QStringLiteral("00542"),
            QStringLiteral("021"),
            542,
            QStringLiteral("542.0 W"),
            QStringLiteral(" 57.6 "),
            QStringLiteral("Battery Charge Current")};
}

struct GeneralStatusCase {
    const char* name;
    QString reply;
    std::function<void(Shown&)> differences; // from the sample's
};

const GeneralStatusCase kGeneralStatus[] = {
    {"the 134-character sample", kLongForm,
     [](Shown&) {
     }},
    {"the 133-character form", kShortForm,
     [](Shown& s) {
         // The short form changes nearly every field, so the whole expected value is replaced. The
         // PV current is consistent with power over voltage: 163 W / 342.6 V ≈ 0.48 shows as 0.5,
         // just as 12 / 107.9 ≈ 0.11 shows as 0.1.
         s = {QStringLiteral(" 49.0 "),
              QStringLiteral(" 342.6 "),
              QStringLiteral(" 0.5 "),
              QStringLiteral(" 225.8 "),
              QStringLiteral(" 49.9 "),
              QStringLiteral(" 48.8 "),
              QStringLiteral(" 48 "),
              QStringLiteral(" 000.0 "),
              QStringLiteral(" 00.0 "),
              163,
              QStringLiteral("163 W"),
              QStringLiteral("24 W (Feeding)"),
              -24,
              48,
              QStringLiteral("48 %"),
              QStringLiteral("00000"),
              QStringLiteral("000"),
              0,
              QStringLiteral("0.0 W"),
              QStringLiteral(" 48.8 "),
              QStringLiteral("Battery Charge Current")};
     }},
    {"feeding into the grid", with(kLongForm, 8, "0"),
     [](Shown& s) {
         // Only the direction changes: the same 1382 W is now shown as feeding and counted
         // negative on the dial.
         s.gridReading = QStringLiteral("1382 W (Feeding)");
         s.gridWatts = -1382;
     }},
    // At night: no PV voltage, and everything after the PV current is still shown.
    {"no PV voltage", with(with(kLongForm, 101, "000.0"), 82, "00000"),
     [](Shown& s) {
         // A zero voltage and zero power give 0.0 V and 0.0 A. Every later field is still decoded
         // and matches the sample.
         s.pvVolts = QStringLiteral(" 0.0 ");
         s.pvAmps = QStringLiteral(" 0.0 ");
         s.pvWatts = 0;
         s.pvReading = QStringLiteral("0 W");
     }},
    {"PV power without PV voltage", with(kLongForm, 101, "-----"),
     [](Shown& s) {
         // A dashed voltage shows as 0.0, and the current as 0.0 too. The 12 W power is still
         // shown.
         s.pvVolts = QStringLiteral(" 0.0 ");
         s.pvAmps = QStringLiteral(" 0.0 ");
     }},
    // No grid at all: the power fields mean nothing.
    {"no grid", with(with(kLongForm, 2, "---.-"), 15, "--.-"),
     [](Shown& s) {
         // With grid voltage and frequency dashed, the panels show the dashes as sent, and the
         // grid power is taken as 0 W.
         s.gridVolts = QStringLiteral(" ---.- ");
         s.gridHz = QStringLiteral(" --.- ");
         s.gridReading = QStringLiteral("0 W");
         s.gridWatts = 0;
     }},
    {"a grid voltage without frequency", with(kLongForm, 15, "00.0"),
     [](Shown& s) {
         // A zero frequency alone changes only its panel; the grid power is still shown.
         s.gridHz = QStringLiteral(" 00.0 ");
     }},
    {"a discharging battery", with(kLongForm, 130, "10"),
     [](Shown& s) {
         // Code "10" at position 130 selects the discharge caption.
         s.batteryCaption = QStringLiteral("Battery Discharge Current");
     }},
};

TEST(GeneralStatus, DecodesBothFormsOfTheReplyStepByStep) {
    testsupport::ScopedFormatSettings regional(kPoint);
    for (const GeneralStatusCase& c : kGeneralStatus) {
        SCOPED_TRACE(c.name);
        // The two appended characters and the carriage return must not change any decoded field.
        const Decoded d = generalStatus(c.reply + QStringLiteral("\xE3\xA2\r"));
        ASSERT_FALSE(d.error) << d.error->toStdString();
        // Every case, including the zero and dashed ones, writes all 19 steps in the same order.
        EXPECT_EQ(d.view.writes, kAllSteps);
        EXPECT_TRUE(d.view.memo.isEmpty());
        Shown expected = sampleShown();
        c.differences(expected);
        expectShown(shownBy(d), expected);
    }
}

TEST(GeneralStatus, TheLoadDialFollowsTheView) {
    const Decoded percent = generalStatus(kLongForm, false);
    // In the percentage view the dial takes LoadPerc "021" as 21, while LoadPower still receives
    // the raw "00542".
    EXPECT_EQ(percent.view.values.at(DashDial::Load), 21.0f);
    EXPECT_EQ(percent.view.readings.at(DashDial::Load), QStringLiteral("21.0 %"));
    EXPECT_EQ(percent.LoadPower, QStringLiteral("00542"));
}

TEST(GeneralStatus, ShowsNumbersWithTheUsersSeparatorAndTextsAsSent) {
    testsupport::ScopedFormatSettings regional(kComma);
    const Decoded d = generalStatus(kLongForm);
    ASSERT_FALSE(d.error);
    const FakeLiveView& v = d.view;
    // Numbers the decoder reformats use the comma: temperature, PV values, battery voltage, the
    // load reading and the settings copy.
    EXPECT_EQ(v.panels.at(LivePanel::Temp), QStringLiteral(" 44,0 "));
    EXPECT_EQ(v.panels.at(LivePanel::PVV), QStringLiteral(" 107,9 "));
    EXPECT_EQ(v.panels.at(LivePanel::PVI), QStringLiteral(" 0,1 "));
    EXPECT_EQ(v.panels.at(LivePanel::BattV), QStringLiteral(" 57,6 "));
    // Grid voltage and output frequency are shown as sent, keeping their points.
    EXPECT_EQ(v.panels.at(LivePanel::GridV), QStringLiteral(" 235.6 "));
    EXPECT_EQ(v.panels.at(LivePanel::OutF), QStringLiteral(" 50.0 "));
    EXPECT_EQ(v.readings.at(DashDial::Load), QStringLiteral("542,0 W"));
    EXPECT_EQ(v.settingsBattV, QStringLiteral(" 57,6 "));
}

TEST(GeneralStatus, APVPowerThatIsNoNumberEndsTheDecodingAfterTheValuePanels) {
    // Dashes in either form, and "1,234", which does not read as a number here, all stop the
    // decoding at the PV power.
    for (const QString& reply : {with(kLongForm, 82, "---.-"), with(kShortForm, 82, "-----"),
                                 with(kLongForm, 82, "1,234")}) {
        SCOPED_TRACE(reply.toStdString());
        const Decoded d = generalStatus(reply);
        ASSERT_TRUE(d.error);
        EXPECT_TRUE(d.error->contains(QStringLiteral("is not a valid floating point value")));
        EXPECT_EQ(d.view.writes, kStepsBeforeThePVPower);
        // The load texts are written after the PV power, so a failure leaves them "old".
        EXPECT_EQ(d.LoadPower, QStringLiteral("old"));
        EXPECT_EQ(d.LoadPerc, QStringLiteral("old"));
    }
}

TEST(GeneralStatus, BatteryCurrentDirectionCodes) {
    const std::pair<const char*, std::optional<QString>> codes[] = {
        {"00", QStringLiteral("Battery Current")},
        {"01", QStringLiteral("Battery Charge Current")},
        {"10", QStringLiteral("Battery Discharge Current")},
        {"11", std::nullopt},
        {"-1", std::nullopt},
        {" 1", std::nullopt},
    };
    for (const QString& form : {kLongForm, kShortForm}) {
        // The code's position follows the form's length: 130 for 134 characters, 129 for 133.
        const int at = form.size() == 134 ? 130 : 129;
        for (const auto& [code, caption] : codes) {
            SCOPED_TRACE(std::string(code) + " in a reply of " + std::to_string(form.size()));
            const Decoded d = generalStatus(with(form, at, QString::fromLatin1(code)));
            // Codes other than 00, 01 and 10 leave the caption unwritten, so the optional stays
            // empty.
            EXPECT_EQ(d.view.batteryCaption, caption);
        }
    }
}

// Cut anywhere, a reply is decoded as far as it goes: the PV power, which must be a
// number, stands at 82-86 in both forms.
TEST(GeneralStatus, TruncatedRepliesOfBothFormsNeverFailBeyondThePVPower) {
    for (const QString& form : {kLongForm, kShortForm}) {
        for (int length = 0; length <= form.size(); ++length) {
            SCOPED_TRACE(std::to_string(form.size()) + " cut to " + std::to_string(length));
            const Decoded d = generalStatus(form.left(length));
            // A reply cut before position 82 lacks the PV power and fails. From 82 characters on,
            // decoding succeeds.
            EXPECT_EQ(bool(d.error), length < 82);
            if (d.error) {
                EXPECT_EQ(d.view.writes, kStepsBeforeThePVPower);
            } else {
                // A successful cut reply still writes all steps but at most one.
                EXPECT_GE(d.view.writes.size(), kAllSteps.size() - 1);
            }
        }
    }
}

TEST(GeneralStatus, GarbledRepliesOfBothFormsEitherDecodeOrFailAtThePVPower) {
    // Each character is written at every position of both forms, covering separators, signs,
    // digits, an exponent letter and non-ASCII bytes.
    const QString garbage[] = {QString(QChar(0)),   QStringLiteral("\r"),   QStringLiteral(" "),
                               QStringLiteral("-"), QStringLiteral("."),    QStringLiteral("e"),
                               QStringLiteral("9"), QStringLiteral("\xFF"), QStringLiteral("<")};
    for (const QString& form : {kLongForm, kShortForm}) {
        for (int at = 1; at <= form.size(); ++at) {
            for (const QString& g : garbage) {
                const QString reply = with(form, at, g);
                const Decoded d = generalStatus(reply);
                // The test's own measure: characters 82 to 86 read as a number with a point, with
                // NaN as the default marking a failure.
                const bool pvPowerIsANumber = !std::isnan(
                    platform::StrToFloatDef(reply.mid(81, 5), std::nan(""), {u'.', u'/', u':'}));
                ASSERT_EQ(bool(d.error), !pvPowerIsANumber) << reply.toStdString();
                if (d.error) {
                    // A failure must still have written exactly the nine panels, whatever the
                    // garbling did to them.
                    ASSERT_EQ(d.view.writes, kStepsBeforeThePVPower);
                }
            }
        }
    }
}

TEST(GeneralStatus, ReadsNumbersOutOfTheDialsRangeWithoutHarm) {
    // Five characters hold "9e99", beyond any single-precision value.
    const Decoded d = generalStatus(with(with(kLongForm, 82, " 9e99"), 9, "-9e99"));
    ASSERT_FALSE(d.error);
    // Values beyond ±1e38 reach the dials without an error.
    EXPECT_GT(d.view.values.at(DashDial::PV), 1e38f);
    EXPECT_LT(d.view.values.at(DashDial::Grid), -1e38f);
}

TEST(BatteryCurrent, SetsTheDialAndItsReading) {
    testsupport::ScopedFormatSettings regional(kPoint);
    // Only the first field counts. A lone "(", an empty reply or a non-number gives 0.0 A.
    const std::tuple<const char*, float, const char*> cases[] = {
        {"(11.1 52.8 25.0 57.6", 11.1f, "11.1 A"},
        {"(11.1 52.8 25.0 57.6(", 11.1f, "11.1 A"}, // the Debug sample
        {"(-4.5", -4.5f, "-4.5 A"},
        {"(", 0.0f, "0.0 A"},
        {"", 0.0f, "0.0 A"},
        {"(ab.c 52.8", 0.0f, "0.0 A"},
    };
    for (const auto& [reply, value, reading] : cases) {
        SCOPED_TRACE(reply);
        const Decoded d(LiveStatusReply::BatteryCurrent, QString::fromLatin1(reply));
        ASSERT_FALSE(d.error);
        EXPECT_EQ(d.view.values.at(DashDial::BatCur), value);
        EXPECT_EQ(d.view.readings.at(DashDial::BatCur), QString::fromLatin1(reading));
        // Exactly two writes: the dial's value and its reading.
        EXPECT_EQ(d.view.writes.size(), 2);
    }
}

TEST(DeviceMode, OneLineForEachKnownCapitalLetter) {
    const std::map<QChar, QString> modes = {
        {u'P', QStringLiteral("Device Mode: Power On Mode")},
        {u'S', QStringLiteral("Device Mode: Standby Mode")},
        {u'Y', QStringLiteral("Device Mode: Bypass Mode")},
        {u'L', QStringLiteral("Device Mode: Line Mode")},
        {u'B', QStringLiteral("Device Mode: Battery Mode")},
        {u'T', QStringLiteral("Device Mode: Battery Test Mode")},
        {u'F', QStringLiteral("Device Mode: Fault Mode")},
        {u'D', QStringLiteral("Device Mode: Shutdown Mode")},
        {u'G', QStringLiteral("Device Mode: Grid Mode")},
        {u'C', QStringLiteral("Device Mode: Charge Mode")},
    };
    // Every Latin-1 character after "(" is tried. Only the ten capital letters in the map add a
    // line, so lower case adds nothing.
    for (int c = 0; c < 256; ++c) {
        const QChar letter(c);
        const Decoded d(LiveStatusReply::DeviceMode, QStringLiteral("(") + letter + u'\r');
        const auto known = modes.find(letter);
        EXPECT_EQ(d.view.memo, known == modes.end() ? QStringList() : QStringList{known->second})
            << c;
    }
    // Without a mode letter, nothing is added to the memo.
    EXPECT_TRUE(Decoded(LiveStatusReply::DeviceMode, QStringLiteral("(")).view.memo.isEmpty());
    EXPECT_TRUE(Decoded(LiveStatusReply::DeviceMode, QString()).view.memo.isEmpty());
}

TEST(WarningFlags, OneLineForEachRaisedFlagInPositionOrder) {
    // "(" followed by 40 zeros, 41 characters with no flag raised.
    const QString none = QStringLiteral("(") + QString(40, u'0');
    // Flags at positions 5 and 16 give PV loss before low battery voltage, following position
    // order rather than the order they were set in.
    const QString pvLossAndLowBattery = with(with(none, 16, "1"), 5, "1");
    EXPECT_EQ(Decoded(LiveStatusReply::WarningFlags, pvLossAndLowBattery).view.memo,
              (QStringList{QStringLiteral("Warning: PV loss"),
                           QStringLiteral("Warning: Battery voltage too low")}));

    // Positions not examined, or a character other than "1".
    for (int at : {2, 3, 14, 15, 21, 22, 23, 30, 31, 40}) {
        EXPECT_TRUE(Decoded(LiveStatusReply::WarningFlags, with(none, at, "1")).view.memo.isEmpty())
            << at;
    }
    // Only "1" raises a flag; "2" in every position raises none.
    EXPECT_TRUE(Decoded(LiveStatusReply::WarningFlags, QString(41, u'2')).view.memo.isEmpty());

    // 21 lines, one for each examined position from 4 upward. Two positions share the low-battery
    // text and three are "Unknown".
    const QStringList everyLine = {
        "Warning: External flash fail",
        "Warning: PV loss",
        "Warning: PV low",
        "Warning: Islanding detect",
        "Warning: Initial fail",
        "Warning: Grid voltage upper limit reached",
        "Warning: Grid voltage lower limit reached",
        "Warning: Grid frequency upper limit reached",
        "Warning: Grid frequency lower limit reached",
        "Warning: Average feeding voltage upper limit reached",
        "Warning: Battery voltage too low",
        "Warning: Battery voltage too low",
        "Warning: Battery disconnected",
        "Warning: Battery discharged too much",
        "Warning: Overload",
        "Warning: Over temperature",
        "Warning: Ground loss",
        "Warning: Fan lock",
        "Warning: Unknown",
        "Warning: Unknown",
        "Warning: Unknown",
    };
    const QString all = QStringLiteral("(") + QString(40, u'1');
    EXPECT_EQ(Decoded(LiveStatusReply::WarningFlags, all).view.memo, everyLine);
    // A short reply raises what it holds.
    EXPECT_EQ(Decoded(LiveStatusReply::WarningFlags, all.left(6)).view.memo, everyLine.mid(0, 3));
    EXPECT_TRUE(Decoded(LiveStatusReply::WarningFlags, QString()).view.memo.isEmpty());
}

TEST(LoadReading, PowerOrPercentageWithOneDecimal) {
    testsupport::ScopedFormatSettings regional(kPoint);
    struct Case {
        bool power;
        const char *LoadPower, *LoadPerc;
        float value;
        const char* caption;
    };
    const Case cases[] = {
        {true, "00542", "021", 542, "542.0 W"},
        {false, "00542", "021", 21, "21.0 %"},
        {true, "", "", 0, "0.0 W"},
        {false, "", "", 0, "0.0 %"},
        {true, "-----", "050", 0, "0.0 W"},
        {false, "00542", "0x1", 0, "0.0 %"},
        {true, "2500.25", "", 2500.25f, "2500.3 W"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.LoadPower) + "/" + c.LoadPerc);
        const LoadReading r =
            loadReading(c.power, QString::fromLatin1(c.LoadPower), QString::fromLatin1(c.LoadPerc));
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.caption, QString::fromLatin1(c.caption));
    }
}

} // namespace
