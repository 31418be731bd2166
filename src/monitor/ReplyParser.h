#pragma once

#include "monitor/InvInfo.h"
#include "monitor/ReplyParserHost.h"
#include "platform/Locks.h"
#include "platform/Regional.h"

#include <QString>
#include <vector>

// What a reply is decoded into; the command alone decides, never the reply.
enum class ReplyDecoding {
    None, // known to the program, nothing to decode
    InverterClock,
    ProductType,
    SerialNumber,
    MainFirmware,
    SecondaryFirmware,
    ModelAndNominal,
    Ratings,
    GeneralStatus,
    BatteryCurrent,
    DeviceMode,
    WarningFlags,
    EnergyCollectionStart,
    EnergyYear,
    EnergyMonth,
    EnergyDay,
    EnergyHour,
};

// The state a reply is decoded into, owned by the main window.
struct InverterRecord {
    TInvInfo& InvInfo;
    platform::MultiReadLock& MRInvInfo;
    platform::TDateTime& InvTime; // the inverter's clock; 0 until a valid clock reply
    platform::TDateTime& dTime;   // the computer's clock minus the inverter's, in days
};

// Turns one reply of the inverter into the record and the displays. Replies are held as
// text, one character per byte; fields sit at fixed 1-based positions with the "(" at
// position 1, and a field past the end of a short reply is shorter or empty.
class ReplyParser {
public:
    ReplyParser(ReplyParserHost& host, InverterRecord record);

    // CommandStr is the bare command as it was sent; ReturnStr the reply as collected,
    // check bytes, carriage return and any rest of the last report included. Failures
    // of a decoding end in the always-written "Parse Error" log line, never escape.
    void ProcessReturnString(const QString& CommandStr, QString ReturnStr);

    // The acknowledgement forms: a reply starting "^0" becomes "(NAKss" and one
    // starting "^1" becomes "(ACK9"; the rest of such a reply is dropped.
    static QString CheckDataAckNak(QString ReturnStr);

    // The decodings whose test matches the command, in the order they run ("None"
    // for a known command without one; nothing for an unknown command).
    static std::vector<ReplyDecoding> decodingsFor(const QString& CommandStr);

private:
    void decode(ReplyDecoding decoding, const QString& CommandStr, const QString& ReturnStr);
    void decodeClock(const QString& ReturnStr);
    void decodeProductType(const QString& ReturnStr);
    void decodeSerialNumber(const QString& ReturnStr);
    void decodeFirmware(QString TInvInfo::*field, const QString& ReturnStr, int from, int to);
    void decodeModel(const QString& ReturnStr);
    void decodeRatings(const QString& ReturnStr);
    void decodeEnergyCollectionStart(const QString& ReturnStr);

    ReplyParserHost& host_;
    InverterRecord record_;
};
