#pragma once

#include "debug/CommandReference.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <span>

namespace debug {

// What decoding pasted USB capture text gives the Debug tab.
struct CaptureDecoding {
    // Lines to add to `Memo1`, in order. They hold the decoded bytes as characters,
    // carriage returns and NULs included.
    QStringList memoLines;
    // Set when the text named a command: the row `cmbCmds` and `cmbCommExp` select,
    // -1 for none (as QComboBox::setCurrentIndex takes it). Unset: both lists keep
    // their selection.
    std::optional<int> selectedRow;

    friend bool operator==(const CaptureDecoding&, const CaptureDecoding&) = default;
};

// The capture line `Edit3` holds when the tab is first shown: a host line sending
// "QPI" and its carriage return.
QString defaultCaptureLine();

// One capture line, as typed or pasted into `Edit3`: always one memo line.
CaptureDecoding decodeCaptureLine(const QString& line, std::span<const CommandReference> commands);

// A whole capture, as pasted into `RichEdit1`: every host command with its
// description, every device line with its characters and, once a reply is complete,
// the reply under the label of the command before it. Decoded from the first line
// each time, as the text changes.
CaptureDecoding decodeCapture(const QString& text, std::span<const CommandReference> commands);

} // namespace debug
