#include "CaptureDecoder.h"

#include "link/Framing.h"
#include "platform/Strings.h"

namespace debug {

namespace {

// Capture tools write one transfer per line, its columns separated by tabs. Rather
// than count columns (tools differ), the data is whatever follows the transfer's
// function name.
const QString kHostMarker = QStringLiteral("CLASS_INTERFACE");
const QString kDeviceMarker = QStringLiteral("BULK_OR_INTERRUPT_TRANSFER");

// The data column is read as this many characters: room for an 8-byte report written
// as "xx " per byte; a later column that falls inside is decoded with the data.
constexpr qsizetype kDataWidth = 50;
// A host report without the carriage return adds at most ten bytes to the command.
constexpr qsizetype kHostPieceWidth = 30;

const QString kCarriageReturn = QStringLiteral("0d");
// The capture's status column ("0x00000000") ends a device report that carries no
// carriage return.
const QString kStatusStart = QStringLiteral("0x00");

// The first n characters; nothing when n <= 0 (QString::left would give all).
QString leading(const QString& s, qsizetype n) {
    return n > 0 ? s.left(n) : QString();
}

QString blankFree(QString s) {
    return s.remove(u' ');
}

// 1-based position of the first "0d" in either case, 0 when there is none.
qsizetype carriageReturnAt(const QString& s) {
    return s.indexOf(kCarriageReturn, 0, Qt::CaseInsensitive) + 1;
}

// Whether one of the blank-separated bytes of the hex text is 0d. A reply is gathered
// from pieces joined without a separator, and "…30" + "d4…" must not read as a
// carriage return.
bool holdsCarriageReturnByte(const QString& hex) {
    qsizetype start = 0;
    while (start < hex.size()) {
        while (start < hex.size() && hex[start].unicode() <= u' ')
            ++start;
        qsizetype end = start;
        while (end < hex.size() && hex[end].unicode() > u' ')
            ++end;
        if (end - start == kCarriageReturn.size() &&
            QStringView(hex)
                    .sliced(start, end - start)
                    .compare(kCarriageReturn, Qt::CaseInsensitive) == 0)
            return true;
        start = end;
    }
    return false;
}

std::optional<QString> dataAfter(const QString& line, const QString& marker) {
    const qsizetype at = line.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    return platform::Trim(line.mid(at + marker.size(), kDataWidth));
}

// The data up to and including the first 0d.
QString throughCarriageReturn(const QString& data, qsizetype crAt) {
    return platform::Trim(leading(data, crAt + 1));
}

// The bytes of a device line worth showing: up to its carriage return, else up to the
// status column; none when it has neither.
std::optional<QString> deviceBytes(const QString& data) {
    if (const qsizetype crAt = carriageReturnAt(data); crAt > 0)
        return throughCarriageReturn(data, crAt);
    const qsizetype statusAt = data.indexOf(kStatusStart, 0, Qt::CaseInsensitive) + 1;
    if (statusAt > 0)
        return platform::Trim(leading(data, statusAt - 1));
    return std::nullopt;
}

// The command a host's data names: its bytes before the first 0d.
int commandRowBefore(const QString& data, qsizetype crAt,
                     std::span<const CommandReference> commands) {
    const QString hex = blankFree(platform::Trim(leading(data, crAt - 1)));
    return commandRow(commands, devlink::HexStrToStr(hex));
}

QString withCharacters(const QString& shown) {
    return shown + QStringLiteral(" [") + devlink::HexStrToStr(blankFree(shown)) + u']';
}

QStringList captureLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

// One pass over a capture. A command may span several host reports and a reply
// several device reports, so both are gathered across lines.
class CaptureReader {
public:
    explicit CaptureReader(std::span<const CommandReference> commands) : commands_(commands) {}

    void read(QString line) {
        if (auto data = dataAfter(line, kHostMarker))
            line = readHost(*data);
        if (auto data = dataAfter(line, kDeviceMarker))
            readDevice(*data);
    }

    CaptureDecoding result;

private:
    // Returns what is left of the line for the device test that follows.
    QString readHost(const QString& data) {
        clearReply();
        const QString piece = u' ' + platform::Trim(leading(data, kHostPieceWidth));
        if (carriageReturnAt(data) == 0) {
            pendingHost_ += piece;
            return data;
        }
        QString source = data;
        if (!platform::Trim(pendingHost_).isEmpty()) {
            pendingHost_ += piece;
            source = pendingHost_;
        }
        pendingHost_.clear();

        const qsizetype crAt = carriageReturnAt(source);
        const QString shown = throughCarriageReturn(source, crAt);
        const int row = commandRowBefore(source, crAt, commands_);
        result.selectedRow = row;
        const QString hex = blankFree(shown);
        label_ = u'[' + devlink::HexStrToStr(hex) + u']';
        if (row >= 0)
            label_ += QStringLiteral(" - ") + commandExplanation(commands_[std::size_t(row)]);
        result.memoLines << shown + u' ' + label_;
        return hex;
    }

    void readDevice(const QString& data) {
        if (data.contains(u'('))
            clearReply();
        const auto shown = deviceBytes(data);
        if (!shown)
            return;
        result.memoLines << withCharacters(*shown);
        reply_ += *shown;
        replyComplete_ = replyComplete_ || holdsCarriageReturnByte(*shown);
        if (replyComplete_) {
            reply_ = blankFree(reply_);
            result.memoLines << label_ + QStringLiteral(" = [") + devlink::HexStrToStr(reply_) +
                                    u']'
                             << QString() << QString();
        }
    }

    void clearReply() {
        reply_.clear();
        replyComplete_ = false;
    }

    std::span<const CommandReference> commands_;
    QString pendingHost_;
    QString reply_;
    bool replyComplete_ = false;
    QString label_;
};

} // namespace

QString defaultCaptureLine() {
    return QStringLiteral(
        "944\tout down\tn/a\t74.674\tCLASS_INTERFACE\t51 50 49 0d d4 fd 16 00\t\n");
}

CaptureDecoding decodeCaptureLine(const QString& line, std::span<const CommandReference> commands) {
    CaptureDecoding result;
    QString shown;
    if (const auto data = dataAfter(line, kHostMarker)) {
        const qsizetype crAt = carriageReturnAt(*data);
        shown = throughCarriageReturn(*data, crAt);
        result.selectedRow = commandRowBefore(*data, crAt, commands);
    }
    if (const auto data = dataAfter(line, kDeviceMarker))
        shown = deviceBytes(*data).value_or(QString());
    result.memoLines << withCharacters(shown);
    return result;
}

CaptureDecoding decodeCapture(const QString& text, std::span<const CommandReference> commands) {
    CaptureReader reader(commands);
    for (const QString& line : captureLines(text))
        reader.read(line);
    return reader.result;
}

} // namespace debug
