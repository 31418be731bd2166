/*
 * Implements the inverter side of the frame protocol. FrameAssembler joins output-report bytes
 * into CR-terminated frames. checkFrame checks a frame's header, length and optional check bytes
 * and extracts the command. answerFor looks the command up in a ReplyTable and frames the reply
 * with checkBytes and a CR, and inputReports cuts such bytes into zero-ID input reports. The table
 * starts from sampleReplies, loadReplies can lay a file over it, and repliesFileText writes it
 * back using the \xHH escaping from printable.
 */
#include "InverterModel.h"

#include <QFile>
#include <cctype>

namespace invsim {

namespace {

constexpr char kCR = '\r';

bool printableByte(char c) {
    return c >= 0x20 && c < 0x7F;
}

// Moves "(", CR and LF up by one, so a check byte can never be read as the CR that ends a frame in
// FrameAssembler::feed; other values pass unchanged.
quint8 raise(quint8 byte) {
    return (byte == '(' || byte == '\r' || byte == '\n') ? byte + 1 : byte;
}

} // namespace

QByteArray checkBytes(const QByteArray& data) {
    // Initial value 0 and polynomial 0x1021, shifting MSB first: each input byte is folded into
    // the high byte, then eight shift-and-xor steps follow.
    quint16 crc = 0;
    for (const char c : data) {
        crc ^= quint16(quint8(c)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    QByteArray out;
    out += char(raise(quint8(crc >> 8)));
    out += char(raise(quint8(crc & 0xFF)));
    return out;
}

FrameCheck checkFrame(const QByteArray& frame) {
    FrameCheck result;
    if (!frame.endsWith(kCR)) {
        result.problem = QStringLiteral("no carriage return");
        return result;
    }
    if (!frame.startsWith("^P") && !frame.startsWith("^S")) {
        result.problem = QStringLiteral("header is neither ^P nor ^S");
        return result;
    }
    // The length has at least three digits and more only when it needs them.
    qsizetype digits = 0;
    // Counts the whole run of digits after the header, which may run into a command that starts
    // with digits; the loop below then tries widths from three upward.
    while (2 + digits < frame.size() && std::isdigit(static_cast<unsigned char>(frame[2 + digits])))
        ++digits;
    bool lengthFits = false;
    for (qsizetype d = 3; d <= digits && !lengthFits; ++d) {
        const QByteArray body = frame.mid(2 + d);
        // The first width whose number equals the byte count after it wins. A width over three
        // must not start with '0'. For example, "^P006QPI" plus two check bytes and CR reads "006"
        // as 6, matching "QPI"+2+CR. The CR is then chopped from the command.
        lengthFits = frame.mid(2, d).toInt() == body.size() && (d == 3 || frame[2] != '0');
        if (lengthFits)
            result.command = body.chopped(1);
    }
    if (!lengthFits) {
        result.problem = digits < 3 ? QStringLiteral("length has fewer than three digits")
                                    : QStringLiteral("length does not match the frame");
        return result;
    }
    const QByteArray& body = result.command;
    // A body of two bytes or fewer after CR removal cannot hold both a command and check bytes
    // unless it is only the check bytes; shorter bodies skip this and are accepted as plain
    // commands.
    if (body.size() >= 2) {
        const QByteArray text = body.chopped(2);
        const QByteArray tail = body.right(2);
        const bool matches = checkBytes(text) == tail;
        // Three cases: the tail matches and is stripped as check bytes; the tail does not match
        // but holds a non-printable byte, so it is refused as bad check bytes; or both tail bytes
        // are printable and do not match, so the whole body stays the command with hasCrc false.
        if (matches || !printableByte(tail[0]) || !printableByte(tail[1])) {
            if (!matches) {
                result.problem = QStringLiteral("check bytes do not match");
                return result;
            }
            result.command = text;
            result.hasCrc = true;
        }
    }
    result.ok = true;
    return result;
}

ReplyTable sampleReplies(GeneralStatusForm form) {
    const QByteArray qpigs =
        form == GeneralStatusForm::Long134
            ? "(235.6 101382 50.0 0002.7 236.4 00542 50.0 002.2 021 476.0 476.0 057.6 "
              "---.- 094 00012 00000 ------ 107.9 ---.- ---.- 044.0 B---101101"
            : "(225.8 000024 49.9 0000.0 000.0 00000 00.0 000.0 000 405.4 405.4 048.8 "
              "---.- 048 00163 00024 ----- 342.6 ---.- ---.- 049.0 A---001010";
    // Only the general-status text depends on form; every other entry is fixed.
    return {
        {"QT", "(20160304063144"},
        {"QPI", "(PI16"},
        {"QID", "(96131410100029"},
        {"QVFW", "(VERFW:00003.10"},
        {"QVFW2", "(VERFW2:00000.31"},
        {"QMD", "(###########PV3K ###3000 99 1/1 360 230 04 12.0"},
        {"QPIRI", "(230.0 50.0 013.0 230.0 013.0 18.0 048.0 1 10 0"},
        {"QPIGS", qpigs},
        {"QCHGS", "(11.1 52.8 25.0 57.6("},
    };
}

bool loadReplies(const QString& path, ReplyTable& table, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    // Works on a copy so any failure below returns with the caller's table untouched; a later line
    // for the same command overwrites an earlier one.
    ReplyTable merged = table;
    int number = 0;
    while (!file.atEnd()) {
        // Counted before the blank and comment check, so error messages give the file's own line
        // numbers.
        ++number;
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype eq = line.indexOf('=');
        // Rejects both a line without '=' (-1) and one with an empty command (0).
        if (eq <= 0) {
            error = QStringLiteral("line %1: expected COMMAND=reply").arg(number);
            return false;
        }
        QByteArray reply;
        const QByteArray raw = line.mid(eq + 1);
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '\\') {
                reply += '\\';
                ++i;
            } else if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
                bool ok = false;
                const int byte = raw.mid(i + 2, 2).toInt(&ok, 16);
                if (!ok) {
                    error = QStringLiteral("line %1: bad \\x escape").arg(number);
                    return false;
                }
                reply += char(byte);
                i += 3;
            } else {
                reply += raw[i];
            }
        }
        // The command is the text before the first '=', so a reply may itself contain '='.
        merged[line.left(eq)] = reply;
    }
    table = std::move(merged);
    return true;
}

