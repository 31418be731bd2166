#pragma once

#include <QString>
#include <cstdint>

// The inverter's identity and ratings as display texts. Each field stays empty until
// the reply that fills it has been decoded and is never cleared: losing the inverter
// blanks the panels, not the record.
struct TInvInfo {
    QString DevRatInfo;
    QString ProdType;
    QString InvType;
    QString Model;
    QString Topology;
    QString ManuDate;
    QString SerialNo;
    QString FW1;
    QString FW2;
    QString NomDevVolt;
    QString NomOutVolt;
    QString PFactor;
    QString Phase;
    QString RateOutVA;
    QString RateGridVolt;
    QString RateGridAmp;
    QString RateGridFreq;
    QString RateBatVolt;
    QString RateOutVolt;
    QString RateOutAmp;
    QString RateNumMPPTs;
    QString RateMPPTAmp;
};

// The inverter's live operating data.
struct TInvData {
    QString Mode;
    std::uint8_t age = 0;
};
