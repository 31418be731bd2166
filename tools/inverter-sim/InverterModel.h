#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <vector>

// The simulated inverter's side of the protocol, written apart from the program's own
// framing on purpose: a mistake shared by both sides would pass unnoticed.
namespace invsim {

// CRC-16/XMODEM computed bit by bit, then each byte that is "(", CR or LF raised by one.
// Two bytes, high byte first.
QByteArray checkBytes(const QByteArray& data);

// What a received frame (carriage return included) says.
struct FrameCheck {
    bool ok = false;
    QByteArray command; // without header, length and check bytes
    bool hasCrc = false;
    QString problem; // why it was refused
};

// Header "^P" or "^S", the length (at least three digits: command + check bytes + CR),
// the command, optionally two check bytes that must match, the carriage return. Two
// trailing bytes count as check bytes when they match, or when either is no printable
// character (a command is plain text).
FrameCheck checkFrame(const QByteArray& frame);

// Command -> reply text (without check bytes and carriage return).
using ReplyTable = std::map<QByteArray, QByteArray>;

// The general-status reply comes in two forms: with the 17th field as six dashes (134
// characters, as in the program's samples) or, as many inverters send it, five (133).
enum class GeneralStatusForm { Long134, Short133 };

// The replies the program's Debug tab uses as samples. "QCHGS" has two there (a refusal
// and a data reply); the simulator gives the data reply.
ReplyTable sampleReplies(GeneralStatusForm form = GeneralStatusForm::Long134);

// Reads "COMMAND=reply" lines into the table, over the replies it holds: a command the
// file names takes the file's reply, the others keep theirs. "#" starts a comment line;
// \xHH and \\ in a reply stand for a byte and a backslash. A file that cannot be read
// whole leaves the table as it was.
bool loadReplies(const QString& path, ReplyTable& table, QString& error);

// The table as the lines of a replies file that loadReplies reads back to the same
// replies: bytes that are no printable character, and a backslash, written as \xHH.
QByteArray repliesFileText(const ReplyTable& table);

// A reply as the inverter sends it: the text, its check bytes, a carriage return.
QByteArray framedReply(const QByteArray& text);
// The answer to a command: its reply from the table, or "(NAKss" when there is none.
QByteArray answerFor(const ReplyTable& table, const QByteArray& command);

// Cuts bytes into input reports of `reportLength` bytes: report ID 0, then
// reportLength - 1 bytes, the last report filled up with zeros.
std::vector<QByteArray> inputReports(const QByteArray& bytes, int reportLength);

// Collects the frame bytes of output reports (report ID dropped) up to and including the
// carriage return; what follows it in that report is fill.
class FrameAssembler {
public:
    static constexpr qsizetype kMaxFrame = 4096;
    // The frames completed by this report. A frame that grows past kMaxFrame without a
    // carriage return is dropped and reported as such (`overflowed`).
    std::vector<QByteArray> feed(const QByteArray& report, bool* overflowed = nullptr);

private:
    QByteArray pending_;
};

// Bytes as printable text for the simulator's output: non-printables as \xHH.
QString printable(const QByteArray& bytes);

} // namespace invsim
