/*
 * Runs ReplyParser against a FakeReplyHost that records every hook call. Each test parses one
 * command and reply into a fresh Parsed record, then checks two things: what the host saw (status
 * lines, memo lines, trace and always-on log, live-status calls, refresh and pump counts) and what
 * landed in TInvInfo and the two clock values. The sample test replays the Debug tab's samples
 * under a point and a comma decimal separator and with three trailing tails. The other tests cover
 * acknowledgements, the command-to-decoding table, decoding of short or malformed replies, error
 * reporting and lock release. A FakeClock or ScopedFormatSettings must be in scope before parsing
 * whenever the expectations depend on the current time or on the user's separators.
 */
#include "monitor/ReplyParser.h"

#include "FakeReplyHost.h"
#include "debug/SampleReplies.h"
#include "platform/Error.h"
#include "platform/Strings.h"
#include "support/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using debug::sampleReplies;

// Decimal, date and time separator in that order: under kComma the energy start date prints as
// 2016.03.04 12-00-00.
const platform::FormatSettings kPoint{u'.', u'/', u':'};
const platform::FormatSettings kComma{u',', u'.', u'-'};
// Fixed "now" for the clock sample: its inverter time 2016-03-04 06:31:44 lies 1 day 1:28:16
// earlier, and dTime must equal that difference of the two TDateTime values.
const QDateTime kNow(QDate(2016, 3, 5), QTime(8, 0, 0));

// One parser run on a fresh record.
struct Parsed {
    FakeReplyHost host;
    TInvInfo info;
    platform::MultiReadLock lock;
    // Both start at 0 so a test can tell whether the parser wrote them.
    platform::TDateTime InvTime = 0;
    platform::TDateTime dTime = 0;

    void parse(const QString& command, const QString& reply) {
        // A new parser per call, writing into this record's own fields, so a second parse on the
        // same Parsed overwrites what the first stored.
        ReplyParser(host, {info, lock, InvTime, dTime}).ProcessReturnString(command, reply);
    }
    void parse(const char* command, const char* reply) {
        // fromLatin1 turns each byte into the code point of the same value, so check bytes such as
        // \xe8 stay single characters like those of the samples.
        parse(QString::fromLatin1(command), QString::fromLatin1(reply));
    }
};

// A number as the user sees it: the reply's point becomes their decimal separator.
QString shown(const char* number, QChar separator) {
    // shown("13.0", ',') gives "13,0".
    return QString::fromLatin1(number).replace(u'.', separator);
}

// What every successful decode leaves: the status set once, to empty text, exactly one refresh,
// and an empty always-on log, which is printed joined with '|' if it is not.
void expectPlainDataReply(const Parsed& p) {
    EXPECT_EQ(p.host.statusHistory, QStringList{QString()});
    EXPECT_EQ(p.host.refreshes, 1);
    EXPECT_TRUE(p.host.alwaysLog.isEmpty()) << p.host.alwaysLog.join(u'|').toStdString();
}

using SampleCheck = std::function<void(const Parsed&, QChar separator)>;

struct SampleCase {
    int index; // into the Debug tab's samples
    SampleCheck check;
};

