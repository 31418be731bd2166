#pragma once

#include <QDialog>
#include <memory>

class QPushButton;

namespace platform {
class TPanel;
}

namespace Ui {
class frmDeviceInfo;
}

// The inverter's identity and ratings in twenty value panels. The main window fills
// them and shows the window modally: a snapshot, not refreshed while it is up. It lives
// from start-up to exit and is hidden between showings.
class TfrmDeviceInfo : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 484;
    static constexpr int kClientHeight = 364;

    explicit TfrmDeviceInfo(QWidget* parent = nullptr);
    ~TfrmDeviceInfo() override;

    // " Product Information "
    platform::TPanel* pnlInvProdType = nullptr;
    platform::TPanel* pnlInvModelType = nullptr;
    platform::TPanel* pnlInvTopology = nullptr;
    platform::TPanel* pnlInvManu = nullptr;
    platform::TPanel* pnlInvSerial = nullptr;
    platform::TPanel* pnlInvFW1 = nullptr;
    platform::TPanel* pnlInvFW2 = nullptr;
    platform::TPanel* pnlInvNomV = nullptr;
    platform::TPanel* pnlInvNomOutV = nullptr;
    platform::TPanel* pnlInvPF = nullptr;
    platform::TPanel* pnlInvPhase = nullptr;
    // " Rating Information "
    platform::TPanel* pnlRateOutVA = nullptr;
    platform::TPanel* pnlRateGridV = nullptr;
    platform::TPanel* pnlRateGridA = nullptr;
    platform::TPanel* pnlRateGridF = nullptr;
    platform::TPanel* pnlRateBatV = nullptr;
    platform::TPanel* pnlRateOutV = nullptr;
    platform::TPanel* pnlRateOutA = nullptr;
    platform::TPanel* pnlRateMPPTs = nullptr;
    platform::TPanel* pnlRateMPPTA = nullptr;
    QPushButton* btnClose = nullptr;

    // Changes nothing: the window keeps its laid-out size.
    void FormCreate();
    void btnCloseClick();

    // Shows the window modally over the centre of `centreOver` (when given) and returns
    // once it is closed.
    int ShowModal(const QWidget* centreOver);

private:
    std::unique_ptr<Ui::frmDeviceInfo> ui;
};

// The device-information window while it exists; cleared when it is destroyed.
extern TfrmDeviceInfo* frmDeviceInfo;
