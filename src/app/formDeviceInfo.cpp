/*
 * A modal dialog that shows device details on panels from the generated form. The constructor
 * builds the form, copies its widget pointers into members and fixes the size. ShowModal centres
 * the dialog over an optional window and runs it. The global frmDeviceInfo is cleared when the
 * instance it points at is destroyed.
 */
#include "formDeviceInfo.h"

#include "app/WindowGeometry.h"
#include "platform/ExceptionGuard.h"
#include "ui_formDeviceInfo.h"

#include <QPushButton>

// Null until an instance is assigned to it.
TfrmDeviceInfo* frmDeviceInfo = nullptr;

TfrmDeviceInfo::TfrmDeviceInfo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::frmDeviceInfo>()) {
    // setupUi creates the widgets, so the pointers copied below are valid only after it.
    ui->setupUi(this);
    // The members only point at widgets that setupUi parented to this dialog; the members do not
    // own them.
    pnlInvProdType = ui->pnlInvProdType;
    pnlInvModelType = ui->pnlInvModelType;
    pnlInvTopology = ui->pnlInvTopology;
    pnlInvManu = ui->pnlInvManu;
    pnlInvSerial = ui->pnlInvSerial;
    pnlInvFW1 = ui->pnlInvFW1;
    pnlInvFW2 = ui->pnlInvFW2;
    pnlInvNomV = ui->pnlInvNomV;
    pnlInvNomOutV = ui->pnlInvNomOutV;
    pnlInvPF = ui->pnlInvPF;
    pnlInvPhase = ui->pnlInvPhase;
    pnlRateOutVA = ui->pnlRateOutVA;
    pnlRateGridV = ui->pnlRateGridV;
    pnlRateGridA = ui->pnlRateGridA;
    pnlRateGridF = ui->pnlRateGridF;
    pnlRateBatV = ui->pnlRateBatV;
    pnlRateOutV = ui->pnlRateOutV;
    pnlRateOutA = ui->pnlRateOutA;
    pnlRateMPPTs = ui->pnlRateMPPTs;
    pnlRateMPPTA = ui->pnlRateMPPTA;
    btnClose = ui->btnClose;
    // Laid out in pixels and shown as laid out.
    setFixedSize(kClientWidth, kClientHeight);
    connect(btnClose, &QPushButton::clicked, this,
            [this] { platform::guarded([this] { btnCloseClick(); }); });
}

TfrmDeviceInfo::~TfrmDeviceInfo() {
    // Destroying an instance that the global does not point at leaves the global unchanged.
    if (frmDeviceInfo == this)
        frmDeviceInfo = nullptr;
}

void TfrmDeviceInfo::FormCreate() {}

void TfrmDeviceInfo::btnCloseClick() {
    // On a running modal dialog this ends exec() in ShowModal, which then returns
    // QDialog::Rejected.
    close();
}

int TfrmDeviceInfo::ShowModal(const QWidget* centreOver) {
    // Without a window to centre over, Qt's default placement stands.
    if (centreOver)
        ::centreOver(*this, *centreOver);
    return exec();
}
