/*
 * Keeps one table of inverter command names, each with an optional description, and hands it out
 * as a span. The other functions work on any span of such rows: two build display lists and one
 * looks a typed command back up to its row. The row index links them, because both lists follow
 * the span's order. Index i of either list and the value commandRow returns therefore name the
 * same row, so a combo box filled from one list can be selected from a lookup. A row whose
 * description is null shows its name alone.
 */
#include "CommandReference.h"

#include <array>

namespace debug {

namespace {

// The descriptions say what a command does on the inverter; the protocol has more
// commands than this program sends, so most rows only name one.
constexpr std::array<CommandReference, 164> kCommands{{
    {"BATLOW", nullptr},
    {"BATN", nullptr},
    {"BATUN", nullptr},
    {"BCHGV", "Set the battery charging voltage"},
    {"BPVA", nullptr},
    {"BSVA", nullptr},
    {"BZOFF", nullptr},
    {"BZON", nullptr},
    {"CHGC", nullptr},
    {"CHTH", "Set the upper charging threshold"},
    {"CHTL", "Set the lower charging threshold"},
    {"CLR", nullptr},
    {"CS", nullptr},
    {"CT", nullptr},
    {"DAT", "Set the inverter's date and time"},
    {"DM", nullptr},
    {"DPO", nullptr},
    {"DSPAR", nullptr},
    {"EPO", nullptr},
    {"F", nullptr},
    {"F50", nullptr},
    {"F60", nullptr},
    {"FGD", nullptr},
    {"FGE", nullptr},
    {"FT", nullptr},
    {"GLTHV", "Set the upper limit of the grid's long-time average voltage"},
    {"GLTLV", "Set the lower limit of the grid's long-time average voltage"},
    {"GNTM", "Set the wait time before connecting to the grid"},
    {"GOHF", "Set the highest grid frequency for feeding in"},
    {"GOHV", "Set the highest grid voltage for feeding in"},
    {"GOLF", "Set the lowest grid frequency for feeding in"},
    {"GOLV", "Set the lowest grid voltage for feeding in"},
    {"GORF", nullptr},
    {"GORV", nullptr},
    {"GPMP", "Set the maximum power fed into the grid"},
    {"I", "Device information inquiry"},
    {"I1VA", nullptr},
    {"I2VA", nullptr},
    {"I3VA", nullptr},
    {"ID", nullptr},
    {"L1VA", nullptr},
    {"L2VA", nullptr},
    {"L3VA", nullptr},
    {"LBF", "Set the PV power order: load, battery, then grid feed-in"},
    {"LST", "Set the LCD sleep wait time"},
    {"MCHGC", "Set the maximum battery charging current"},
    {"MCHGV", "Set the maximum battery charging voltage"},
    {"MCUAR", nullptr},
    {"MNCHGC", nullptr},
    {"MPPTHV", "Set the upper voltage limit of the MPP tracker"},
    {"MPPTLV", "Set the lower voltage limit of the MPP tracker"},
    {"MUCHGCR", "Set the maximum utility (AC) charging current"},
    {"OPMP", "Set the maximum output power"},
    {"P1VA", nullptr},
    {"P2VA", nullptr},
    {"P3VA", nullptr},
    {"PBCV", nullptr},
    {"PBDV", nullptr},
    {"PBFT", nullptr},
    {"PBT", nullptr},
    {"PCP", nullptr},
    {"PCVV", nullptr},
    {"PD", "Disable device functions (flags)"},
    {"PDG", nullptr},
    {"PE", "Enable device functions (flags)"},
    {"PF", "Reset the control parameters to their defaults"},
    {"PFL", nullptr},
    {"PGF", nullptr},
    {"PGR", nullptr},
    {"PHV", nullptr},
    {"PLV", nullptr},
    {"POP", nullptr},
    {"POPM", nullptr},
    {"PPCP", nullptr},
    {"PPD", nullptr},
    {"PPS", nullptr},
    {"PPVOKC", nullptr},
    {"PSF", nullptr},
    {"PSPB", nullptr},
    {"PVIPHV", "Set the upper limit of the PV input voltage"},
    {"PVIPLV", "Set the lower limit of the PV input voltage"},
    {"PVN", nullptr},
    {"Q3AC", nullptr},
    {"Q3AL", nullptr},
    {"Q3AV", nullptr},
    {"Q3AW", nullptr},
    {"Q3GC", nullptr},
    {"Q3GV", nullptr},
    {"Q3GW", nullptr},
    {"QADI", nullptr},
    {"QBYF", nullptr},
    {"QBYV", nullptr},
    {"QCHGC", nullptr},
    {"QCHGS", "Charger status inquiry"},
    {"QCHT", nullptr},
    {"QDI", "Default setting values inquiry"},
    {"QDI2", "Further default setting values inquiry"},
    {"QDM", nullptr},
    {"QED", "Inquiry total energy in the day"},
    {"QEH", "Inquiry total energy in the hour"},
    {"QEM", "Inquiry total energy in the month"},
    {"QET", "Inquiry total energy"},
    {"QEY", "Inquiry total energy in the year"},
    {"QFET", "Inquiry enegy collection started"},
    {"QFLAG", "Device flag status inquiry"},
    {"QFT", nullptr},
    {"QGLTV", "Grid long-time average voltage limits inquiry"},
    {"QGOF", "Grid frequency range for feeding in inquiry"},
    {"QGOV", "Grid voltage range for feeding in inquiry"},
    {"QGPMP", "Maximum grid feed-in power inquiry"},
    {"QID", "The device ID inquiry"},
    {"QID2", nullptr},
    {"QII", nullptr},
    {"QLST", "LCD sleep wait time inquiry"},
    {"QMCC", nullptr},
    {"QMCHGCR", nullptr},
    {"QMD", "Device Model Inquiry"},
    {"QMOD", "Device Mode inquiry"},
    {"QMPPTV", "MPP tracker voltage range inquiry"},
    {"QMUCHGCR", nullptr},
    {"QOPF", nullptr},
    {"QOPMP", "Maximum output power inquiry"},
    {"QPDG", nullptr},
    {"QPFL", nullptr},
    {"QPGSN", nullptr},
    {"QPGSN0", nullptr},
    {"QPI", "Device Protocol ID Inquiry"},
    {"QPIBI", nullptr},
    {"QPICF", "The current fault inquiry"},
    {"QPIFS", nullptr},
    {"QPIGS", "Device general status parameters inquiry"},
    {"QPIHF", "The fault history inquiry"},
    {"QPINBI", nullptr},
    {"QPIRI", "Device Rating Information inquiry"},
    {"QPIWS", "Device Warning Status inquiry"},
    {"QPPD", nullptr},
    {"QPPS", nullptr},
    {"QPVIPV", "PV input voltage range inquiry"},
    {"QSID", nullptr},
    {"QSPIFS", nullptr},
    {"QSTS", nullptr},
    {"QSVFW2", "Second CPU firmware version inquiry"},
    {"QT", "System Time Enquiry"},
    {"QTPIFS", nullptr},
    {"QTPR", "Inverter temperature inquiry"},
    {"QVB", nullptr},
    {"QVFTR", "Voltage and frequency range inquiry"},
    {"QVFW", "Main CPU Firmware version inquiry"},
    {"QVFW2", "Another CPU Firmware version inquiry"},
    {"REEP", nullptr},
    {"SL1VA", nullptr},
    {"SL2VA", nullptr},
    {"SL3VA", nullptr},
    {"SN", nullptr},
    {"SNRM", nullptr},
    {"SOFF", "Switch the inverter output off"},
    {"SON", "Switch the inverter output on"},
    {"SOPF", nullptr},
    {"ST", nullptr},
    {"T", nullptr},
    {"TL", nullptr},
    {"TN", nullptr},
    {"V", "Version inquiry"},
    {"VB", nullptr},
}};

} // namespace

// The span covers the whole static array, so it stays valid for the rest of the program and can be
// passed straight to the functions below.
std::span<const CommandReference> inverterCommands() {
    return kCommands;
}

// Joins name and description with " - ". For example, {"QPI", "Device Protocol ID Inquiry"} gives
// "QPI - Device Protocol ID Inquiry", while {"BATN", nullptr} gives just "BATN". Both strings are
// read as Latin-1.
QString commandExplanation(const CommandReference& row) {
    const QString name = QString::fromLatin1(row.name);
    return row.description ? name + QStringLiteral(" - ") + QString::fromLatin1(row.description)
                           : name;
}

// Gives one entry per row, in row order, so a list filled from it keeps the indexes commandRow
// returns. An empty span gives an empty list.
QStringList commandNames(std::span<const CommandReference> rows) {
    QStringList names;
    // Sized once up front, since the count is known before the loop.
    names.reserve(qsizetype(rows.size()));
    for (const auto& row : rows)
        names << QString::fromLatin1(row.name);
    return names;
}

// Same length and order as commandNames for the same span, so two lists filled from the two
// results can share one selected index.
QStringList commandExplanations(std::span<const CommandReference> rows) {
    QStringList items;
    items.reserve(qsizetype(rows.size()));
    for (const auto& row : rows)
        items << commandExplanation(row);
    return items;
}

// Linear search in which the first matching row wins and case is ignored, so "qpigs" finds QPIGS.
// The whole string must match: "QPI" does not match "QPIGS", and "QPI " with a trailing blank
// matches nothing. The command is compared as given, not trimmed.
int commandRow(std::span<const CommandReference> rows, const QString& command) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Compares against the raw Latin-1 name, not the explanation, so a description never
        // affects the match.
        if (command.compare(QLatin1String(rows[i].name), Qt::CaseInsensitive) == 0)
            return int(i);
    }
    // Also the result for an empty command or an empty span, since no row name is empty.
    return -1;
}

} // namespace debug