QByteArray repliesFileText(const ReplyTable& table) {
    QByteArray text;
    // The table is a std::map, so lines come out sorted by command bytes.
    for (const auto& [command, reply] : table) {
        QByteArray line = command + '=' + printable(reply).toLatin1();
        // A line is read with its trailing blanks cut off: the last one is kept as a byte.
        if (line.endsWith(' '))
            line = line.chopped(1) + "\\x20";
        text += line + '\n';
    }
    return text;
}

QByteArray framedReply(const QByteArray& text) {
    return text + checkBytes(text) + kCR;
}

QByteArray answerFor(const ReplyTable& table, const QByteArray& command) {
    const auto it = table.find(command);
    // An unknown command still gets a framed answer: "(NAKss" with its check bytes and CR.
    return framedReply(it == table.end() ? QByteArray("(NAKss") : it->second);
}

std::vector<QByteArray> inputReports(const QByteArray& bytes, int reportLength) {
    std::vector<QByteArray> reports;
    // A reportLength of 1 or less still carries one payload byte per report. An example: length 9
    // gives 8 bytes each, so 10 bytes become two 9-byte reports, the second holding 2 bytes and 6
    // zeros. Empty input gives no reports.
    const qsizetype payload = qMax(1, reportLength - 1);
    for (qsizetype at = 0; at < bytes.size(); at += payload) {
        QByteArray report(1, '\0');
        report += bytes.mid(at, payload);
        report.append(payload + 1 - report.size(), '\0');
        reports.push_back(report);
    }
    return reports;
}

// pending_ survives between calls, so a frame may span many reports; at most one frame completes
// per report, because the bytes after its CR are treated as fill.
std::vector<QByteArray> FrameAssembler::feed(const QByteArray& report, bool* overflowed) {
    std::vector<QByteArray> frames;
    if (overflowed)
        *overflowed = false;
    // Starts at 1 to skip the report ID byte.
    for (qsizetype i = 1; i < report.size(); ++i) {
        pending_ += report[i];
        if (report[i] == kCR) {
            frames.push_back(pending_);
            pending_.clear();
            break; // the rest of this report is fill
        }
        // Checked after appending, so up to kMaxFrame bytes without CR are kept; the next byte
        // discards them all.
        if (pending_.size() > kMaxFrame) {
            pending_.clear();
            if (overflowed)
                *overflowed = true;
            break;
        }
    }
    return frames;
}

QString printable(const QByteArray& bytes) {
    QString text;
    for (const char c : bytes) {
        // The backslash is escaped too (as \x5C), so loadReplies reads a reply file written with
        // this back to the same bytes.
        if (printableByte(c) && c != '\\')
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x") +
                    QStringLiteral("%1").arg(quint8(c), 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

} // namespace invsim