// Each check gets the separator in force so that fields the parser reformats are compared through
// shown(), while fields compared as literals must come out the same under both separators.
const SampleCase kSampleCases[] = {
    {0,
     [](const Parsed& p, QChar) {
         const platform::TDateTime expected =
             platform::toTDateTime(QDateTime(QDate(2016, 3, 4), QTime(6, 31, 44)));
         EXPECT_DOUBLE_EQ(p.InvTime, expected);
         // The offset is measured against the FakeClock's kNow, not the wall clock.
         EXPECT_DOUBLE_EQ(p.dTime, platform::toTDateTime(kNow) - expected);
         EXPECT_EQ(p.host.pumps, 1);
         EXPECT_TRUE(p.host.memo.isEmpty());
         expectPlainDataReply(p);
     }},
    {1,
     [](const Parsed& p, QChar) {
         // Sample 1 is a raw "^0" refusal to QCHGS. It is rewritten to "(NAKss", traced once,
         // shown as NAK after the status was first cleared, and neither refreshed nor passed on as
         // live data.
         EXPECT_EQ(p.host.memo, QStringList{QStringLiteral("(NAK")});
         EXPECT_EQ(p.host.statusHistory, (QStringList{QString(), QStringLiteral("Status: NAK")}));
         EXPECT_EQ(p.host.traceLog_,
                   QStringList{QStringLiteral("ProcessReturnString - \"(NAKss\" returned")});
         EXPECT_EQ(p.host.refreshes, 0);
         EXPECT_TRUE(p.host.live.empty());
     }},
    {2,
     [](const Parsed& p, QChar) {
         // "16" falls in the 15-24 range that the product-type test maps to "PV Inverter".
         EXPECT_EQ(p.info.DevRatInfo, QStringLiteral("16"));
         EXPECT_EQ(p.info.ProdType, QStringLiteral("PV Inverter"));
         expectPlainDataReply(p);
     }},
    {3,
     [](const Parsed& p, QChar) {
         // Taken from "(96131410100029": the serial is characters 10-14, the date is "20" plus
         // characters 5-6, a slash and characters 7-8. The slash stays under kComma too, whose
         // date separator is a point.
         EXPECT_EQ(p.info.SerialNo, QStringLiteral("00029"));
         EXPECT_EQ(p.info.ManuDate, QStringLiteral("2014/10"));
         expectPlainDataReply(p);
     }},
    {4,
     [](const Parsed& p, QChar sep) {
         // "00003.10" read as a number and printed with two decimals in the user's separator. FW2
         // stays empty because QVFW decodes only the first firmware.
         EXPECT_EQ(p.info.FW1, shown("3.10", sep));
         EXPECT_TRUE(p.info.FW2.isEmpty());
         expectPlainDataReply(p);
     }},
    {5,
     [](const Parsed& p, QChar sep) {
         EXPECT_EQ(p.info.FW2, shown("0.31", sep));
         EXPECT_TRUE(p.info.FW1.isEmpty());
         expectPlainDataReply(p);
     }},
    {6,
     [](const Parsed& p, QChar) {
         // Hashes are dropped from the model. The power factor is "0." plus the two digits "99",
         // always with a point.
         EXPECT_EQ(p.info.Model, QStringLiteral("PV3K"));
         EXPECT_EQ(p.info.RateOutVA, QStringLiteral("3000"));
         EXPECT_EQ(p.info.PFactor, QStringLiteral("0.99")); // literal point, any locale
         EXPECT_EQ(p.info.Phase, QStringLiteral("1/1"));
         EXPECT_EQ(p.info.NomDevVolt, QStringLiteral("360"));
         EXPECT_EQ(p.info.NomOutVolt, QStringLiteral("230"));
         expectPlainDataReply(p);
     }},
    {7,
     [](const Parsed& p, QChar sep) {
         // Some ratings keep the reply's text, others are reread as numbers and printed with one
         // decimal in the user's separator: "013.0" becomes "13,0" under kComma. The type code
         // "10" gives Hybrid and topology code "0" gives Transformerless.
         EXPECT_EQ(p.info.RateGridVolt, QStringLiteral("230.0")); // text as received
         EXPECT_EQ(p.info.RateGridFreq, QStringLiteral("50.0"));
         EXPECT_EQ(p.info.RateGridAmp, shown("13.0", sep));
         EXPECT_EQ(p.info.RateOutVolt, QStringLiteral("230.0"));
         EXPECT_EQ(p.info.RateOutAmp, shown("13.0", sep));
         EXPECT_EQ(p.info.RateMPPTAmp, QStringLiteral("18.0"));
         EXPECT_EQ(p.info.RateBatVolt, shown("48.0", sep));
         EXPECT_EQ(p.info.RateNumMPPTs, QStringLiteral("1"));
         EXPECT_EQ(p.info.InvType, QStringLiteral("Hybrid"));
         EXPECT_EQ(p.info.Topology, QStringLiteral("Transformerless"));
         expectPlainDataReply(p);
     }},
    {8,
     [](const Parsed& p, QChar) {
         ASSERT_EQ(p.host.live.size(), 1u);
         EXPECT_EQ(p.host.live[0].first, LiveStatusReply::GeneralStatus);
         // startsWith because the tail of the current run follows the sample text in what is
         // passed on.
         EXPECT_TRUE(p.host.live[0].second.startsWith(sampleReplies()[8].reply()));
         expectPlainDataReply(p);
     }},
    {9,
     [](const Parsed& p, QChar) {
         ASSERT_EQ(p.host.live.size(), 1u);
         EXPECT_EQ(p.host.live[0].first, LiveStatusReply::BatteryCurrent);
         expectPlainDataReply(p);
     }},
};

