#pragma once

#include <QString>
#include <QStringList>
#include <span>

namespace debug {

// One row of the reference the capture decoders name commands from.
struct CommandReference {
    const char* name;
    const char* description; // nullptr: the row is the bare name
};

// The inverter commands the capture decoders know, in character-code order. The Debug
// tab builds both of its lists (`cmbCmds` and `cmbCommExp`) from this one table, so
// row i of one is always row i of the other.
std::span<const CommandReference> inverterCommands();

// Items of `cmbCmds`: the names.
QStringList commandNames(std::span<const CommandReference> rows);

// Items of `cmbCommExp`: the name alone, or the name, " - " and the description.
QStringList commandExplanations(std::span<const CommandReference> rows);
QString commandExplanation(const CommandReference& row);

// The row whose name equals `command` regardless of case; -1 when there is none.
int commandRow(std::span<const CommandReference> rows, const QString& command);

} // namespace debug
