/*
 * Builds the settings dialog over the main window and sends fixed command strings through the main
 * window's send path, or saves the poll interval. Every button and the panel double-click run
 * their handler through platform::guarded. A send pauses the main poll timer, waits in short
 * slices while the main window marks a request in flight, then sends or reports busy, and turns
 * the timer back on when Poll is checked. The waiting_ flag makes the send, save and close buttons
 * ignore clicks while such a wait runs.
 */
#include "formSettings.h"

#include "app/KtDialogs.h"
#include "app/formMain.h"
#include "platform/Application.h"
#include "platform/ExceptionGuard.h"
#include "platform/IniFile.h"
#include "platform/Locks.h"
#include "platform/MessageBox.h"
#include "platform/Panel.h"
#include "platform/Timer.h"
#include "ui_formSettings.h"

#include <QCheckBox>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QThread>

// Cleared by the destructor only while it still points at that dialog.
TfrmSettings* frmSettings = nullptr;

namespace {

// Settings-file section that holds PollInt.
const QString kGeneral = QStringLiteral("General");

} // namespace

TfrmSettings::TfrmSettings(TfrmMain& main)
    : QDialog(&main, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::frmSettings>()), main_(main) {
    ui->setupUi(this);
    Button1 = ui->Button1;
    Button2 = ui->Button2;
    Button3 = ui->Button3;
    Button4 = ui->Button4;
    Button5 = ui->Button5;
    btnClose = ui->btnClose;
    lblStatus = ui->lblStatus;
    pnlBattV = ui->pnlBattV;
    valPoll = ui->valPoll;
    radUSB = ui->radUSB;
    radSerial = ui->radSerial;
    ComComboBox1 = ui->ComComboBox1;
    ComComboBox2 = ui->ComComboBox2;
    ComComboBox3 = ui->ComComboBox3;
    ComComboBox4 = ui->ComComboBox4;
    ComComboBox5 = ui->ComComboBox5;
    // Laid out in pixels and shown as laid out.
    setFixedSize(kClientWidth, kClientHeight);

    // Wraps each member handler in platform::guarded, so nothing a handler throws leaves through
    // Qt's signal dispatch unhandled by the guard.
    const auto onClick = [this](QPushButton* button, void (TfrmSettings::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { platform::guarded([&] { (this->*handler)(); }); });
    };
    onClick(Button1, &TfrmSettings::Button1Click);
    onClick(Button2, &TfrmSettings::Button2Click);
    onClick(Button3, &TfrmSettings::Button3Click);
    onClick(Button4, &TfrmSettings::Button4Click);
    onClick(Button5, &TfrmSettings::Button5Click);
    onClick(btnClose, &TfrmSettings::btnCloseClick);
    connect(pnlBattV, &platform::TPanel::doubleClicked, this,
            [this] { platform::guarded([this] { pnlBattVDblClick(); }); });
    FormCreate();
}

// Leaves the global alone if it already names another dialog or none.
TfrmSettings::~TfrmSettings() {
    if (frmSettings == this)
        frmSettings = nullptr;
}

void TfrmSettings::FormCreate() {}

void TfrmSettings::Button1Click() {
    SendSettingCommand(QStringLiteral("OEEPB"));
}
void TfrmSettings::Button2Click() {
    SendSettingCommand(QStringLiteral("BTVA+01"));
}
void TfrmSettings::Button3Click() {
    SendSettingCommand(QStringLiteral("BTVA-01"));
}
void TfrmSettings::Button4Click() {
    SendSettingCommand(QStringLiteral("QPIGS"));
}

// With the MRCommand lock present the flag is read under its read hold; without it, the flag is
// read directly.
bool TfrmSettings::sendingRequest() const {
    if (!main_.MRCommand)
        return main_.SendingRequest;
    const platform::ReadHold hold(*main_.MRCommand);
    return main_.SendingRequest;
}

void TfrmSettings::SendSettingCommand(const QString& command) {
    if (waiting_)
        return;
    // Restores waiting_ to false on every exit, including when SendCommand or MsgBox throws.
    const QScopedValueRollback wait(waiting_, true);
    // The poll cycle must not take the turn this command waits for.
    main_.tmrPoll->setEnabled(false);
    // When disconnected nothing is sent and no message appears, yet the timer is still restored
    // below.
    if (main_.InverterConnected) {
        bool busy = sendingRequest();
        // At most 100 rounds of 10 ms, about one second of waiting before reporting busy.
        for (int round = 0; busy && round < kBusyWaits; ++round) {
            QThread::msleep(kBusyWaitMs);
            // The exchange in flight usually ends here: its reply is handed over and parsed.
            platform::processMessages();
            busy = sendingRequest();
        }
        if (!busy)
            main_.SendCommand(command, ctPoll, false, false);
        else
            MsgBox(QStringLiteral("Busy sending command - try again later"), platform::MB_OK,
                   QStringLiteral("Application.Title"));
    }
    // With Poll unchecked the timer stays off, as it was switched off above.
    if (main_.chkPoll->isChecked())
        main_.tmrPoll->setEnabled(true);
}

void TfrmSettings::Button5Click() {
    if (waiting_)
        return;
    // A number typed but not yet taken (no Enter, focus still in the field) counts.
    valPoll->interpretText();
    // The spin box yields nothing outside 50 to 9999.
    const int interval = valPoll->value();
    // Written first: a file that cannot be written raises its message and leaves the
    // interval in use as it was.
    platform::IniFile(main_.IniFileName)
        .writeInteger(kGeneral, QStringLiteral("PollInt"), interval);
    // Only reached after the write above succeeded, so the file and the running interval agree.
    main_.PollInt = interval;
    main_.tmrPoll->setInterval(main_.PollInt);
    main_.tmrPoll->setEnabled(main_.chkPoll->isChecked());
}

void TfrmSettings::btnCloseClick() {
    if (waiting_)
        return;
    close();
}

// The only code here that enables Button1.
void TfrmSettings::pnlBattVDblClick() {
    Button1->setEnabled(true);
}
