#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TfrmMain;

namespace platform {
class TPanel;
}

namespace Ui {
class frmSettings;
}

// The settings window: sends a few fixed commands to the inverter, shows the status of
// the last acknowledgement and a copy of the battery voltage, and sets the poll
// interval. It lives from start-up to exit and is shown modally from the Debug tab; the
// parser writes its status line and battery voltage while it is hidden too. It works on
// the main window's documented fields (the poll timer, "Poll", the in-flight mark).
class TfrmSettings : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 629;
    static constexpr int kClientHeight = 272;

    // A send button waits this many times this long for a command in flight to end.
    static constexpr int kBusyWaits = 100;
    static constexpr int kBusyWaitMs = 10;

    explicit TfrmSettings(TfrmMain& main);
    ~TfrmSettings() override;

    // ---- Components of the layout ----
    QPushButton* Button1 = nullptr; // "Send OEEPB": disabled until unlocked
    QPushButton* Button2 = nullptr; // "Voltage +"
    QPushButton* Button3 = nullptr; // "Voltage -"
    QPushButton* Button4 = nullptr; // "Enquire"
    QPushButton* Button5 = nullptr; // "Save"
    QPushButton* btnClose = nullptr;
    QLabel* lblStatus = nullptr;
    platform::TPanel* pnlBattV = nullptr;
    // The poll interval in milliseconds. One spin box stands for the validating edit and
    // its up-down: whole numbers 50 to 9999, arrows stepping by 50.
    QSpinBox* valPoll = nullptr;
    QRadioButton* radUSB = nullptr;
    QRadioButton* radSerial = nullptr;
    QComboBox* ComComboBox1 = nullptr; // baud rate; these five are shown, never read
    QComboBox* ComComboBox2 = nullptr; // data bits
    QComboBox* ComComboBox3 = nullptr; // stop bits
    QComboBox* ComComboBox4 = nullptr; // parity
    QComboBox* ComComboBox5 = nullptr; // port

    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void btnCloseClick();
    void pnlBattVDblClick();

private:
    // The procedure behind the four send buttons.
    void SendSettingCommand(const QString& command);
    bool sendingRequest() const;

    std::unique_ptr<Ui::frmSettings> ui;
    TfrmMain& main_;
    // Set while a send button waits for a command in flight. Its wait lets events run,
    // clicks on this window's buttons among them; they are ignored meanwhile.
    bool waiting_ = false;
};

// The settings window, set by the entry point after the main window; none before that
// and after the settings window has gone.
extern TfrmSettings* frmSettings;