// Two separators times three tails times ten cases gives 60 parses. The tails are nothing, a
// carriage return, and a carriage return followed by a NUL, 0xFF and a second reply-like frame.
// None of them may change a decoded field.
TEST(SampleReplies, DecodeUnderEitherSeparatorWithOrWithoutWhatFollowsTheChecks) {
    testsupport::FakeClock clock(kNow);
    const QString tails[] = {QString(), QStringLiteral("\r"),
                             QStringLiteral("\r") + QChar(0) + QChar(0xFF) +
                                 QStringLiteral("(9^1\r")};
    for (const auto& settings : {kPoint, kComma}) {
        testsupport::ScopedFormatSettings regional(settings);
        for (const QString& tail : tails) {
            for (const SampleCase& c : kSampleCases) {
                const auto& sample = sampleReplies()[std::size_t(c.index)];
                // The trace names command, decimal separator and tail length, so a failure points
                // at its combination.
                SCOPED_TRACE(std::string(sample.command) + " sep " +
                             QString(settings.decimalSeparator).toStdString() + " tail " +
                             std::to_string(tail.size()));
                // A fresh record per run, so no field carries over between combinations.
                Parsed p;
                p.parse(QString::fromLatin1(sample.command), sample.reply() + tail);
                c.check(p, settings.decimalSeparator);
            }
        }
    }
}

// A reply starting "^0" becomes "(NAKss" and one starting "^1" becomes "(ACK9", whatever follows.
// Anything else, including a lone "^" and the empty string, comes back unchanged.
TEST(Acknowledgements, CheckDataAckNakReplacesTheWholeReply) {
    EXPECT_EQ(ReplyParser::CheckDataAckNak(QStringLiteral("^0\x1b\xe3\r")),
              QStringLiteral("(NAKss"));
    EXPECT_EQ(ReplyParser::CheckDataAckNak(QStringLiteral("^1xyz\r")), QStringLiteral("(ACK9"));
    EXPECT_EQ(ReplyParser::CheckDataAckNak(QStringLiteral("^1")), QStringLiteral("(ACK9"));
    EXPECT_EQ(ReplyParser::CheckDataAckNak(QStringLiteral("(PI16")), QStringLiteral("(PI16"));
    EXPECT_EQ(ReplyParser::CheckDataAckNak(QStringLiteral("^")), QStringLiteral("^"));
    EXPECT_EQ(ReplyParser::CheckDataAckNak(QString()), QString());
}

// The raw refusal, its rewritten form and a bare "(NAK" all end the same way: one memo line, NAK
// status, one trace line, no refresh, and the record left as it was.
TEST(Acknowledgements, ARefusalIsReportedAndNothingElseHappens) {
    for (const char* reply : {"^0\x1b\xe3\r", "(NAKss\r", "(NAK"}) {
        SCOPED_TRACE(reply);
        Parsed p;
        p.info.RateGridVolt = QStringLiteral("kept");
        p.parse("QPIRI", reply);
        EXPECT_EQ(p.host.memo, QStringList{QStringLiteral("(NAK")});
        EXPECT_EQ(p.host.statusHistory.last(), QStringLiteral("Status: NAK"));
        EXPECT_EQ(p.host.traceLog_.size(), 1);
        EXPECT_TRUE(p.host.alwaysLog.isEmpty());
        EXPECT_EQ(p.host.refreshes, 0);
        EXPECT_EQ(p.info.RateGridVolt, QStringLiteral("kept"));
    }
    // The trace quotes the reply exactly as received, carriage return included.
    Parsed p;
    p.parse("QPIRI", "(NAK\r");
    EXPECT_EQ(p.host.traceLog_,
              QStringList{QStringLiteral("ProcessReturnString - \"(NAK\r\" returned")});
}

