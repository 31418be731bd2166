/*
 * Checks the inverter command reference. The tests cover its rows, which rows carry descriptions,
 * the name and explanation lists built from them, and the lookup of a row by name.
 */
#include "debug/CommandReference.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// There must be 164 rows, each name strictly greater as bytes than the one before it, which also
// rules out duplicate names.
TEST(CommandReference, RowsAreUniqueAndInCharacterCodeOrder) {
    const auto rows = debug::inverterCommands();
    ASSERT_EQ(rows.size(), 164u);
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_LT(QByteArray(rows[i - 1].name), QByteArray(rows[i].name)) << rows[i].name;
    EXPECT_STREQ(rows.front().name, "BATLOW");
    EXPECT_STREQ(rows.back().name, "VB");
}

// Exactly these names have a description, and every description that is present must be non-empty.
TEST(CommandReference, DescribedRowsAreTheDocumentedOnes) {
    const QSet<QString> documented{
        "BCHGV",  "CHTH",    "CHTL",  "DAT",   "GLTHV", "GLTLV", "GNTM",   "GOHF",   "GOHV",
        "GOLF",   "GOLV",    "GPMP",  "I",     "LBF",   "LST",   "MCHGC",  "MCHGV",  "MPPTHV",
        "MPPTLV", "MUCHGCR", "OPMP",  "PD",    "PE",    "PF",    "PVIPHV", "PVIPLV", "QCHGS",
        "QDI",    "QDI2",    "QED",   "QEH",   "QEM",   "QET",   "QEY",    "QFET",   "QFLAG",
        "QGLTV",  "QGOF",    "QGOV",  "QGPMP", "QID",   "QLST",  "QMD",    "QMOD",   "QMPPTV",
        "QOPMP",  "QPI",     "QPICF", "QPIGS", "QPIHF", "QPIRI", "QPIWS",  "QPVIPV", "QSVFW2",
        "QT",     "QTPR",    "QVFTR", "QVFW",  "QVFW2", "SOFF",  "SON",    "V"};
    QSet<QString> described;
    for (const auto& row : debug::inverterCommands()) {
        if (row.description) {
            EXPECT_GT(qstrlen(row.description), 0u) << row.name;
            described.insert(QString::fromLatin1(row.name));
        }
    }
    EXPECT_EQ(described, documented);
}

// The two lists line up by index. An undescribed row's explanation is its bare name, while a
// described row's explanation starts with the name and " - ", as in "QPI - Device Protocol ID
// Inquiry".
TEST(CommandReference, ListsArePairedRowByRow) {
    const auto rows = debug::inverterCommands();
    const QStringList names = debug::commandNames(rows);
    const QStringList explanations = debug::commandExplanations(rows);
    ASSERT_EQ(names.size(), 164);
    ASSERT_EQ(explanations.size(), 164);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const bool described = rows[std::size_t(i)].description != nullptr;
        EXPECT_EQ(explanations[i] == names[i], !described) << names[i].toStdString();
        EXPECT_TRUE(explanations[i] == names[i] ||
                    explanations[i].startsWith(names[i] + QStringLiteral(" - ")))
            << explanations[i].toStdString();
    }
}

// Each of these explanation texts must appear verbatim somewhere in the list.
TEST(CommandReference, TextsOfTheCommandsTheProgramUses) {
    const QStringList items = debug::commandExplanations(debug::inverterCommands());
    for (const char* text :
         {"QCHGS - Charger status inquiry", "QED - Inquiry total energy in the day",
          "QEH - Inquiry total energy in the hour", "QEM - Inquiry total energy in the month",
          "QET - Inquiry total energy", "QEY - Inquiry total energy in the year",
          "QFET - Inquiry enegy collection started", "QID - The device ID inquiry",
          "QMD - Device Model Inquiry", "QMOD - Device Mode inquiry",
          "QPI - Device Protocol ID Inquiry", "QPICF - The current fault inquiry",
          "QPIGS - Device general status parameters inquiry",
          "QPIRI - Device Rating Information inquiry", "QPIWS - Device Warning Status inquiry",
          "QT - System Time Enquiry", "QVFW - Main CPU Firmware version inquiry",
          "QVFW2 - Another CPU Firmware version inquiry"})
        EXPECT_TRUE(items.contains(QString::fromLatin1(text))) << text;
}

// commandRow matches regardless of case and returns -1 when nothing matches, an empty name
// included.
TEST(CommandReference, RowOfANameIgnoresCase) {
    const auto rows = debug::inverterCommands();
    const int qpigs = debug::commandRow(rows, QStringLiteral("QPIGS"));
    ASSERT_GE(qpigs, 0);
    EXPECT_STREQ(rows[std::size_t(qpigs)].name, "QPIGS");
    EXPECT_EQ(debug::commandRow(rows, QStringLiteral("qpigs")), qpigs);
    // Whole names only: a prefix or a name with its carriage return is no match.
    EXPECT_EQ(debug::commandRow(rows, QStringLiteral("QPIG")), -1);
    EXPECT_EQ(debug::commandRow(rows, QStringLiteral("QPIGS\r")), -1);
    EXPECT_EQ(debug::commandRow(rows, QString()), -1);
}

} // namespace
