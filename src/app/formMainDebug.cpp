// The main window's Debug tab: typed commands with the sample replies, the test reply,
// the CRC and check-digit tools, opening the log, the USB capture decoders and the
// hidden serial console.
#include "app/KtDialogs.h"
#include "app/WindowGeometry.h"
#include "app/formSettings.h"
#include "debug/CaptureDecoder.h"
#include "debug/CommandReference.h"
#include "debug/DebugTools.h"
#include "debug/SampleReplies.h"
#include "formMain.h"
#include "monitor/PadValue.h"
#include "platform/ExceptionGuard.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Panel.h"
#include "platform/Regional.h"
#include "platform/SerialPort.h"
#include "platform/Strings.h"
#include "ui_formMain.h"

#include <QFileInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QValidator>

namespace {

const QString kAppTitleCaption = QStringLiteral("Application.Title");

// Letters become capitals as they are typed or pasted, one for one, so the text keeps
// its length and the cursor its place.
class UpperCaseValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (QChar& c : input)
            c = c.toUpper();
        return Acceptable;
    }
};

// The console's history compares texts with only A to Z folded.
QString asciiLower(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(char16_t(c.unicode() + (u'a' - u'A')));
    }
    return out;
}

} // namespace

void TfrmMain::setupDebugTab() {
    for (QLineEdit* edit : {ui->edtCommand, ui->Edit2})
        edit->setValidator(new UpperCaseValidator(edit));
    // Set before its change handler is connected: the layout's text is no change.
    ui->Edit3->setText(debug::defaultCaptureLine());
    ui->Edit3->setCursorPosition(0); // the line is read from its start
    ui->cmbCmds->addItems(debug::commandNames(debug::inverterCommands()));
    ui->cmbCommExp->addItems(debug::commandExplanations(debug::inverterCommands()));
    ui->cmbCmds->setCurrentIndex(-1);
    ui->cmbCommExp->setCurrentIndex(-1);
    // What is typed is sent as typed: no completion from the history.
    ui->cmbCommand->setCompleter(nullptr);

    ComPort = new platform::SerialPort(this);
    ComPort->setOnAfterOpen([this] { ComPortAfterOpen(); });
    ComPort->setOnAfterClose([this] { ComPortAfterClose(); });
    ComPort->setOnRxChar([this](int count) { ComPortRxChar(count); });
    OpenDocument = [](const QString& path) {
        return platform::openDocument(path);
    };

    const auto onClick = [this](QPushButton* button, void (TfrmMain::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { platform::guarded([&] { (this->*handler)(); }); });
    };
    onClick(ui->Button1, &TfrmMain::Button1Click);
    onClick(ui->Button2, &TfrmMain::Button2Click);
    onClick(ui->Button3, &TfrmMain::Button3Click);
    onClick(ui->Button4, &TfrmMain::Button4Click);
    onClick(ui->Button5, &TfrmMain::Button5Click);
    onClick(ui->Button8, &TfrmMain::Button8Click);
    onClick(ui->Button_Open, &TfrmMain::Button_OpenClick);
    onClick(ui->btnSend, &TfrmMain::btnSendClick);
    connect(ui->Edit3, &QLineEdit::textChanged, this,
            [this] { platform::guarded([this] { Edit3Change(); }); });
    connect(ui->RichEdit1, &QPlainTextEdit::textChanged, this,
            [this] { platform::guarded([this] { RichEdit1Change(); }); });
}

void TfrmMain::Button1Click() {
    if (!frmSettings)
        return;
    // The spin box pulls a number outside 50 to 9999 to the nearer limit.
    frmSettings->valPoll->setValue(PollInt);
    centreOver(*frmSettings, *this);
    frmSettings->exec();
}