// An acceptance is only reported and refreshed, even for commands that would decode, such as QPIRI
// or QFET. A QT reply that begins "(ACK" is not read as a date. Unlike a refusal, it writes no
// trace line.
TEST(Acknowledgements, AnAcceptanceRefreshesButDecodesNothing) {
    struct Case {
        const char* command;
        const char* reply;
    };
    for (const Case& c : {Case{"BTVA+01", "^1\x0b\xc2\r"}, Case{"QPIRI", "^1\r"},
                          Case{"QPIRI", "(ACK9\r"}, Case{"QPIGS", "^1"}, Case{"QFET", "^1"},
                          Case{"QEY2016123", "^1"}, Case{"QT", "(ACK20160304063144"}}) {
        SCOPED_TRACE(std::string(c.command) + " " + c.reply);
        Parsed p;
        p.info.RateGridVolt = QStringLiteral("230.0");
        p.info.RateGridAmp = QStringLiteral("13.0");
        p.info.InvType = QStringLiteral("Hybrid");
        p.parse(c.command, c.reply);
        EXPECT_EQ(p.host.statusHistory, (QStringList{QString(), QStringLiteral("Status: ACK")}));
        EXPECT_EQ(p.host.memo, QStringList{QStringLiteral("(ACK")});
        EXPECT_EQ(p.host.refreshes, 1);
        EXPECT_TRUE(p.host.live.empty());
        EXPECT_TRUE(p.host.energyPanel.isEmpty());
        EXPECT_EQ(p.InvTime, 0);
        EXPECT_EQ(p.info.RateGridVolt, QStringLiteral("230.0"));
        EXPECT_EQ(p.info.RateGridAmp, QStringLiteral("13.0"));
        EXPECT_EQ(p.info.InvType, QStringLiteral("Hybrid"));
        EXPECT_TRUE(p.host.traceLog_.isEmpty());
    }
}

// The acknowledgement is handled before the command is looked at, so "^1" is still reported. A
// blank command then ends the parse before the refresh, and a plain reply to it leaves no trace at
// all.
TEST(Acknowledgements, ABlankCommandStopsBeforeDecodingAndRefresh) {
    for (const char* command : {"", "   ", "\t\r\n"}) {
        Parsed p;
        p.parse(command, "^1");
        EXPECT_EQ(p.host.statusHistory.last(), QStringLiteral("Status: ACK"));
        EXPECT_EQ(p.host.memo, QStringList{QStringLiteral("(ACK")});
        EXPECT_EQ(p.host.refreshes, 0);

        Parsed q;
        q.parse(command, "(PI16");
        EXPECT_EQ(q.host.statusHistory, QStringList{QString()});
        EXPECT_TRUE(q.host.memo.isEmpty());
        EXPECT_EQ(q.host.refreshes, 0);
        EXPECT_TRUE(q.info.DevRatInfo.isEmpty());
    }
}

