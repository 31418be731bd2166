#include "formSplash.h"

#include "ui_formSplash.h"

#include "platform/Fonts.h"

TfrmSplash* frmSplash = nullptr;

TfrmSplash::TfrmSplash(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::frmSplash>()) {
    ui->setupUi(this);
    setFixedSize(371, 391);
    lblInfo = ui->lblInfo;
    lblVersion = ui->lblVersion;
    const QColor navy(0x00, 0x00, 0x80);
    for (QLabel* label : {ui->Label1, ui->lblVersion, ui->lblInfo}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, navy);
        label->setPalette(p);
    }
    ui->Label1->setFont(platform::uiFont(24, true));
    ui->lblVersion->setFont(platform::uiFont(11, true));
    ui->lblInfo->setFont(platform::uiFont(11, true));
    FormCreate();
}

TfrmSplash::~TfrmSplash() {
    if (frmSplash == this)
        frmSplash = nullptr;
}

void TfrmSplash::FormCreate() {}