void TfrmMain::Button2Click() {
    CloseSplashScreen();
    const QString command = platform::Trim(ui->edtCommand->text());
    if (!command.isEmpty())
        SendCommand(command, ctPoll, false, false);
    else
        MsgBox(QStringLiteral("No command"), platform::MB_OK, kAppTitleCaption);

    const auto& samples = debug::sampleReplies();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        ProcessReturnString(QString::fromLatin1(samples[i].command), samples[i].reply());
        if (i == 0 && InvTime > 0) {
            // The sample clock is shown at once, as the poll tick would show it.
            InvTime = platform::Now() - dTime;
            pnlTime->setText(
                PadValue(platform::FormatDateTime(QStringLiteral("YYYY/MM/DD HH:NN:SS"), InvTime)));
        }
    }
    // The samples have overwritten the held inverter's identity, ratings and clock:
    // the cycle asks for them again.
    if (InverterConnected)
        ReqID = 0;
}

void TfrmMain::Button3Click() {
    ProcessReturnString(platform::Trim(ui->Edit2->text()), platform::Trim(ui->Edit1->text()));
}

void TfrmMain::Button4Click() {
    // An edit holds at most 32767 characters: the length fits GetCRC's count.
    const QString text = ui->Edit1->text();
    const quint16 crc = GetCRC(text.constData(), quint16(text.size()));
    const QString hex = QStringLiteral("%1").arg(crc, 4, 16, QChar(u'0')).toUpper();
    AddMemoLine(QStringLiteral("crc 16 - ") + hex + QStringLiteral(" (\"") + HexStrToStr(hex) +
                QStringLiteral("\")"));
}

void TfrmMain::Button5Click() {
    const QString query = platform::Trim(ui->Edit1->text());
    AddMemoLine(query + debug::GetValidator(query));
}

void TfrmMain::Button8Click() {
    const QString fileName = WorkDir + platform::executableBaseName() + QStringLiteral(".log");
    // Whether the desktop could open it is not reported.
    if (QFileInfo(fileName).isFile() && OpenDocument)
        OpenDocument(fileName);
}

void TfrmMain::showCaptureDecoding(const debug::CaptureDecoding& decoding) {
    if (decoding.selectedRow) {
        ui->cmbCmds->setCurrentIndex(*decoding.selectedRow);
        ui->cmbCommExp->setCurrentIndex(*decoding.selectedRow);
    }
    for (const QString& line : decoding.memoLines)
        AddMemoLine(line);
}

void TfrmMain::Edit3Change() {
    showCaptureDecoding(debug::decodeCaptureLine(ui->Edit3->text(), debug::inverterCommands()));
}

void TfrmMain::RichEdit1Change() {
    showCaptureDecoding(
        debug::decodeCapture(ui->RichEdit1->toPlainText(), debug::inverterCommands()));
}

void TfrmMain::Button_OpenClick() {
    // A port that cannot be opened raises the port's own message, which the exception
    // guard shows; the caption stays as it was.
    if (ComPort->Connected())
        ComPort->Close();
    else
        ComPort->Open();
}

void TfrmMain::ComPortAfterOpen() {
    ui->Button_Open->setText(QStringLiteral("Close"));
}

void TfrmMain::ComPortAfterClose() {
    if (auto* button = findChild<QPushButton*>(QStringLiteral("Button_Open")))
        button->setText(QStringLiteral("Open"));
}

void TfrmMain::ComPortRxChar(int Count) {
    // Nothing here listens to the port; what arrives is taken so that it cannot pile up.
    QString discarded;
    ComPort->ReadStr(discarded, Count);
}

void TfrmMain::btnSendClick() {
    QString text = platform::Trim(ui->cmbCommand->currentText());
    if (text.isEmpty())
        return;
    const QString key = platform::Trim(asciiLower(text));
    bool listed = false;
    for (int i = 0; i < ui->cmbCommand->count() && !listed; ++i)
        listed = platform::Trim(asciiLower(ui->cmbCommand->itemText(i))) == key;
    // Into the history before the write: a write that fails still leaves it there.
    if (!listed)
        ui->cmbCommand->addItem(text);
    if (ui->NewLine_CB->isChecked())
        text += QStringLiteral("\r\n");
    // A closed port raises its message, which the exception guard shows.
    ComPort->WriteStr(text);
}