// decodingsFor returns one entry per table row that matches, in table order. Most rows need the
// whole command. The energy rows find their prefix anywhere in it, so one command can name
// several. Rows that match but decode nothing appear as None, and QFLAG matches two of them. An
// empty vector means no row matched.
TEST(CommandMatching, TestsAreExactCaseSensitiveAndRunInTableOrder) {
    using D = ReplyDecoding;
    struct Case {
        const char* command;
        std::vector<D> expected;
    };
    const Case cases[] = {
        {"QT", {D::InverterClock}},
        {"QPI", {D::ProductType}},
        {"QID", {D::SerialNumber}},
        {"QVFW", {D::MainFirmware}},
        {"QVFW2", {D::SecondaryFirmware}},
        {"QMD", {D::ModelAndNominal}},
        {"MD", {D::ModelAndNominal}},
        {"QPIRI", {D::Ratings}},
        {"PIRI", {D::Ratings}},
        {"QPIGS", {D::GeneralStatus}},
        {"PIGS", {D::GeneralStatus}},
        {"QCHGS", {D::BatteryCurrent}},
        {"QMOD", {D::DeviceMode}},
        {"QPIWS", {D::WarningFlags}},
        {"QFET", {D::EnergyCollectionStart}},
        {"QSVFW2", {D::None}},
        {"QPICF", {D::None}},
        {"QPIBI", {D::None}},
        {"QPIHF0", {D::None}},
        {"QPIHF01", {D::None}},
        {"QFLAG", {D::None, D::None}},
        {"QET", {D::None}},
        {"QEBGP", {D::None}},
        {"QEY2016123", {D::EnergyYear}},
        {"QEM201602089", {D::EnergyMonth}},
        {"QED20160224111", {D::EnergyDay}},
        {"QEH2016022411209", {D::EnergyHour}},
        {"xQEHQEDQEMQEY", {D::EnergyYear, D::EnergyMonth, D::EnergyDay, D::EnergyHour}},
        // Not trimmed, not folded, no prefixes or suffixes.
        {"qpi", {}},
        {"QPI ", {}},
        {" QPI", {}},
        {"QPIX", {}},
        {"QPIGS\r", {}},
        {"QPIHF1", {}},
        {"qey2016", {}},
        {"QE", {}},
        {"", {}},
        {"PS", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(ReplyParser::decodingsFor(QString::fromLatin1(c.command)), c.expected);
    }
}

// Commands that match no row, or only a None row, skip decoding entirely, yet the refresh still
// runs.
TEST(CommandMatching, UnknownAndUndecodedCommandsGetOnlyTheRefresh) {
    for (const char* command : {"QPICF", "QPIBI", "BTVA+01", "QPI ", "qpigs"}) {
        SCOPED_TRACE(command);
        Parsed p;
        p.parse(command, "(PI16 235.6 1 50.0\r");
        EXPECT_EQ(p.host.statusHistory, QStringList{QString()});
        EXPECT_TRUE(p.host.memo.isEmpty());
        EXPECT_TRUE(p.host.live.empty());
        EXPECT_TRUE(p.info.DevRatInfo.isEmpty());
        EXPECT_EQ(p.host.refreshes, 1);
    }
}

// DevRatInfo is up to two characters from position 3, so "(PI1\r" keeps the carriage return. The
// cases fit this rule: the text read as a number, with non-numbers giving 0, means UPS for 0-14
// and 80, PV Inverter for 15-24, and any other value, such as 25, 81 or -1, leaves ProdType alone.
TEST(ProductType, NumberInPositionsFourAndFiveChoosesTheType) {
    struct Case {
        const char* reply;
        const char* devRatInfo;
        const char* prodType; // "kept": unchanged
    };
    const Case cases[] = {
        {"(PI00", "00", "UPS"},
        {"(PI14", "14", "UPS"},
        {"(PI15", "15", "PV Inverter"},
        {"(PI16", "16", "PV Inverter"},
        {"(PI24", "24", "PV Inverter"},
        {"(PI25", "25", "kept"},
        {"(PI30", "30", "kept"},
        {"(PI79", "79", "kept"},
        {"(PI80", "80", "UPS"},
        {"(PI81", "81", "kept"},
        {"(PI03", "03", "UPS"},
        {"(PIAB", "AB", "UPS"},
        {"(PI-1", "-1", "kept"},
        {"(PI5", "5", "UPS"},
        {"(PI", "", "UPS"},
        {"(PI1\r", "1\r", "UPS"},
        {"", "", "UPS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        Parsed p;
        p.info.ProdType = QStringLiteral("kept");
        p.parse("QPI", c.reply);
        EXPECT_EQ(p.info.DevRatInfo, QString::fromLatin1(c.devRatInfo));
        EXPECT_EQ(p.info.ProdType, QString::fromLatin1(c.prodType));
    }
}

// Each of these is rejected: month 13, Feb 29 of a non-leap year, hour 24, minute 60, second 60,
// year 0, too short, with separators, or with a letter O. A rejected time writes neither value and
// runs no pump, but the refresh still happens.
TEST(InverterClock, OnlyARealDateAndTimeSetsTheClock) {
    testsupport::FakeClock clock(kNow);
    for (const char* reply : {"(20161304063144", "(20150229063144", "(20160304243144",
                              "(20160304066044", "(20160304063160", "(00000304063144", "(2016", "(",
                              "", "(2016-3-4 6:31", "(2O16030406314"}) {
        SCOPED_TRACE(reply);
        Parsed p;
        // Sentinels: any write by the parser would change them.
        p.InvTime = 7;
        p.dTime = 0.5;
        p.parse("QT", reply);
        EXPECT_EQ(p.InvTime, 7);
        EXPECT_EQ(p.dTime, 0.5);
        EXPECT_EQ(p.host.pumps, 0);
        EXPECT_EQ(p.host.refreshes, 1);
        EXPECT_TRUE(p.host.memo.isEmpty());
    }
    // A missing field reads as 0, which is a valid second.
    Parsed shortReply;
    // Only the seconds are missing here and read as 0. In "(2016" month and day read as 0 too,
    // which no date allows.
    shortReply.parse("QT", "(201603040631");
    EXPECT_EQ(platform::fromTDateTime(shortReply.InvTime),
              QDateTime(QDate(2016, 3, 4), QTime(6, 31)));
    Parsed leap;
    leap.parse("QT", "(20160229235959\r");
    EXPECT_EQ(platform::fromTDateTime(leap.InvTime),
              QDateTime(QDate(2016, 2, 29), QTime(23, 59, 59)));
}

// The pump hook must already see the new inverter time, so storing it comes before pumping.
TEST(InverterClock, ThePumpRunsAfterTheClockIsStored) {
    testsupport::FakeClock clock(kNow);
    Parsed p;
    platform::TDateTime seen = 0;
    p.host.onPump = [&] {
        seen = p.InvTime;
    };
    p.parse("QT", "(20160304063144\xc6\xca\r");
    EXPECT_GT(seen, 0);
    EXPECT_EQ(seen, p.InvTime);
    EXPECT_EQ(p.host.refreshes, 1);
}

// Missing text fields come out empty and missing numbers as 0, printed in their usual format.
// InvType and Topology keep their old values when their codes are absent.
TEST(ShortReplies, FieldsPastTheEndAreEmptyOrZero) {
    testsupport::ScopedFormatSettings regional(kPoint);
    {
        Parsed p;
        p.parse("QID", "(9613");
        EXPECT_EQ(p.info.SerialNo, QString());
        // "20" and "/" are fixed, and the reply reaches none of the positions that fill the gaps.
        EXPECT_EQ(p.info.ManuDate, QStringLiteral("20/"));
    }
    {
        Parsed p;
        p.info.InvType = QStringLiteral("Off Grid");
        p.info.Topology = QStringLiteral("Transformer");
        p.parse("QPIRI", "(230.0 50");
        EXPECT_EQ(p.info.RateGridVolt, QStringLiteral("230.0"));
        EXPECT_EQ(p.info.RateGridFreq, QStringLiteral("50"));
        EXPECT_EQ(p.info.RateGridAmp, QStringLiteral("0.0"));
        EXPECT_EQ(p.info.RateOutVolt, QString());
        EXPECT_EQ(p.info.RateBatVolt, QStringLiteral("0.0"));
        EXPECT_EQ(p.info.RateNumMPPTs, QString());
        EXPECT_EQ(p.info.InvType, QStringLiteral("Off Grid"));
        EXPECT_EQ(p.info.Topology, QStringLiteral("Transformer"));
    }
    {
        Parsed p;
        p.parse("QMD", "(##");
        EXPECT_EQ(p.info.Model, QString());
        EXPECT_EQ(p.info.RateOutVA, QString());
        // The fixed "0." with no digits after it.
        EXPECT_EQ(p.info.PFactor, QStringLiteral("0."));
        EXPECT_EQ(p.info.NomOutVolt, QString());
    }
    {
        Parsed p;
        p.parse("QVFW2", "(VERFW2:");
        EXPECT_EQ(p.info.FW2, QStringLiteral("0.00"));
    }
    // Every command of the table with replies that end early: no failure, no log line.
    for (const char* command : {"QT", "QPI", "QID", "QVFW", "QVFW2", "QMD", "MD", "QPIRI", "PIRI",
                                "QFET", "QEY", "QEM", "QED", "QEH"}) {
        for (const char* reply : {"", "(", "(1", "\r"}) {
            SCOPED_TRACE(std::string(command) + " [" + reply + "]");
            Parsed p;
            p.parse(command, reply);
            EXPECT_TRUE(p.host.alwaysLog.isEmpty());
            EXPECT_EQ(p.host.refreshes, 1);
        }
    }
}

// Firmware text is read with a point whatever the user's separator is. Text that is not a number
// shows as 0 with two decimals, and "0012.345" rounds to "12,35" under kComma.
TEST(Firmware, NotANumberShowsZeroAndRepliesAreReadWithAPoint) {
    testsupport::ScopedFormatSettings regional(kComma);
    Parsed p;
    p.parse("QVFW", "(VERFW:000a3.10\xe8\r");
    EXPECT_EQ(p.info.FW1, QStringLiteral("0,00"));
    p.parse("QVFW", "(VERFW:00003,10\xe8\r"); // the inverter's own text never has a comma
    EXPECT_EQ(p.info.FW1, QStringLiteral("0,00"));
    p.parse("QVFW2", "(VERFW2:0012.345\r");
    EXPECT_EQ(p.info.FW2, QStringLiteral("12,35"));
}

TEST(ModelAndRatings, HashesGoAndUnknownCodesKeepTheirFields) {
    Parsed p;
    // Every hash goes, so "#####Hybrid #5K#" becomes "Hybrid 5K". The power factor "80" becomes
    // "0.80".
    p.parse("MD", "(#####Hybrid #5K# ##5000 80 3/3 480 400");
    EXPECT_EQ(p.info.Model, QStringLiteral("Hybrid 5K"));
    EXPECT_EQ(p.info.RateOutVA, QStringLiteral("5000"));
    EXPECT_EQ(p.info.PFactor, QStringLiteral("0.80"));
    EXPECT_EQ(p.info.Phase, QStringLiteral("3/3"));

    struct Case {
        const char* typeAndTopology; // positions 44-47
        const char* invType;
        const char* topology;
    };
    for (const Case& c :
         {Case{"00 0", "Grid Tie", "Transformerless"}, Case{"01 1", "Off Grid", "Transformer"},
          Case{"10 1", "Hybrid", "Transformer"}, Case{"11 2", "kept", "kept"},
          Case{"1  ", "kept", "kept"}}) {
        SCOPED_TRACE(c.typeAndTopology);
        Parsed q;
        q.info.InvType = QStringLiteral("kept");
        q.info.Topology = QStringLiteral("kept");
        q.parse("PIRI",
                (std::string("(230.0 50.0 013.0 230.0 013.0 18.0 048.0 1 ") + c.typeAndTopology)
                    .c_str());
        EXPECT_EQ(q.info.InvType, QString::fromLatin1(c.invType));
        EXPECT_EQ(q.info.Topology, QString::fromLatin1(c.topology));
    }
}

// The memo always gets the whole raw reply. Only a valid date and hour also reach the energy
// panel, printed in the user's date and time separators with minutes and seconds zero.
TEST(EnergyCollection, TheStartDateGoesToItsPanelWithTheUsersSeparators) {
    testsupport::ScopedFormatSettings regional(kComma);
    Parsed p;
    p.parse("QFET", "(2016030412\x12\x34\r");
    EXPECT_EQ(p.host.memo, QStringList{QStringLiteral("(2016030412\x12\x34\r")});
    EXPECT_EQ(p.host.energyPanel, QStringList{QStringLiteral("2016.03.04 12-00-00")});
    EXPECT_EQ(p.host.refreshes, 1);

    for (const char* reply : {"(2016130412", "(2016030425", "(201603", ""}) {
        SCOPED_TRACE(reply);
        Parsed q;
        q.parse("QFET", reply);
        EXPECT_EQ(q.host.memo, QStringList{QString::fromLatin1(reply)});
        EXPECT_TRUE(q.host.energyPanel.isEmpty());
    }
}

// Each line is a fixed label, the command, the number from the reply and "Wh", with no spaces
// between them. The number is a fixed-width slice after the '(': 8 characters for a year, 7 for a
// month, 5 for an hour, and shorter when the reply ends early.
TEST(EnergyTotals, EachQueryNamedInTheCommandAddsItsLine) {
    Parsed p;
    p.parse("QEH2016022411209", "(00123\x01\x02\r");
    EXPECT_EQ(p.host.memo, QStringList{QStringLiteral("Energy for the hour: QEH2016022411209"
                                                      "00123"
                                                      "Wh")});

    Parsed both;
    // QEM comes first in the command, yet the year line comes first in the memo, because the table
    // order decides.
    both.parse("QEMQEY20160", "(0012345678\r");
    EXPECT_EQ(both.host.memo, (QStringList{QStringLiteral("Energy for the year: QEMQEY20160"
                                                          "00123456"
                                                          "Wh"),
                                           QStringLiteral("Energy for the month: QEMQEY20160"
                                                          "0012345"
                                                          "Wh")}));

    Parsed day;
    day.parse("QED20160224111", "(01");
    EXPECT_EQ(day.host.memo, QStringList{QStringLiteral("Energy for the day: QED20160224111"
                                                        "01"
                                                        "Wh")});
    EXPECT_EQ(day.host.refreshes, 1);
}

// Any exception, of any type, ends the parse with one always-on line prefixed "ProcessReturnString
// - Parse Error: ". There is no trace line and no refresh.
TEST(ParseErrors, AFailingStepIsLoggedAlwaysAndEndsTheParse) {
    {
        Parsed p;
        p.host.onLive = [](LiveStatusReply) {
            throw platform::Error(QStringLiteral("'---.-' is not a valid floating point value"));
        };
        p.parse("QPIGS", "(235.6 ...");
        EXPECT_EQ(p.host.alwaysLog,
                  QStringList{QStringLiteral("ProcessReturnString - Parse Error: '---.-' is not a "
                                             "valid floating point value")});
        EXPECT_TRUE(p.host.traceLog_.isEmpty());
        EXPECT_EQ(p.host.refreshes, 0);
    }
    {
        // What earlier steps stored stays; later ones do not run.
        Parsed p;
        p.host.onMemo = [](const QString&) {
            throw std::runtime_error("memo full");
        };
        p.parse("QFET", "(2016030412");
        EXPECT_EQ(p.host.alwaysLog,
                  QStringList{QStringLiteral("ProcessReturnString - Parse Error: memo full")});
        // The memo step runs before the energy panel, so the failing memo leaves the panel empty.
        EXPECT_TRUE(p.host.energyPanel.isEmpty());
        EXPECT_EQ(p.host.statusHistory, QStringList{QString()});
    }
    {
        Parsed p;
        p.host.onLive = [](LiveStatusReply) {
            throw 42;
        };
        p.parse("QCHGS", "(11.1");
        EXPECT_EQ(p.host.alwaysLog.size(), 1);
        EXPECT_TRUE(
            p.host.alwaysLog[0].startsWith(QStringLiteral("ProcessReturnString - Parse Error: ")));
    }
}

// One record is reused for every sample. The lock must be free after each parse and also while the
// live hook runs.
TEST(Locking, TheRecordIsFreeAgainAfterEveryDecodingAndDuringTheHooks) {
    Parsed p;
    bool freeDuringHook = false;
    p.host.onLive = [&](LiveStatusReply) {
        // Unlocked at once so the hook leaves the lock as it found it.
        freeDuringHook = p.lock.try_lock();
        if (freeDuringHook)
            p.lock.unlock();
    };
    for (const auto& s : sampleReplies()) {
        p.parse(QString::fromLatin1(s.command), s.reply());
        ASSERT_TRUE(p.lock.try_lock()) << s.command;
        p.lock.unlock();
    }
    EXPECT_TRUE(freeDuringHook);
}

} // namespace
